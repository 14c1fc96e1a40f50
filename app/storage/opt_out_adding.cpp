/*
 * Puts numbers on the opt-out list and, if wanted, deletes the matching phone-book customers, with
 * the questions and messages around it. askAndAdd() is the dialog path: it keeps the valid
 * numbers, asks, opens the databases, calls addNumbers() and shows what addSummary() makes of the
 * report. addNumbers() does the work without any dialog and writes to the list before it touches
 * the phone book. The count of lines that were no numbers travels through as a parameter and is
 * needed just for the messages.
 */
#include "app/storage/opt_out_adding.h"

#include "app/storage/held_wishes.h"
#include "app/storage/phone_number.h"
#include "app/storage/schema.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/ui/dialogs.h"
#include "common/ui/wait_cursor.h"

namespace orv::optout {

namespace {

// Deletes every customer whose mobile is listed in `numbers`; the number of rows deleted.
std::optional<int> deleteEntries(Database &phoneBookDb, const OptOutKeys &numbers)
{
    QList<qint64> rows;
    {
        // The mobiles are compared here and not in SQL, because isListed() normalises each one and
        // so finds a number however it was written. The IDs are collected in a block of their own,
        // so the query is gone before the deletions on the same table begin.
        QSqlQuery query = phoneBookDb.query(QStringLiteral("SELECT CustomerID, mobile FROM customers"));
        if (!query.isActive())
            return std::nullopt;
        while (query.next()) {
            if (numbers.isListed(query.value(1).toString()))
                rows << query.value(0).toLongLong();
        }
    }
    Transaction work(phoneBookDb);
    for (const qint64 row : rows) {
        if (!phoneBookDb.execute(QStringLiteral("DELETE FROM customers WHERE CustomerID=?"), {row}))
            return std::nullopt;
    }
    if (!work.commit())
        return std::nullopt;
    return int(rows.size());
}

// `many` needs a %1 for the count. Zero takes the plural, as in "Προστέθηκαν 0 αριθμοί".
QString counted(int n, const QString &one, const QString &many)
{
    return n == 1 ? one : many.arg(n);
}

QString skippedLine(int notNumbers)
{
    return counted(notNumbers, QStringLiteral("1 γραμμή δεν είναι αριθμός τηλεφώνου και παραλείφθηκε."),
                   QStringLiteral("%1 γραμμές δεν είναι αριθμοί τηλεφώνου και παραλείφθηκαν."));
}

QString question(const QStringList &numbers)
{
    if (numbers.size() == 1)
        return QStringLiteral("Ο αριθμός %1 μπαίνει στη λίστα διαγραφής και δεν θα λαμβάνει πια μηνύματα.\n\n"
                              "Να διαγραφεί και από τον τηλεφωνικό κατάλογο;\n"
                              "(Ναι: διαγράφεται, Όχι: η καταχώριση μένει)")
            .arg(numbers.first());
    return QStringLiteral("%1 αριθμοί μπαίνουν στη λίστα διαγραφής και δεν θα λαμβάνουν πια μηνύματα.\n\n"
                          "Να διαγραφούν και από τον τηλεφωνικό κατάλογο;\n"
                          "(Ναι: διαγράφονται, Όχι: οι καταχωρίσεις μένουν)")
        .arg(numbers.size());
}

} // namespace

std::optional<AddReport> addNumbers(Database &listDb, Database &phoneBookDb, const QStringList &numbers,
                                    const QString &note, PhoneBookEntries entries, AppError *error)
{
    // Copies the error of the database that failed, as either of the two may be the cause, and
    // returns nullopt so that callers can write `return fail(...)`. A null `error` is allowed.
    const auto fail = [error](const Database &db) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    };
    OptOutList list(listDb);
    const std::optional<OptOutList::AddOutcome> added = list.add(numbers, note);
    if (!added)
        return fail(listDb);
    // The warning covers the numbers this call added; those already listed are not looked up
    // again. The greetings record is read from the list's own database.
    AddReport report{*added, 0, heldwishes::warning(listDb, added->added, Clock::currentDate())};
    if (entries == PhoneBookEntries::Delete) {
        // Built from all the numbers passed in, so the phone-book entry of a number that was
        // listed earlier is deleted too. The keys must be comparisonKey() values, because
        // isListed() looks up that form.
        QSet<QString> keys;
        for (const QString &number : numbers)
            keys.insert(normalisePhoneNumber(number).comparisonKey());
        const std::optional<int> deleted = deleteEntries(phoneBookDb, OptOutKeys(std::move(keys)));
        if (!deleted)
            return fail(phoneBookDb);
        report.entriesDeleted = *deleted;
    }
    return report;
}

