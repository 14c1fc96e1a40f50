/*
 * Looks up the queued phone numbers on a web host one after the other and takes those without a
 * subscriber off the queue. NumberCheck::start() runs on the window's thread: it asks the user,
 * copies the numbers, account and paths into a Worker, and starts a thread on Worker::run(). The
 * worker touches no window; its messages, progress and final Result go through the mailbox in
 * order, so workerFinished() comes last. The connection and the stopping flag are the state shared
 * between the two threads while lookups run. The free functions build the texts, parse replies and
 * do the single-row database work.
 */
#include "app/sending/number_check.h"

#include "app/gateway/gateway_outage.h"
#include "app/gateway/web_fetch.h"
#include "app/sending/quick_send_rules.h"
#include "app/sending/send_queue.h"
#include "app/storage/schema.h"
#include "app/storage/settings.h"
#include "common/clock.h"
#include "common/thread_mailbox.h"
#include "common/folders.h"
#include "common/net/formtext.h"
#include "common/ui/desktop.h"
#include "common/ui/dialogs.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace orv::numbercheck {

// The "+" is taken out before escaping, so "+30690" goes out as msisdn=30690. The same escaping
// covers the user name and password.
QString lookupUrl(const QString &webHost, const QString &username, const QString &password, const QString &phone)
{
    QString msisdn = phone;
    msisdn.remove(u'+');
    return QStringLiteral("http://") + webHost + QStringLiteral("/sms/halberd_hlr.asp?userid=") +
           net::escapeQueryValue(username) + QStringLiteral("&password=") + net::escapeQueryValue(password) +
           QStringLiteral("&msisdn=") + net::escapeQueryValue(msisdn);
}

// Field 0 is skipped. "x| 1 |A" gives ported "1", oldNetwork "A", and empty newNetwork and
// country. The unknown-subscriber token is searched in the whole reply, so it is found even in a
// reply without any "|".
Answer parseReply(const QString &reply)
{
    const QStringList fields = reply.split(u'|');
    const auto field = [&fields](int n) { return n < fields.size() ? fields.at(n).trimmed() : QString(); };
    return {field(1), field(2), field(3), field(4), reply.contains(UnknownSubscriberToken)};
}

// Only the ends are trimmed: "+30 690 " becomes "30 690", with the inner space kept.
QString storedPhone(const QString &phone)
{
    QString stored = phone;
    stored.remove(u'+');
    return stored.trimmed();
}

// Rows times PricePerNumber: 250 rows give 1.5, written with the locale's decimal sign. Fifteen
// significant digits in 'g' form hide binary rounding noise and leave out trailing zeros. Without
// the group separator, 200000 rows read 1200 with no thousands mark.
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

// Only exactly one find takes the singular; zero finds use the plural form with "0".
QString progressText(int row, int rows, int finds)
{
    return QStringLiteral("Εγγραφή ") + QString::number(row) + QStringLiteral(" από ") + QString::number(rows) +
           (finds == 1 ? QStringLiteral(" - βρέθηκε 1 έως τώρα")
                       : QStringLiteral(" - βρέθηκαν ") + QString::number(finds) + QStringLiteral(" έως τώρα"));
}

QString foundQuestion(int finds)
{
    if (finds == 1)
        return QStringLiteral("Βρέθηκε 1 αριθμός που δεν αντιστοιχεί σε συνδρομητή. Θέλετε να διαγραφεί και απο τις "
                              "επαφές σας;");
    return QStringLiteral("Βρέθηκαν ") + QString::number(finds) +
           QStringLiteral(" αριθμοί που δεν αντιστοιχούν σε συνδρομητές. Θέλετε να διαγραφούν και απο τις επαφές "
                          "σας;");
}

// "Ελέγχθηκαν 3 από 4 αριθμούς" / "Ελέγχθηκε 1 από 4 αριθμούς".
static QString lookedPhrase(int looked, int total)
{
    return (looked == 1 ? QStringLiteral("Ελέγχθηκε 1 από %1 αριθμούς").arg(total)
                        : QStringLiteral("Ελέγχθηκαν %1 από %2 αριθμούς").arg(looked).arg(total));
}

QString checkStoppedMessage(int looked, int total)
{
    return QStringLiteral("Ο έλεγχος των αριθμών δεν μπόρεσε να γίνει: η σύνδεση με τον server ελέγχου χάθηκε (δεν "
                          "απαντά ή δεν δέχεται σύνδεση). ") +
           lookedPhrase(looked, total) + QStringLiteral("· όσοι δεν ελέγχθηκαν έμειναν στη λίστα αποστολής.");
}

