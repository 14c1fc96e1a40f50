/*
 * Gives a PostgreSQL database the collation, the domain and the functions that the program's SQL
 * dialect expects, and guards schema work with a lock on the server. install() sends the
 * statements in array order over the plain connection and stops at the first that fails. A search
 * with orv_like folds the text, turns the pattern into a regular expression over equally folded
 * text and matches the two. SchemaLock is meant to be held around install(), so that two desks do
 * not create the same objects at once.
 */
#include "app/storage/server_schema.h"

#include "app/storage/server_location.h"

#include <QSqlError>

namespace orv::serverschema {

namespace {

// The advisory lock's key: any number that no other program on the server uses ("ORVA").
constexpr qint64 kSchemaLockKey = 0x4f525641;

// Order matters: orv_like is checked when created and calls the two functions before it. All can
// be run again, through IF NOT EXISTS or CREATE OR REPLACE. orv_fold makes "Άννας" into "αννασ".
// The pattern "[!a-c]*" becomes "^[^a-c].*$", while "[ab", never closed, becomes "^\[ab$" with a
// literal bracket. phonekey turns both "690 000-0000" and "0030 6900000000" into "+306900000000";
// a number that fits no rule, such as "12345", gives just its digits. STRICT makes a null argument
// give null.
const char *const kStatements[] = {
    R"(DO $$ BEGIN
         IF NOT EXISTS (SELECT 1 FROM pg_collation WHERE collname = 'orv_greek'
                        AND collnamespace = current_schema()::regnamespace) THEN
           CREATE COLLATION orv_greek (provider = icu, locale = 'el-u-ks-level1', deterministic = false);
         END IF;
         IF NOT EXISTS (SELECT 1 FROM pg_type WHERE typname = 'orv_datetime'
                        AND typnamespace = current_schema()::regnamespace) THEN
           CREATE DOMAIN orv_datetime AS text;
         END IF;
       END $$)",
    R"(CREATE OR REPLACE FUNCTION orv_fold(t text) RETURNS text
       LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
         SELECT translate(regexp_replace(normalize(lower(t COLLATE "und-x-icu"), NFD),
                                         '[\u0300-\u036f]', '', 'g'), 'ς', 'σ') COLLATE "C"
       $$)",
    // The Access pattern as an anchored regular expression over folded text.
    R"(CREATE OR REPLACE FUNCTION orv_like_pattern(pattern text) RETURNS text
       LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
       DECLARE
         p text COLLATE "C" := orv_fold(pattern);
         n int := length(p);
         i int := 1;
         j int;
         c text COLLATE "C";
         member text COLLATE "C";
         result text COLLATE "C" := '^';
       BEGIN
         WHILE i <= n LOOP
           c := substr(p, i, 1);
           IF c IN ('*', '%') THEN
             result := result || '.*';
           ELSIF c IN ('?', '_') THEN
             result := result || '.';
           ELSIF c = '#' THEN
             result := result || '[0-9]';
           ELSIF c = '[' THEN
             -- A set runs to the next ']' (one right after '[' or '[!' belongs to it).
             j := i + 1;
             IF substr(p, j, 1) = '!' THEN j := j + 1; END IF;
             j := j + 1;
             WHILE j <= n AND substr(p, j, 1) <> ']' LOOP j := j + 1; END LOOP;
             IF j > n THEN
               result := result || '\[';
             ELSE
               result := result || '[';
               i := i + 1;
               IF substr(p, i, 1) = '!' THEN result := result || '^'; i := i + 1; END IF;
               WHILE i < j LOOP
                 member := substr(p, i, 1);
                 IF member = '-' AND i < j - 1 AND substr(result, length(result)) <> '[' THEN
                   result := result || '-';
                 ELSIF member ~ '[[:alnum:]]' THEN
                   result := result || member;
                 ELSE
                   result := result || '\' || member;
                 END IF;
                 i := i + 1;
               END LOOP;
               result := result || ']';
             END IF;
           ELSIF c ~ '[[:alnum:][:space:]]' THEN
             result := result || c;
           ELSE
             result := result || '\' || c;
           END IF;
           i := i + 1;
         END LOOP;
         RETURN result || '$';
       END $$)",
    // A number's comparison key, PhoneNumber::comparisonKey of its normal form (phone_number.h).
    R"(CREATE OR REPLACE FUNCTION phonekey(typed text) RETURNS text
       LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
       DECLARE
         compact text COLLATE "C" := regexp_replace(typed COLLATE "C", '[[:space:]()./-]', '', 'g');
         digits text COLLATE "C" := compact;
         international boolean := false;
         invalid text COLLATE "C" := regexp_replace(compact, '[^0-9]', '', 'g');
       BEGIN
         IF left(digits, 1) = '+' THEN
           international := true;
           digits := substr(digits, 2);
         ELSIF left(digits, 2) = '00' THEN
           international := true;
           digits := substr(digits, 3);
         END IF;
         IF digits !~ '^[0-9]+$' THEN
           RETURN invalid;
         END IF;
         IF left(digits, 2) = '30' AND length(digits) = 12
            AND (substr(digits, 3, 2) = '69' OR substr(digits, 3, 1) = '2') THEN
           RETURN '+' || digits;
         END IF;
         IF NOT international THEN
           IF length(digits) = 10 AND (left(digits, 2) = '69' OR left(digits, 1) = '2') THEN
             RETURN '+30' || digits;
           END IF;
           RETURN invalid;
         END IF;
         IF left(digits, 2) = '30' OR length(digits) < 8 OR length(digits) > 15 OR left(digits, 1) = '0' THEN
           RETURN invalid;
         END IF;
         RETURN '+' || digits;
       END $$)",
    R"(CREATE OR REPLACE FUNCTION orv_like(t text, pattern text) RETURNS boolean
       LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
         SELECT orv_fold(t) COLLATE "C" ~ orv_like_pattern(pattern) COLLATE "C"
       $$)",
};

} // namespace

bool install(Database &db)
{
    // An SQLite connection needs none of this, so it counts as success.
    if (!db.isServer())
        return true;
    // Run as written: these statements are the server's own, not the Access dialect.
    for (const char *statement : kStatements) {
        // Goes straight to the connection, past Database and its handling of the dialect. fromUtf8
        // is needed because the fold function contains Greek letters.
        QSqlQuery query(db.connection());
        if (!query.exec(QString::fromUtf8(statement))) {
            // The query bypassed `db`, which would otherwise know nothing of the failure; callers
            // look for the error there.
            db.setError(query.lastError());
            return false;
        }
    }
    return true;
}

SchemaLock::SchemaLock(const QString &path)
{
    // A file path leaves m_held false, and so does a server that cannot be opened; the destructor
    // then has nothing to release.
    if (!serverlocation::isServer(path) || !m_db.open(path))
        return;
    // Waits inside this call while another session holds the key. pg_advisory_lock returns void,
    // so IS NOT NULL turns its result into a boolean that can be read back. The lock belongs to
    // the session, not to a transaction, so it lasts until it is unlocked or m_db's connection
    // closes.
    m_held = m_db.scalar(QStringLiteral("SELECT pg_advisory_lock(?) IS NOT NULL"), {kSchemaLockKey}).toBool();
}

SchemaLock::~SchemaLock()
{
    // Only the session that took the lock can release it, so this must run on m_db, which is still
    // open here because members are destroyed after the destructor's body.
    if (m_held)
        m_db.scalar(QStringLiteral("SELECT pg_advisory_unlock(?)"), {kSchemaLockKey});
}

} // namespace orv::serverschema
