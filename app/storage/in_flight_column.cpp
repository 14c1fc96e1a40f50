#include "app/storage/in_flight_column.h"

#include "app/storage/database.h"

namespace orv::inflight {

bool ensureColumn(Database &db)
{
    // No fields means no table: fieldNames() has said so in Greek, and there is nothing to add to.
    const QStringList fields = db.fieldNames(QStringLiteral("MESSAGES"));
    if (fields.isEmpty())
        return false;
    for (const QString &field : fields) {
        if (field.compare(Column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return db.appendField(QStringLiteral("MESSAGES"), Column, FieldType::YesNo);
}

std::optional<bool> claim(Database &db, int messageId)
{
    // On the server a row another desk holds (claimed or being stored, not committed yet) is
    // skipped rather than waited for: two desks each waiting for a row the other holds would
    // deadlock, and the row is that desk's anyway.
    const QString statement =
        db.isServer() ? QStringLiteral("UPDATE MESSAGES SET %1=TRUE WHERE MESSAGEID=(SELECT MESSAGEID FROM MESSAGES "
                                       "WHERE MESSAGEID=? AND SENTED=FALSE AND (%1 IS NULL OR %1=FALSE) "
                                       "FOR UPDATE SKIP LOCKED)")
                      : QStringLiteral("UPDATE MESSAGES SET %1=TRUE WHERE MESSAGEID=? AND SENTED=FALSE AND "
                                       "(%1 IS NULL OR %1=FALSE)");
    if (!db.execute(statement.arg(Column), {messageId}))
        return std::nullopt;
    return db.rowsAffected() == 1;
}

} // namespace orv::inflight
