#pragma once

#include <QString>

namespace orv {

class Database;

namespace inflight {

// The queue column that marks a row whose post has started and whose reply is not stored yet: such a
// row may have reached the gateway although it is still queued.
inline const QString Column = QStringLiteral("InFlight");

// Adds the column to MESSAGES when it lacks it; false (with db.lastError()) when that fails or
// there is no MESSAGES table.
bool ensureColumn(Database &db);

} // namespace inflight
} // namespace orv