// This text is for checks without finds, so a single checked number can be said to belong to a
// subscriber. Both halves choose singular or plural on their own: looked 1 and failed 3 joins a
// singular first half to a plural second half.
QString incompleteNoFindsMessage(int looked, int failed)
{
    return (looked == 1 ? QStringLiteral("Δεν βρέθηκαν αριθμοί που δεν ανήκουν σε κανένα συνδρομητή: ο 1 που "
                                         "ελέγχθηκε ανήκει σε συνδρομητή")
                        : QStringLiteral("Δεν βρέθηκαν αριθμοί που δεν ανήκουν σε κανένα συνδρομητή ανάμεσα στους "
                                         "%1 που ελέγχθηκαν")
                              .arg(looked)) +
           (failed == 1 ? QStringLiteral("· για 1 αριθμό ο έλεγχος δεν μπόρεσε να γίνει.")
                        : QStringLiteral("· για %1 αριθμούς ο έλεγχος δεν μπόρεσε να γίνει.").arg(failed));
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
    // An invalid value can mean no match or a failed query; the error number tells them apart.
    // Callers test for a negative answer, so a missing row is not reported as an error.
    if (!id.isValid())
        return db.lastError().number == 0 ? 0 : -1;
    return db.execute(remove, {id}) ? 1 : -1;
}

} // namespace

// The match is on the exact PHONE text, so callers must pass the number as the queue holds it, "+"
// included. SENTED=false leaves out sent rows and rows set to null. One call removes one row;
// further rows with the same number stay.
int removeFirstQueued(Database &db, const QString &phone)
{
    return removeFirst(db,
                       QStringLiteral("SELECT MESSAGEID FROM MESSAGES WHERE PHONE=? AND SENTED=false "
                                      "ORDER BY MDATE, MESSAGEID"),
                       QStringLiteral("DELETE FROM MESSAGES WHERE MESSAGEID=?"), phone);
}

// The mobile is compared as text, so the same number written another way does not match. The
// lowest CustomerID goes first.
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
    // A file that is missing or cannot be opened reads as an empty list, with no error.
    if (!file.open(QIODevice::ReadOnly))
        return phones;
    while (!file.atEnd()) {
        // readLine() keeps the line ending; trimming removes it, be it LF or CR LF, and turns
        // blank lines into empty ones that are skipped.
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

// The numbers are copied into memory, so the worker can delete queue rows during its loop without
// disturbing the list it walks.
QStringList phonesOfQueue()
{
    QStringList phones;
    Database db(sendqueue::databasePath());
    QSqlQuery query = db.forwardQuery(sendqueue::QueueQuery);
    while (query.next())
        phones.append(query.value(sendqueue::PhoneColumn).toString());
    return phones;
}

int queueCount()
{
    Database db(sendqueue::databasePath());
    return db.isOpen() ? sendqueue::count(db) : 0;
}

} // namespace

QString checkCancelledMessage(int looked, int total)
{
    return QStringLiteral("Ο έλεγχος των αριθμών διακόπηκε. ") + lookedPhrase(looked, total) +
           QStringLiteral("· όσοι δεν ελέγχθηκαν έμειναν στη λίστα αποστολής.");
}

// The lookups on the worker thread, with everything they need taken at start.
struct NumberCheck::Worker
{
    QStringList phones;
    QString webHost;
    QString username;
    QString password;
    QString queuePath;
    QString hlrPath;
    QString resultPath;
    // Declared before connection, which is opened from it, so that the connection is destroyed
    // first.
    net::HttpClient client{programAgentName()};
    // Opened by the first lookup with a valid address, then reused by the later ones.
    std::unique_ptr<net::HttpConnection> connection;
    std::mutex connectionMutex; // guards connection against stop() from the window's thread
    // Atomic because the window's thread sets it while the worker reads it.
    std::atomic<bool> stopping = false;
    std::function<void(const QString &)> tell;        // an error box, handed to the window's thread
    std::function<void(int row, int finds)> progress; // likewise
    int total = 0;

