#pragma once

#include "app/storage/database.h"

#include <QDateTime>
#include <QString>

namespace orv::messagehistory {

// Keeps a message text in `history` of the program's own sms.mdb, without a title, as the send
// window does when it closes with a changed sender or text. False (with the error) on failure.
bool addAutomatic(const QString &sender, const QString &text, AppError *error = nullptr);
// The same on an open database.
bool add(Database &db, const QDateTime &when, const QString &sender, const QString &text, const QString &title);

} // namespace orv::messagehistory
