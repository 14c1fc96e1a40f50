#pragma once

#include <QString>

#include <optional>

namespace orv {

class Database;

namespace inflight {

// The queue column that marks a row whose post has started and whose reply is not stored yet: such a
// row may have reached the gateway although it is still queued.
inline const QString Column = QStringLiteral("InFlight");

// Adds the column to MESSAGES when it lacks it; false (with db.lastError()) when that fails or
// there is no MESSAGES table.
bool ensureColumn(Database &db);

// Marks a queued row in flight only if it is still queued and unmarked, in one statement, so of
// several desks sending from one queue exactly one gets it: true when this call marked it, false
// when it was sent, marked or deleted meanwhile, or (on the server) another desk holds it in a
// transaction of its own; nothing (with db.lastError()) on failure. Inside the caller's transaction
// the row stays locked against other desks until it commits.
std::optional<bool> claim(Database &db, int messageId);

} // namespace inflight
} // namespace orv
