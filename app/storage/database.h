#pragma once

#include "app/storage/sqldialect.h"
#include "common/apperror.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace orv {

struct ServerLocation;

// Field types of the program's tables, named as the database engine of the original files named them.
enum class FieldType { Text, Memo, DateTime, YesNo, Long, Double, Counter };
// "Text", "Memo", "Date/Time", "Yes/No", "Long", "Double", "Counter".
QString fieldTypeName(FieldType type);

// The error of a failed database call: SQLite's result code and, for the file-level failures,
// a Greek description that names the file (SQLite's own text otherwise).
AppError databaseError(int code, const QString &sqliteText, const QString &path);

// How a connection keeps its journal. WAL needs memory shared by every process that opens the
// file, which a network or FUSE file system does not give between machines (two writers can
// corrupt the file): there the rollback journal is used, with a longer wait for locks.
struct JournalSettings
{
    QString journalMode; // "WAL" or "DELETE"
    QString synchronous; // "NORMAL" or "FULL"
    int busyTimeoutMs = 0;
    bool operator==(const JournalSettings &) const = default;
};
JournalSettings journalSettingsFor(bool sharedFileSystem);

// One database file, opened through its own Qt Sql (QSQLITE) connection.
//
// Statements are written in the Access dialect (sqldialect.h) and take typed text only as
// positional '?' parameters, never spliced into the statement. Parameter values: QString,
// numbers, bool (stored 0/1), QDateTime / QDate / QTime (stored as ISO text
// "yyyy-MM-ddTHH:mm:ss" / "yyyy-MM-dd" / "HH:mm:ss"), null QVariant.
//
// Every connection compares text without regard to letter case, Greek accents and final
// sigma (collation NOCASE, which text fields use, and LIKE; greektext.h), has the function
// phonekey(X) (a number's comparison key, phone_number.h), runs in WAL mode with
// synchronous=NORMAL, and waits up to 3 s for a lock held by another connection (on a network
// share: the rollback journal and 15 s, see journalSettingsFor).
// Multi-row work belongs in a Transaction.
//
// A path that names a PostgreSQL server (server_location.h) opens a QPSQL connection instead:
// the same statements, translated for the server (sqldialect.h), the same errors as values
// (numbers of ServerError for what the server reports). A lost connection fails the call with
// ServerError::ConnectionFailed and one Greek text; the next call connects again.
//
// Errors: functions return false (or an empty value) and leave lastError(): the number is
// SQLite's primary result code (ErrorNumber::DatabaseBusy, NotADatabase, ...), or 3265
// (ItemNotFound) for a missing table; the description is Greek for the file-level problems
// and names the file.
//
//     Database db(folders::defaultDatabase());
//     if (!db.isOpen()) { showMessage(db.lastError().text()); return; }
//     Transaction work(db);
//     for (const QString &phone : phones)
//         db.execute("INSERT INTO MESSAGES (MDATE, PHONE, SENTED) VALUES (?, ?, FALSE)", {now, phone});
//     work.commit();
class Database final
{
public:
    Database();
    explicit Database(const QString &path); // open(path); check isOpen()
    ~Database();
    Q_DISABLE_COPY_MOVE(Database)

    // Opens an existing database file; never creates one and never writes to a file that is
    // not a database. A write-protected file opens read-only (isReadOnly()).
    bool open(const QString &path);
    // Creates a new, empty database file and opens it; fails when the file exists.
    bool create(const QString &path);
    // Connects to a database server (path() is then the server's text form, without password).
    bool open(const ServerLocation &server);
    // Closes the file. Qt models made on connection() must be gone by then.
    void close();

    bool isOpen() const { return !m_name.isEmpty(); }
    bool isReadOnly() const;
    sqldialect::Engine engine() const { return m_engine; }
    bool isServer() const { return m_engine == sqldialect::Engine::PostgreSQL; }
    QString path() const { return m_path; }
    const AppError &lastError() const { return m_error; }

    // Runs an action statement (INSERT, UPDATE, DELETE, CREATE, ...). Rows that would break a
    // unique index are dropped and the others written, without an error. The statement is
    // prepared once per text and reused, so calling it in a loop is cheap.
    bool execute(const QString &statement, const QVariantList &params = {});
    // Rows changed and row id inserted by the last successful execute().
    int rowsAffected() const { return m_rowsAffected; }
    qint64 lastInsertId() const { return m_lastInsertId; }

    // A query run on this connection, positioned before its first row; for reading rows one by
    // one and for Qt models: model.setQuery(db.query("select * from groups order by groupname")).
    // On failure the query is inactive and lastError() is set. The query is the caller's own, kept
    // open as long as the caller holds it (a model may), so it is prepared afresh on every call:
    // a SELECT run again and again belongs in keptQuery().
    QSqlQuery query(const QString &statement, const QVariantList &params = {});
    // Like query(), for reading the rows once from first to last: no row read is kept in memory.
    QSqlQuery forwardQuery(const QString &statement, const QVariantList &params = {});
    class KeptQuery;
    // Runs a SELECT through the statement the connection keeps prepared for its text, as
    // execute() does, for reading its rows once from first to last while the KeptQuery lives:
    //     KeptQuery row = db.keptQuery("SELECT PHONE FROM MESSAGES WHERE MESSAGEID=?", {id});
    //     if (row->next()) phone = row->value(0).toString();
    // The statement is parsed once per connection, not per call. When the KeptQuery ends the
    // statement is reset (it holds no read snapshot then) and goes back to the connection. The
    // same text asked for while its statement is out gets a statement of its own.
    KeptQuery keptQuery(const QString &statement, const QVariantList &params = {});
    // The first column of the first row; an invalid QVariant when there is no row or on error.
    // Runs through the kept statement of its text.
    QVariant scalar(const QString &statement, const QVariantList &params = {});