QString addSummary(const AddReport &report, int notNumbers)
{
    QStringList lines;
    // This line appears even when nothing was added; the ones below appear only when they have
    // something to report.
    lines << counted(int(report.list.added.size()), QStringLiteral("Προστέθηκε 1 αριθμός στη λίστα διαγραφής."),
                     QStringLiteral("Προστέθηκαν %1 αριθμοί στη λίστα διαγραφής."));
    if (report.list.alreadyListed > 0)
        lines << counted(report.list.alreadyListed, QStringLiteral("1 αριθμός ήταν ήδη στη λίστα."),
                         QStringLiteral("%1 αριθμοί ήταν ήδη στη λίστα."));
    if (report.entriesDeleted > 0)
        lines << counted(report.entriesDeleted, QStringLiteral("Διαγράφηκε 1 καταχώριση από τον τηλεφωνικό κατάλογο."),
                         QStringLiteral("Διαγράφηκαν %1 καταχωρίσεις από τον τηλεφωνικό κατάλογο."));
    // The two counts do not overlap: the parameter holds what was dropped before addNumbers() was
    // called, the report what add() itself refused.
    const int skipped = notNumbers + report.list.notNumbers;
    if (skipped > 0)
        lines << skippedLine(skipped);
    if (!report.heldWishes.isEmpty())
        lines << report.heldWishes;
    return lines.join(u'\n');
}

bool askAndAdd(const QStringList &numbers, const QString &note, QWidget *parent, Database *phoneBook, int notNumbers)
{
    QStringList valid;
    // notNumbers may already hold lines that the caller skipped, and the entries refused here are
    // added to it. The valid ones go on in their normal form.
    for (const QString &number : numbers) {
        if (const PhoneNumber normal = normalisePhoneNumber(number); normal.isValid())
            valid << normal.number;
        else
            ++notNumbers;
    }
    if (valid.isEmpty()) {
        QString text = QStringLiteral("Δεν βρέθηκε κανένας αριθμός τηλεφώνου.");
        if (numbers.size() == 1)
            text = QStringLiteral("Το «%1» δεν είναι αριθμός τηλεφώνου.").arg(numbers.first().trimmed());
        else if (notNumbers > 0)
            text += u'\n' + skippedLine(notNumbers);
        showMessage(text, Dialogs::Icon::Warning, QString(), parent);
        return false;
    }

    const Dialogs::Answer answer = Dialogs::instance().message(
        {question(valid), QString(), Dialogs::Icon::Question, Dialogs::Buttons::YesNoCancel, Dialogs::Answer::No},
        parent);
    // Both Yes and No add the numbers and differ only in the fate of the phone-book entries. Any
    // other answer ends here, before a database is opened.
    if (answer != Dialogs::Answer::Yes && answer != Dialogs::Answer::No)
        return false;

    Database listDb(folders::defaultDatabase());
    // Declared outside the branch so that the database opened there lives as long as phoneBook
    // points to it.
    std::unique_ptr<Database> ownPhoneBook;
    if (!phoneBook) {
        ownPhoneBook = std::make_unique<Database>(schema::phoneBookDatabase());
        phoneBook = ownPhoneBook.get();
    }
    AppError error;
    std::optional<AddReport> report;
    {
        // The block ends the wait cursor's life before one of the messages below is shown.
        const WaitCursor wait;
        if (!listDb.isOpen())
            error = listDb.lastError();
        else
            report =
                addNumbers(listDb, *phoneBook, valid, note,
                           answer == Dialogs::Answer::Yes ? PhoneBookEntries::Delete : PhoneBookEntries::Keep, &error);
    }
    if (!report) {
        showMessage(error.text(), Dialogs::Icon::Critical, QString(), parent);
        // True even after a database error: it says that the user went ahead, not that the numbers
        // were stored.
        return true;
    }
    showMessage(addSummary(*report, notNumbers), notNumbers > 0 ? Dialogs::Icon::Warning : Dialogs::Icon::Information,
                QString(), parent);
    return true;
}

} // namespace orv::optout
