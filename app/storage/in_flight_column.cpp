#include "app/storage/in_flight_column.h"

#include "app/storage/database.h"

namespace orv::inflight {

bool ensureColumn(Database &db)
{
    for (const QString &field : db.fieldNames(QStringLiteral("MESSAGES"))) {
        if (field.compare(Column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return db.appendField(QStringLiteral("MESSAGES"), Column, FieldType::YesNo);
}

} // namespace orv::inflight
