#pragma once

#include "app/storage/database.h"

namespace orv::serverschema {

// What the server form of the dialect relies on, made where missing:
//  - the collation orv_greek (ICU, Greek order; letter case and accents ignored), which the
//    text fields carry, so =, ORDER BY and unique indexes compare as the SQLite connection's
//    NOCASE does;
//  - the domain orv_datetime (text), the type of Date/Time fields: ISO text as on SQLite;
//  - orv_fold(text): the text in lower case without accents and with the final sigma as sigma;
//  - orv_like(text, pattern): LIKE with the Access patterns ('*', '?', '#', "[...]", "[!...]")
//    on folded text, the rules of greektext::like. A server-side function, because PostgreSQL
//    cannot run LIKE under a nondeterministic collation such as orv_greek.
//  - phonekey(text): a number's comparison key, as the SQLite connection's function of that name.
// Nothing for an SQLite connection. Run under a SchemaLock.
bool install(Database &db);

// The server's advisory lock on schema work, held from construction to destruction on its
// own connection: a second desk starting at the same moment waits here until the first has
// made or upgraded the tables. Does nothing on a file.
class SchemaLock final
{
public:
    explicit SchemaLock(const QString &path);
    ~SchemaLock();
    Q_DISABLE_COPY_MOVE(SchemaLock)

private:
    Database m_db;
    bool m_held = false;
};

} // namespace orv::serverschema
