#pragma once

#include "common/apperror.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace orv {

class Database;

// The daily copies of the default database, kept beside it as "sms.mdb.copy-yyyy-MM-dd", and what
// happens to a database file that no longer opens: it is set aside under a dated name, never
// overwritten, and a copy can take its place.
namespace dbcopies {

// Copies kept; the oldest beyond them are removed when a new one is made.
inline constexpr int Kept = 7;

struct Copy
{
    QString path;
    QDate day;
};

// The copies of `database`, newest first.
QList<Copy> copiesOf(const QString &database);

// Makes today's copy of the open database unless there is one (a consistent snapshot, written
// under a temporary name, synced and renamed into place) and removes the oldest beyond Kept.
std::optional<AppError> makeDailyCopy(Database &db, const QDate &today);

// True when `path` is an SQLite file that fails to open as damaged (the error SQLite gave).
bool isDamaged(const QString &path, const AppError &openError);

// Renames the file, with its write-ahead log and shared-memory file, to "<name>.<reason>-<moment>";
// the new name, or nothing when it could not be renamed.
std::optional<QString> setAside(const QString &path, const QString &reason);

// Puts a copy in the place of `database`, which must not exist any more; the copy stays.
bool putInPlace(const Copy &copy, const QString &database);

// A restore chosen in the database choice window, done at the next start before anything opens
// the database (windows then hold it open).
bool scheduleRestore(const QString &database, const Copy &copy);
// Does the scheduled restore: the database as it is is set aside, the copy put in its place.
// The Greek text that tells the user what was done and kept; "" when none was scheduled.
QString restoreScheduled(const QString &database);

// "dd/MM/yyyy", the way copies are named to the user.
QString dayText(const QDate &day);

} // namespace dbcopies
} // namespace orv
