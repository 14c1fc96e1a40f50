#pragma once

#include "app/storage/database.h"

#include <optional>

namespace orv {

// Opens the database file, runs "CREATE TABLE [table] " + fieldList (Access dialect, e.g.
// "([id] COUNTER)") and ignores every error, above all that the table exists.
void CreateTable(const QString &databasePath, const QString &tableName, const QString &fieldList);

// Appends a field to a table unless the table has a field of that name (compared in capitals).
// Every failing step (file, table, append) shows a message box without icon reading the error
// number immediately followed by its description, and the next step runs. `fieldSize` is not
// used: text fields have no fixed width.
void ChangeFieldType(const QString &databasePath, const QString &tableName, const QString &fieldName,
                     FieldType fieldType, int fieldSize = 0);

namespace schema {

// Makes sure the default database (folders::defaultDatabase()) can be used. On a database server:
// connects, and makes the base tables and the server functions where the database has none,
// under the server's schema lock (two desks starting at once make them once). When the file does
// not exist it is created with the base tables customers, groups and MESSAGES (also into an
// existing database file without any table). A file that is not a database, is locked by
// another process or cannot be written is left exactly as it is. An SQLite file that is damaged
// is set aside under a dated name (never overwritten) and the newest daily copy, or a new
// database, takes its place; `notice` then says in Greek what was kept. Nothing when all is well,
// otherwise the error with a Greek description that names the file or folder.
std::optional<AppError> ensureDefaultDatabase(QString *notice = nullptr);

// Makes the chosen database the program's own (folders::setDefaultDatabase): the server the
// setting Database names when SelItem is 10, sms.mdb otherwise. Run at start and by the choice.
void applyDatabaseChoice();

// The file the phone-book and queue windows work on: the one the setting Database names when
// SelItem is 8 (another database), the default database otherwise.
QString phoneBookDatabase();

// Steps first..last (1 to 36 are the field and table steps) of the start-up upgrade on the
// default database. The phone book's field creation runs steps 1 to 12.
void runUpgradeSteps(int first, int last);

// The whole start-up upgrade (39 steps) on the default database, whatever the setting
// Database names: tables and fields added where missing, the Update68 marker stored, the
// duplicate-removal scratch table emptied and its unique index MobileID created. Failures show
// "number - text" boxes and the next step runs; the index that exists already is not a failure.
void runStartUpUpgrade();

// Start of the program: a restore chosen in the database choice window, ensureDefaultDatabase()
// (telling what was kept of a damaged file), runStartUpUpgrade() and the day's copy of the
// database. When the default database cannot be used it shows the Greek message (critical icon)
// and returns a non-zero exit code for the program; 0 otherwise.
int prepareDefaultDatabase();

} // namespace schema

} // namespace orv
