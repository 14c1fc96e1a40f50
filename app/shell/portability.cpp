/*
 * Deletes customers by mobile number over a database object that lives for one call; a failed open
 * or delete gives count 0 with the error.
 */
#include "app/shell/portability.h"

#include "app/storage/database.h"

namespace orv::portability {

Deleted deleteCustomers(const QString &databasePath, const QString &mobile)
{
    Database db(databasePath);
    if (!db.isOpen())
        return {0, db.lastError()};
    if (!db.execute(QStringLiteral("DELETE FROM customers WHERE mobile = ?"), {mobile}))
        return {0, db.lastError()};
    return {db.rowsAffected(), std::nullopt};
}

} // namespace orv::portability
