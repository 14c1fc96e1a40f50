#pragma once

#include "app/storage/database.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orv {

// Every send run and every quick send to a list is one send: a row of the table `sends` (its
// moment, sender and text as typed) whose id the messages it posted carry in MESSAGES.SendID.
// Messages sent before the column existed, and single quick sends, carry none.
namespace sendlog {

// Adds what a send needs where it is missing: the nullable column SendID of MESSAGES, its
// index and the table sends. Idempotent; false with the database's lastError() on a failure.
bool ensureSchema(Database &db);

// Records a new send and returns its id. Earlier sends that posted nothing are dropped.
std::optional<qint64> startSend(Database &db, const QDateTime &at, const QString &sender, const QString &text);

// Gives every queued row the send's id. The rows the run sends keep it; rows left queued get
// the id of the next send that takes them.
bool stampQueue(Database &db, qint64 sendId);

} // namespace sendlog
} // namespace orv
