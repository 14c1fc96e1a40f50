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
    if (!db.execute(QStringLiteral("UPDATE MESSAGES SET %1=TRUE WHERE MESSAGEID=? AND SENTED=FALSE AND "
                                   "(%1 IS NULL OR %1=FALSE)")
                        .arg(Column),
                    {messageId}))
        return std::nullopt;
    return db.rowsAffected() == 1;
}

} // namespace orv::inflight
