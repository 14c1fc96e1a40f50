#include "app/sending/number_check.h"

#include "app/gateway/gateway_outage.h"
#include "app/gateway/web_fetch.h"
#include "app/sending/quick_send_rules.h"
#include "app/sending/send_queue.h"
#include "app/storage/schema.h"
#include "app/storage/settings.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/net/formtext.h"
#include "common/ui/desktop.h"
#include "common/ui/dialogs.h"
#include "common/ui/wait_cursor.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

namespace orv::numbercheck {

QString lookupUrl(const QString &webHost, const QString &username, const QString &password, const QString &phone)
{
    QString msisdn = phone;
    msisdn.remove(u'+');
    return QStringLiteral("http://") + webHost + QStringLiteral("/sms/halberd_hlr.asp?userid=") +
           net::escapeQueryValue(username) + QStringLiteral("&password=") + net::escapeQueryValue(password) +
           QStringLiteral("&msisdn=") + net::escapeQueryValue(msisdn);
}

Answer parseReply(const QString &reply)
{
    const QStringList fields = reply.split(u'|');
    const auto field = [&fields](int n) { return n < fields.size() ? fields.at(n).trimmed() : QString(); };
    return {field(1), field(2), field(3), field(4), reply.contains(UnknownSubscriberToken)};
}

QString storedPhone(const QString &phone)
{
    QString stored = phone;
    stored.remove(u'+');
    return stored.trimmed();
}

QString priceMessage(int rows, const QLocale &locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return QStringLiteral("Η υπηρεσία HLR, σας δίνει την δυνατότητα να αφαιρέσετε από την λίστα αποστολής αριθμούς "
                          "που δεν υπάρχουν αυτή τη στιγμή σε κανένα από τα δίκτυα και να μη σταλεί SMS σε αυτούς και "
                          "χρεώνεσται άδικα. Παρέχεται με χρέωση 0,006€ ανά αριθμό που θα ελεγθεί, δηλαδή θα "
                          "χρειαστείτε ") +
           plain.toString(rows * PricePerNumber, 'g', 15) + QStringLiteral("€ για αυτόν τον έλεγχο.");
}

QString progressText(int row, int rows, int finds)
{
    return QStringLiteral("Εγγραφή ") + QString::number(row) + QStringLiteral(" από ") + QString::number(rows) +
           QStringLiteral(" - βρέθηκαν ") + QString::number(finds) + QStringLiteral(" έως τώρα");
}

QString foundQuestion(int finds)
{
    return QStringLiteral("Βρέθηκαν ") + QString::number(finds) +
           QStringLiteral(" αριθμοί που δεν αντιστοιχούν σε συνδρομητές. Θέλετε να διαγραφούν και απο τις επαφές "
                          "σας;");
}

QString checkStoppedMessage(int looked, int total)
{
    return QStringLiteral("Ο έλεγχος των αριθμών δεν μπόρεσε να γίνει: η σύνδεση με τον server ελέγχου χάθηκε (δεν "
                          "απαντά ή δεν δέχεται σύνδεση). Ελέγχθηκαν %1 από %2 αριθμούς· όσοι δεν ελέγχθηκαν "
                          "έμειναν στη λίστα αποστολής.")
        .arg(looked)
        .arg(total);
}

QString incompleteNoFindsMessage(int looked, int failed)
{
    return QStringLiteral("Δεν βρέθηκαν αριθμοί που δεν ανήκουν σε κανένα συνδρομητή ανάμεσα στους %1 που "
                          "ελέγχθηκαν· για %2 αριθμούς ο έλεγχος δεν μπόρεσε να γίνει.")
        .arg(looked)
        .arg(failed);
}

QString lookupFailedMessage(const QString &phone, const AppError &error)
{
    return QStringLiteral("Ο έλεγχος του αριθμού ") + phone + QStringLiteral(" δεν έγινε: ") + error.text();
}

bool addHlrRow(Database &db, const QDateTime &when, const QString &phone, const Answer &answer)
{
    return db.execute(QStringLiteral("INSERT INTO HLR (MyDate, MyTime, Phone, Ported, OldNetwork, NewNetwork, Country) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {when.date(), when.time(), storedPhone(phone), answer.ported, answer.oldNetwork,
                       answer.newNetwork, answer.country});
}

namespace {

// Deletes the row whose key `select` finds first; 1 when one went, 0 when none matched, -1 on error.
int removeFirst(Database &db, const QString &select, const QString &remove, const QString &phone)
{
    const QVariant id = db.scalar(select, {phone});
    if (!id.isValid())
        return db.lastError().number == 0 ? 0 : -1;
    return db.execute(remove, {id}) ? 1 : -1;
}

} // namespace

int removeFirstQueued(Database &db, const QString &phone)
{
    return removeFirst(db,
                       QStringLiteral("SELECT MESSAGEID FROM MESSAGES WHERE PHONE=? AND SENTED=false "
                                      "ORDER BY MDATE, MESSAGEID"),
                       QStringLiteral("DELETE FROM MESSAGES WHERE MESSAGEID=?"), phone);
}

int removeFirstCustomer(Database &db, const QString &phone)
{
    return removeFirst(db, QStringLiteral("SELECT CustomerID FROM customers WHERE mobile=? ORDER BY CustomerID"),
                       QStringLiteral("DELETE FROM customers WHERE CustomerID=?"), phone);
}

QString resultFile()
{
    return folders::dataFile(ResultFileName);
}

QStringList readResultFile()
{
    QStringList phones;
    QFile file(resultFile());
    if (!file.open(QIODevice::ReadOnly))
        return phones;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty())
            phones.append(line);
    }
    return phones;
}