    // Looks up one phone: the answer, or nothing. An error page of the server is reported for that
    // phone; a lookup that reached no server gives its failure for the outage rule instead.
    std::optional<Answer> lookUp(const QString &phone, net::Failure *failure)
    {
        const QUrl url = net::urlFromText(lookupUrl(webHost, username, password, phone));
        net::Reply reply;
        {
            // The lock covers only the opening. Held during the exchange as well, it would keep
            // cancel() waiting until the request had ended by itself.
            std::lock_guard lock(connectionMutex);
            if (!connection && url.isValid())
                connection = net::HttpConnection::open(client, url.host() + u':' + QString::number(url.port(80)));
        }
        // cancel() sets stopping before it takes the lock, so a cancel that came before the
        // connection existed is still noticed here.
        if (!connection || stopping) {
            reply.failure = stopping ? net::Failure::Cancelled : net::Failure::InvalidAddress;
        } else {
            // The connection already fixes host and port, so the request carries only the path and
            // query.
            const QByteArray path = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
            reply = connection->exchange("GET", path.isEmpty() ? QByteArray("/") : path, QString(), QByteArray());
        }
        *failure = reply.answered() ? net::Failure::None : reply.failure;
        // A reply whose transfer broke off after the status line is taken as far as it arrived.
        if (reply.answered() && reply.status < 400)
            return parseReply(replyText(reply.body));
        // An error status of 400 or above leaves the failure at None: run() counts the lookup as
        // failed, but the outage rule is given None.
        if (reply.answered())
            tell(lookupFailedMessage(phone, fetchError(reply)));
        return std::nullopt;
    }

    // Walks the copied list once. For example, take four phones: one of 10 characters, one
    // answered normally, one answered as unknown, and one given an error page. The result is
    // looked 2, finds 1, failed 1. The short phone enters none of these counts but still moves the
    // progress on.
    Result run()
    {
        Result result;
        result.ran = true;
        // Both databases are opened here and not in start(), because a Qt SQL connection belongs
        // to the thread that created it.
        Database hlr(hlrPath);
        Database queue(queuePath);
        // Told once. The check then goes on without storing answers, since each later store tests
        // isOpen() again.
        if (!hlr.isOpen())
            tell(hlr.lastError().text());
        GatewayOutage outage;
        QElapsedTimer shown;
        for (int i = 0; i < phones.size(); ++i) {
            if (stopping) {
                result.cancelled = true;
                break;
            }
            const QString &phone = phones.at(i);
            // A phone of 10 characters is passed over; one of 11 or more is looked up.
            if (phone.size() >= MinimumLookupLength) {
                net::Failure failure = net::Failure::None;
                if (const std::optional<Answer> answer = lookUp(phone, &failure)) {
                    ++result.looked;
                    if (hlr.isOpen() && !addHlrRow(hlr, Clock::currentDateTime(), phone, *answer))
                        tell(hlr.lastError().text());
                    if (answer->unknownSubscriber) {
                        // Only a negative answer is an error; 0 means that the row is no longer
                        // queued. The find is written to the file and counted even when the
                        // deletion failed.
                        if (removeFirstQueued(queue, phone) < 0)
                            tell(queue.lastError().text());
                        if (!quicksend::appendLog(resultPath, phone))
                            tell(AppError{ErrorNumber::PathFileAccess, resultPath}.text());
                        ++result.finds;
                    }
                } else if (failure == net::Failure::Cancelled) {
                    // A cancelled lookup is counted neither as looked nor as failed, so the
                    // closing message does not blame the server for it.
                    result.cancelled = true;
                    break;
                } else {
                    ++result.failed;
                }
                // Answered lookups are recorded too, as None, so the rule sees successes between
                // the failures.
                if (outage.record(failure)) {
                    result.stopped = true;
                    break;
                }
            }
            // About 30 reports a second, and always the last row.
            if (i + 1 == phones.size() || !shown.isValid() || shown.elapsed() >= 33) {
                // Restarts the 33 ms interval. Leaving the loop by a break skips this report, so
                // progress then stays at the last row shown.
                shown.start();
                progress(i + 1, result.finds);
            }
        }
        return result;
    }

    void cancel()
    {
        // The flag must be set before the lock is taken: if no connection exists yet, the flag
        // alone stops the worker.
        stopping = true;
        std::lock_guard lock(connectionMutex);
        if (connection)
            connection->cancel();
    }
};

NumberCheck::NumberCheck(QObject *parent) : QObject(parent), m_mailbox(new ThreadMailbox(this)) {}

NumberCheck::~NumberCheck()
{
    if (m_thread) {
        // The thread uses m_worker until run() returns, so the order is cancel, wait, delete; the
        // worker itself is destroyed later, with the members.
        m_worker->cancel();
        m_thread->wait();
        delete m_thread;
    }
}

