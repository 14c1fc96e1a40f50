/*
 * Copies an old Access phone book into the default database after asking the user.
 * offerOldPhoneBookCopy() decides whether the file qualifies, asks, opens the target and reports
 * the result; copyOldPhoneBook() does the copying between a row source and an open database,
 * showing nothing itself. Groups must be written before customers, because each group's number in
 * the target is known only after its insert and the customer rows are rewritten with it. Both
 * kinds of row go through insertKeepingId().
 */
#include "app/phonebook/old_phonebook_copy.h"

#include "app/storage/database.h"
#include "common/folders.h"
#include "common/ui/dialogs.h"

#include <QApplication>
#include <QHash>

namespace orv {

namespace {

const QString kOfferText = QStringLiteral(
    "Το αρχείο είναι τηλεφωνικός κατάλογος Access του παλαιότερου προγράμματος και δεν μπορεί να αλλάξει "
    "εδώ.\nΘέλετε να αντιγραφούν οι πελάτες και οι ομάδες του στην προεπιλεγμένη βάση δεδομένων;");
const QString kSummaryText = QStringLiteral("Αντιγράφηκαν %1 ομάδες και %2 πελάτες στην προεπιλεγμένη βάση δεδομένων.");

// Inserts a row with its own number when that number is free, else with a new one; the row's number.
std::optional<qint64> insertKeepingId(Database &db, const QString &table, const QString &idField,
                                      const QStringList &fields, const QVariantList &values, const QString &oldId)
{
    // Table and field names go into the SQL text, so they must come from the code itself; the
    // values are bound. Three fields give the marks "?, ?, ?".
    const QString list = fields.join(QStringLiteral(", "));
    const QString marks = QStringList(fields.size(), QStringLiteral("?")).join(QStringLiteral(", "));
    bool numbered = false;
    const qint64 id = oldId.toLongLong(&numbered);
    // An old number that does not parse, such as an empty text, goes straight to the second insert
    // and gets a new number.
    if (numbered) {
        // Inserts that would reuse a taken number are dropped by the database layer, not failed.
        if (!db.execute(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, %4)").arg(table, idField, list, marks),
                        QVariantList{id} + values))
            return std::nullopt;
        // No row affected means the number was taken: the same values are then inserted below
        // without a number. Returning the id here instead would tie customers to somebody else's
        // group.
        if (db.rowsAffected() == 1)
            return id;
    }
    if (!db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, list, marks), values))
        return std::nullopt;
    return db.lastInsertId();
}

// A null string becomes SQL NULL, while an empty but non-null one is stored as empty text.
QVariant textOrNull(const QString &text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

} // namespace

std::optional<PhoneBookCopy> copyOldPhoneBook(const RowSource &source, Database &target, AppError *error)
{
    // Each early exit goes through here, which leaves `work` uncommitted once it exists. The
    // caller may pass a null `error`.
    const auto fail = [&](const AppError &reason) -> std::optional<PhoneBookCopy> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    AppError readError;
    // Both tables are read in full before the transaction starts, so a read failure leaves the
    // target untouched.
    const std::optional<SourceTable> groups = source.table(QStringLiteral("groups"), &readError);
    if (!groups)
        return fail(readError);
    const std::optional<SourceTable> customers = source.table(QStringLiteral("customers"), &readError);
    if (!customers)
        return fail(readError);

    const QStringList targetFields = target.fieldNames(QStringLiteral("customers"));
    QStringList customerFields = {QStringLiteral("CUSTOMERNAME"), QStringLiteral("mobile"), QStringLiteral("groupID")};
    for (const QString &variable :
         {QStringLiteral("Variable1"), QStringLiteral("Variable2"), QStringLiteral("Variable3")}) {
        // A variable missing on either side is left out, since an insert naming a field the target
        // lacks would fail the whole copy.
        if (customers->field(variable) >= 0 && targetFields.contains(variable, Qt::CaseInsensitive))
            customerFields.append(variable);
    }

    PhoneBookCopy copied;
    // Keyed by the number's text as read. If old group 3 finds its number taken and gets 12, the
    // map holds "3" -> 12 and a customer with groupID "3" is written with 12.
    QHash<QString, qint64> groupNumber; // old GroupID -> GroupID in the target
    Transaction work(target);
    for (const QStringList &row : groups->rows) {
        const QString oldId = groups->value(row, QStringLiteral("GroupID"));
        const auto id =
            insertKeepingId(target, QStringLiteral("groups"), QStringLiteral("GroupID"), {QStringLiteral("GroupName")},
                            {textOrNull(groups->value(row, QStringLiteral("GroupName")))}, oldId);
        if (!id)
            return fail(target.lastError());
        groupNumber.insert(oldId, *id);
        ++copied.groups;
    }
    for (const QStringList &row : customers->rows) {
        QVariantList values;
        for (const QString &field : customerFields) {
            const QString value = customers->value(row, field);
            if (field == QLatin1String("groupID"))
                values.append(groupNumber.contains(value) ? QVariant(groupNumber.value(value)) : textOrNull(value));
            else
                values.append(textOrNull(value));
        }
        if (!insertKeepingId(target, QStringLiteral("customers"), QStringLiteral("CustomerID"), customerFields, values,
                             customers->value(row, QStringLiteral("CustomerID"))))
            return fail(target.lastError());
        ++copied.customers;
    }
    // Synced like every import: the old phone book's rows survive a power cut once reported copied.
    if (!work.commitDurably())
        return fail(target.lastError());
    return copied;
}

// False covers a file that is no old phone book, a No and a failed copy alike; of these, only the
// failed copy shows a message here.
bool offerOldPhoneBookCopy(const QString &path, QWidget *parent)
{
    if (!MdbRowSource::looksLikeAccessFile(path))
        return false;
    const MdbRowSource source(path);
    const QStringList tables = source.tableNames();
    if (!tables.contains(QStringLiteral("customers"), Qt::CaseInsensitive) ||
        !tables.contains(QStringLiteral("groups"), Qt::CaseInsensitive))
        return false;
    if (!askYesNo(kOfferText, QString(), parent))
        return false;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    Database target(folders::defaultDatabase());
    // Starts with the reason the target did not open, so the message below has a text even when
    // the copy never ran.
    AppError error = target.lastError();
    const std::optional<PhoneBookCopy> copied =
        target.isOpen() ? copyOldPhoneBook(source, target, &error) : std::nullopt;
    // Restored before either message box, which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!copied) {
        showMessage(error.text(), Dialogs::Icon::Critical, QString(), parent);
        return false;
    }
    showMessage(kSummaryText.arg(copied->groups).arg(copied->customers), Dialogs::Icon::Information, QString(), parent);
    return true;
}

} // namespace orv