bool appendResult(const QString &phone)
{
    return quicksend::appendLog(resultFile(), phone);
}

namespace {

void showError(const AppError &error, QWidget *parent)
{
    showMessage(error.text(), Dialogs::Icon::Critical, QString(), parent);
}

QStringList phonesOfQueue()
{
    QStringList phones;
    Database db(sendqueue::databasePath());
    QSqlQuery query = db.query(sendqueue::QueueQuery);
    while (query.next())
        phones.append(query.value(sendqueue::PhoneColumn).toString());
    return phones;
}

int queueCount()
{
    Database db(sendqueue::databasePath());
    return db.isOpen() ? sendqueue::count(db) : 0;
}

// Looks up one phone: the answer, or nothing. An error page of the server is reported for that
// phone; a lookup that reached no server gives its failure for the outage rule instead.
std::optional<Answer> lookUp(const QString &phone, QWidget *parent, net::Failure *failure)
{
    const net::Reply reply = fetchUrl(lookupUrl(quicksend::vendorWebHost(), GetSetting(keys::StartUp, keys::Username),
                                                GetSetting(keys::StartUp, keys::Password), phone));
    *failure = reply.answered() ? net::Failure::None : reply.failure;
    // A reply whose transfer broke off after the status line is taken as far as it arrived.
    if (reply.answered() && reply.status < 400)
        return parseReply(replyText(reply.body));
    if (reply.answered()) {
        const WaitCursor::Pause normal;
        showMessage(lookupFailedMessage(phone, fetchError(reply)), Dialogs::Icon::Critical, QString(), parent);
    }
    return std::nullopt;
}

void lookUpAll(const Hooks &hooks, Result &result)
{
    const QStringList phones = phonesOfQueue();
    const int total = int(std::count_if(phones.begin(), phones.end(),
                                        [](const QString &phone) { return phone.size() >= MinimumLookupLength; }));
    Database hlr(folders::defaultDatabase());
    Database queue(sendqueue::databasePath());
    if (!hlr.isOpen())
        showError(hlr.lastError(), hooks.parent);
    const WaitCursor wait;
    GatewayOutage outage;
    for (int i = 0; i < phones.size(); ++i) {
        const QString &phone = phones.at(i);
        if (phone.size() >= MinimumLookupLength) {
            net::Failure failure = net::Failure::None;
            if (const std::optional<Answer> answer = lookUp(phone, hooks.parent, &failure)) {
                ++result.looked;
                if (hlr.isOpen() && !addHlrRow(hlr, Clock::currentDateTime(), phone, *answer))
                    showError(hlr.lastError(), hooks.parent);
                if (answer->unknownSubscriber) {
                    if (removeFirstQueued(queue, phone) < 0)
                        showError(queue.lastError(), hooks.parent);
                    if (!appendResult(phone))
                        showError({ErrorNumber::PathFileAccess, resultFile()}, hooks.parent);
                    ++result.finds;
                }
            } else {
                ++result.failed;
            }
            if (outage.record(failure)) {
                result.stopped = true;
                const WaitCursor::Pause normal;
                showMessage(checkStoppedMessage(result.looked, total), Dialogs::Icon::Critical, QString(),
                            hooks.parent);
                return;
            }
        }
        if (hooks.showProgress)
            hooks.showProgress(progressText(i + 1, int(phones.size()), result.finds));
        QCoreApplication::processEvents();
    }
}

void removeFromPhoneBook(const Hooks &hooks, Result &result)
{
    Database book(schema::phoneBookDatabase());
    if (!book.isOpen()) {
        showError(book.lastError(), hooks.parent);
        return;
    }
    for (const QString &phone : readResultFile()) {
        const int removed = removeFirstCustomer(book, phone);
        if (removed < 0)
            showError(book.lastError(), hooks.parent);
        else
            result.customersRemoved += removed;
    }
}

} // namespace

Result run(const Hooks &hooks)
{
    Result result;
    const int rows = queueCount();
    if (hooks.removeDuplicates)
        hooks.removeDuplicates();
    showMessage(priceMessage(rows), Dialogs::Icon::Information, QString(), hooks.parent);
    if (!askYesNo(PriceQuestion, QString(), hooks.parent))
        return result;
    result.ran = true;
    lookUpAll(hooks, result);
    if (result.finds == 0) {
        // A check that was not done for every number never reads as "no finds".
        if (!result.stopped)
            showMessage(result.failed > 0 ? incompleteNoFindsMessage(result.looked, result.failed) : NoFindsMessage,
                        Dialogs::Icon::Information, QString(), hooks.parent);
        return result;
    }
    if (!askYesNo(foundQuestion(result.finds), QString(), hooks.parent)) {
        Desktop::instance().open(resultFile());
        if (hooks.refreshQueue)
            hooks.refreshQueue();
        return result;
    }
    removeFromPhoneBook(hooks, result);
    if (hooks.refreshQueue)
        hooks.refreshQueue();
    if (hooks.showCount)
        hooks.showCount(sendqueue::changedCountCaption(queueCount()));
    return result;
}

} // namespace orv::numbercheck
