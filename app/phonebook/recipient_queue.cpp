/*
 * Counts the unsent rows of MESSAGES and appends new ones. queueRecipients() first looks up the
 * table's fields and the opt-out list, which changes nothing, and only then opens the transaction
 * that holds the deletion and all inserts. It reports success only after the commit.
 */
#include "app/phonebook/recipient_queue.h"

#include "app/storage/database.h"
#include "app/storage/opt_out_list.h"
#include "common/clock.h"

namespace orv::recipientqueue {

namespace {

bool hasVariableFields(Database &db)
{
    const QStringList fields = db.fieldNames(QStringLiteral("MESSAGES"));
    // All three fields have to be there, in any letter case; if one is missing, every row uses the
    // insert without variables.
    return fields.contains(QStringLiteral("Variable1"), Qt::CaseInsensitive) &&
           fields.contains(QStringLiteral("Variable2"), Qt::CaseInsensitive) &&
           fields.contains(QStringLiteral("Variable3"), Qt::CaseInsensitive);
}

} // namespace

int unsentCount(Database &db)
{
    const QVariant count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM MESSAGES WHERE SENTED = FALSE"));
    return count.isValid() ? count.toInt() : -1;
}

bool queueRecipients(Database &db, const QList<QueueRow> &rows, bool deleteUnsent, AppError *error)
{
    // Copies the database's last error, so it has to be called directly after the step that
    // failed. Callers may pass a null `error`.
    const auto fail = [&] {
        if (error)
            *error = db.lastError();
        return false;
    };
    const QDate today = Clock::currentDate();
    const bool withVariables = hasVariableFields(db);
    const QString plain = QStringLiteral(
        "INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, SENTED) VALUES (?, ?, ?, ?, FALSE)");
    const QString personal = QStringLiteral(
        "INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, SENTED, Variable1, Variable2, Variable3) "
        "VALUES (?, ?, ?, ?, FALSE, ?, ?, ?)");
    // The choosers grey listed customers out; a listed number never enters the queue from here,
    // and nothing does while the list cannot be read.
    const std::optional<OptOutKeys> optedOut = OptOutList::currentKeys(error);
    // Returns directly instead of through fail(), which would overwrite the error passed to
    // currentKeys() with the database's own.
    if (!optedOut)
        return false;
    Transaction work(db);
    if (deleteUnsent && !db.execute(QStringLiteral("delete * from MESSAGES where sented=false")))
        return fail();
    for (const QueueRow &row : rows) {
        if (optedOut->isListed(row.phone))
            continue;
        QVariantList values = {today, row.customerId, row.name, row.phone};
        // The longer insert needs both the fields in the table and variables on the row. The
        // values follow the order of the placeholders: four for a plain row, seven with variables.
        const bool personalised = withVariables && row.variables;
        if (personalised) {
            for (const QString &variable : *row.variables)
                values.append(variable);
        }
        if (!db.execute(personalised ? personal : plain, values))
            return fail();
    }
    if (!work.commit())
        return fail();
    return true;
}

} // namespace orv::recipientqueue