bool NumberCheck::start(const Hooks &hooks)
{
    // One check at a time.
    if (m_running)
        return false;
    m_hooks = hooks;
    const int rows = queueCount();
    if (hooks.removeDuplicates)
        hooks.removeDuplicates();
    showMessage(priceMessage(rows), Dialogs::Icon::Information, QString(), hooks.parent);
    // The duplicates have already been removed at this point, also when the user declines.
    if (!askYesNo(PriceQuestion, QString(), hooks.parent))
        return false;

    m_worker = std::make_unique<Worker>();
    Worker &worker = *m_worker;
    // Read after the duplicate removal, so the rows it took out are not looked up.
    worker.phones = phonesOfQueue();
    worker.webHost = quicksend::vendorWebHost();
    worker.username = GetSetting(keys::StartUp, keys::Username);
    worker.password = GetSetting(keys::StartUp, keys::Password);
    worker.queuePath = sendqueue::databasePath();
    worker.hlrPath = folders::defaultDatabase();
    worker.resultPath = resultFile();
    worker.client.setTimeoutSeconds(httpTimeoutSeconds());
    // Counts only the phones that will be looked up, for the "x of y" in the closing messages.
    // Progress counts all rows instead: five rows with one short phone give m_total 4 and a
    // progress maximum of 5.
    m_total = int(std::count_if(worker.phones.begin(), worker.phones.end(),
                                [](const QString &phone) { return phone.size() >= MinimumLookupLength; }));
    const int phones = int(worker.phones.size());
    // Called on the worker's thread, so it only posts. The text is captured by value because the
    // caller's string may be gone when the box is shown; m_hooks is read on the window's thread.
    worker.tell = [this](const QString &text) {
        m_mailbox->post([this, text] { showMessage(text, Dialogs::Icon::Critical, QString(), m_hooks.parent); });
    };
    worker.progress = [this, phones](int row, int finds) {
        m_mailbox->post([this, phones, row, finds] {
            if (m_hooks.showProgress)
                m_hooks.showProgress(progressText(row, phones, finds));
            Q_EMIT progressed(row, phones);
        });
    };
    m_running = true;
    // The end is handed over behind the worker's last report.
    m_thread = QThread::create([this] {
        const Result result = m_worker->run();
        m_mailbox->post([this, result] {
            // Replaces the whole result of the previous check, so customersRemoved starts again
            // from 0.
            m_result = result;
            workerFinished();
        });
    });
    // Gives listeners the maximum before the first row is reported.
    Q_EMIT progressed(0, phones);
    m_thread->start();
    return true;
}

void NumberCheck::stop()
{
    if (m_running)
        m_worker->cancel();
}

// Runs on the window's thread as the worker's last post. It clears up the thread, tells how the
// check ended, offers the phone-book removal if there were finds, and then announces the end.
void NumberCheck::workerFinished()
{
    // The thread function may still be returning from its post, so it is waited for before the
    // thread and the worker are deleted.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_worker.reset();
    if (m_result.stopped)
        showMessage(checkStoppedMessage(m_result.looked, m_total), Dialogs::Icon::Critical, QString(), m_hooks.parent);
    else if (m_result.cancelled)
        showMessage(checkCancelledMessage(m_result.looked, m_total), Dialogs::Icon::Information, QString(),
                    m_hooks.parent);
    // Finds are offered for removal even after an early end. Without finds, a stopped or cancelled
    // check has already had its message and gets no second one.
    if (m_result.finds == 0) {
        // A check that was not done for every number never reads as "no finds".
        if (!m_result.stopped && !m_result.cancelled)
            showMessage(m_result.failed > 0 ? incompleteNoFindsMessage(m_result.looked, m_result.failed)
                                            : NoFindsMessage,
                        Dialogs::Icon::Information, QString(), m_hooks.parent);
    } else {
        offerPhoneBookRemoval();
    }
    // Cleared only after the closing dialogs, so start() refuses a new check while they are open,
    // and before finished(), so a slot of that signal may start the next one.
    m_running = false;
    Q_EMIT finished(m_result);
}

void NumberCheck::offerPhoneBookRemoval()
{
    if (!askYesNo(foundQuestion(m_result.finds), QString(), m_hooks.parent)) {
        // On "no" the phone book is left alone and the file of found numbers is opened for the
        // user. The queue view is still refreshed, because the worker has already taken rows off
        // the queue.
        Desktop::instance().open(resultFile());
        if (m_hooks.refreshQueue)
            m_hooks.refreshQueue();
        return;
    }
    Database book(schema::phoneBookDatabase());
    if (!book.isOpen()) {
        showError(book.lastError(), m_hooks.parent);
    } else {
        for (const QString &phone : readResultFile()) {
            // A number that is not in the phone book gives 0 and adds nothing. An error is shown
            // for that number and the loop goes on to the next.
            const int removed = removeFirstCustomer(book, phone);
            if (removed < 0)
                showError(book.lastError(), m_hooks.parent);
            else
                m_result.customersRemoved += removed;
        }
    }
    if (m_hooks.refreshQueue)
        m_hooks.refreshQueue();
    // The count is read again from the database, so it reflects the rows the worker deleted.
    if (m_hooks.showCount)
        m_hooks.showCount(sendqueue::changedCountCaption(queueCount()));
}

} // namespace orv::numbercheck
