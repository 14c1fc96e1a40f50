#pragma once

#include <QString>

#include <optional>

namespace orv::sqldialect {

// What a statement is run for: a query or record set, or an action statement through
// Database::execute, where rows that would break a unique index are dropped, not fatal.
enum class Purpose { Query, Execute };

// Rewrites a statement written in the Access dialect into SQLite's:
//   "delete * from T" / "delete T.* from T"  ->  "delete from T"
//   INSERT / UPDATE (Purpose::Execute)        ->  INSERT OR IGNORE / UPDATE OR IGNORE
//   type words in CREATE TABLE / ALTER TABLE ADD (COUNTER, Text(50), Memo, Yes/No, Long,
//   Date/Time, ...) -> SQLite column types (see columnType)
// Everything else SQLite accepts as written: [bracketed names], TRUE/FALSE, Greek names and
// aliases, names in any letter case. LIKE patterns with '*', '?', '#' and "[...]" are handled
// by the like() function registered on every connection (greektext.h), so they also work
// when the pattern is a bound parameter. String literals and comments are never touched.
QString translate(const QString &statement, Purpose purpose = Purpose::Query);

// The SQLite column definition for an Access type word or phrase, letter case ignored:
// "Counter" -> "INTEGER PRIMARY KEY AUTOINCREMENT", "Text" -> "TEXT COLLATE NOCASE",
// "Memo" -> "LONGTEXT COLLATE NOCASE", "Date/Time" -> "DATETIME", "Yes/No" -> "BOOLEAN DEFAULT 0",
// "Long" -> "INTEGER", "Double" -> "REAL". Empty for a word that is not an Access type.
QString columnType(const QString &accessType);

// A SELECT whose rows are single rows of one table ("select * from customers where groupid=?"),
// rewritten with that table's row id as its first column "orv_rowid", so record sets can write
// changes back. Nothing for DISTINCT, GROUP BY, joins, unions or several tables.
struct TraceableSelect
{
    QString statement;
    QString table;
};
std::optional<TraceableSelect> withRowId(const QString &select);

} // namespace orv::sqldialect