    bool hasTable(const QString &table);
    // How many tables the database holds; whether an index of that name exists.
    int tableCount();
    bool hasIndex(const QString &name);
    // The column that tells one row of the table from the others, for writing a row back:
    // SQLite's rowid, or the table's primary key on the server ("" when it has none).
    QString rowIdColumn(const QString &table);
    // A statement in the Access dialect as this connection's engine runs it.
    QString translated(const QString &statement, sqldialect::Purpose purpose = sqldialect::Purpose::Query) const;
    // The field names of a table in their order; empty (lastError() 3265) when it has none.
    QStringList fieldNames(const QString &table);
    // Appends a field of the given type at the end of a table.
    bool appendField(const QString &table, const QString &field, FieldType type);

    // Makes every later commit of this connection reach the disk before it returns (synchronous=
    // FULL), for a connection whose every commit must survive a power cut (the send run's). Call
    // it outside a transaction.
    bool syncEveryCommit();
    // Puts what every connection has committed to this file so far on the disk: a power cut
    // after it returns undoes none of it. For the few commits of a connection that must survive
    // one (an opt-out, an import); the others stay as cheap as the class comment says.
    bool syncCommitted();
    // Copies what the write-ahead log holds into the database file and syncs it, as far as no
    // reader of an older state holds it back (it waits for none).
    bool checkpoint();

    // The Qt Sql connection, for QSqlQueryModel / QSqlTableModel bound to views.
    QSqlDatabase connection() const;

    // Values as they are stored and read back (see the class comment); used by RecordSet.
    QVariant toStored(const QVariant &value) const;
    // Takes over a failure of a statement run on connection(), described as lastError() is.
    void setError(const QSqlError &error);

private:
    friend class Transaction;
    struct KeptStatement
    {
        QSqlQuery query;
        bool lent = false;
    };
    bool openFile(const QString &path, bool create);
    bool openServer(const ServerLocation &server);
    // On the server: connects again after a lost connection, before the next statement.
    bool reconnectIfLost();
    void setServerError(const QSqlError &error);
    bool run(const QString &statement); // internal statements, no translation
    std::shared_ptr<KeptStatement> prepared(const QString &statement, bool forSelect);
    bool bindAndRun(QSqlQuery &query, const QVariantList &params);
    QSqlQuery runQuery(const QString &statement, const QVariantList &params, bool forwardOnly);

    QString m_name; // Qt connection name; empty while closed
    QString m_path;
    AppError m_error;
    int m_rowsAffected = 0;
    qint64 m_lastInsertId = 0;
    int m_transactionDepth = 0;
    sqldialect::Engine m_engine = sqldialect::Engine::SQLite;
    std::shared_ptr<ServerLocation> m_server; // the server connected to, to connect again
    bool m_connectionLost = false;
    QHash<QString, QString> m_rowIdColumns;
    bool m_syncAtOuterCommit = false; // a nested transaction was committed durably
    // Prepared statements by their text as written, action statements and SELECTs apart
    // (the dialect translates them differently).
    QHash<QString, std::shared_ptr<KeptStatement>> m_statements;
    QHash<QString, std::shared_ptr<KeptStatement>> m_selects;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_internal; // run(): savepoints, pragmas
};

// A SELECT on loan from its connection's kept statements (Database::keptQuery). Moves, never
// copies; must end before its Database is closed.
class Database::KeptQuery final
{
public:
    KeptQuery(KeptQuery &&other) noexcept = default;
    KeptQuery &operator=(KeptQuery &&other) noexcept;
    ~KeptQuery();
    Q_DISABLE_COPY(KeptQuery)

    // False when the statement could not be run (the database's lastError() says why).
    bool isActive() const { return m_statement && m_statement->query.isActive(); }
    QSqlQuery &operator*() const { return m_statement->query; }
    QSqlQuery *operator->() const { return &m_statement->query; }

private:
    friend class Database;
    explicit KeptQuery(std::shared_ptr<KeptStatement> statement) : m_statement(std::move(statement)) {}
    void giveBack();

    std::shared_ptr<KeptStatement> m_statement;
};

// Runs the work between its construction and commit() as one transaction; destroyed without
// commit() it rolls the work back. Transactions nest: an inner one commits or rolls back only
// its own part.
class Transaction final
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Q_DISABLE_COPY_MOVE(Transaction)

    // False (with the database's lastError()) when the work could not be stored.
    bool commit();
    // Like commit(), and the work is on the disk when the outermost transaction's commit returns
    // (a power cut after it undoes none of it): for work that must not be lost, such as an opt-out.
    bool commitDurably();
    bool isActive() const { return m_active; }

private:
    Database &m_db;
    QString m_savepoint;
    bool m_active = false;
};

} // namespace orv
