/*
 * Gives the program one interface over a SQLite file or a PostgreSQL server. The open functions
 * choose the engine; callers' statements are then translated for it and run, with execute() and
 * keptQuery() reusing prepared ones from caches that last as long as the connection. Failures end
 * up in m_error as a code and a text, and a lost server connection is also flagged so that the
 * next call opens it again. Transaction objects share a depth counter in their Database, so they
 * must end in the reverse order of their start.
 */
#include "app/storage/database.h"

#include "app/storage/file_system.h"
#include "app/storage/greektext.h"
#include "app/storage/phone_number.h"
#include "app/storage/server_location.h"
#include "app/storage/sqldialect.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringEncoder>
#include <QUrl>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <array>
#include <atomic>

namespace orv {

namespace {

// Prepared statements kept per connection; beyond this many the cache starts afresh.
constexpr int kStatementCacheSize = 32;

// How long a connection waits for a lock another one holds: longer on a shared drive, where
// the other holder is another machine over the network.
constexpr int kLocalBusyTimeoutMs = 3000;
constexpr int kSharedBusyTimeoutMs = 15000;

std::atomic<int> connectionCounter{0};

sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// phonekey(X): the text a number is compared by (PhoneNumber::comparisonKey of its normal form),
// so one statement can match numbers however they were written. Called once per row of a
// statement: the key goes back without a heap copy when it is short, as keys are.
void sqlPhoneKey(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    // The text is fetched before the byte count: sqlite3_value_text() may convert the value to
    // UTF-8, and sqlite3_value_bytes() then gives the length of that text.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const QString key = normalisePhoneNumber(QString::fromUtf8(text, bytes)).comparisonKey();
    std::array<char, 128> buffer;
    // One UTF-16 unit takes at most three bytes in UTF-8, so a key of 42 units needs at most 126
    // bytes and fits the buffer, while 43 could need 129 and takes the heap path below.
    if (key.size() * 3 <= qsizetype(buffer.size())) {
        QStringEncoder utf8(QStringEncoder::Utf8);
        const char *end = utf8.appendToBuffer(buffer.data(), key);
        return sqlite3_result_text(context, buffer.data(), int(end - buffer.data()), SQLITE_TRANSIENT);
    }
    const QByteArray long_ = key.toUtf8();
    sqlite3_result_text(context, long_.constData(), int(long_.size()), SQLITE_TRANSIENT);
}

// SQL functions belong to a single connection, so openFile() registers this one each time, before
// callers can run a statement that names it.
int registerPhoneKey(sqlite3 *db)
{
    return sqlite3_create_function_v2(db, "phonekey", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqlPhoneKey,
                                      nullptr, nullptr, nullptr);
}

QString quoted(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

PGconn *serverHandleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// The table an INSERT writes to, as written ("customers", "[Πελάτες]"); empty for other statements.
QString insertTable(const QString &statement)
{
    static const QRegularExpression insert(QStringLiteral(R"(^\s*INSERT\s+INTO\s+(\[[^\]]+\]|"[^"]+"|[\w$]+))"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::UseUnicodePropertiesOption);
    return insert.match(statement).captured(1);
}

// A table's name as the server's catalogue functions read it (to_regclass).
QString serverTableName(const QString &table)
{
    const bool written = table.startsWith(u'[') || table.startsWith(u'"');
    return sqldialect::translate(written ? table : u'[' + table + u']', sqldialect::Purpose::Query,
                                 sqldialect::Engine::PostgreSQL);
}

const QString kNotOpenText = QStringLiteral("Η βάση δεδομένων δεν είναι ανοιχτή.");

} // namespace

// Greek description of the file-level failures; SQLite's own text for the rest.
AppError databaseError(int code, const QString &sqliteText, const QString &path)
{
    const QString file = QDir::toNativeSeparators(path);
    QString text;
    switch (code) {
    case ErrorNumber::DatabaseBusy:
    case ErrorNumber::DatabaseLocked:
        text = QStringLiteral("Η βάση δεδομένων «%1» χρησιμοποιείται από άλλο πρόγραμμα. "
                              "Κλείστε το άλλο πρόγραμμα και δοκιμάστε ξανά.");
        break;
    case ErrorNumber::ReadOnlyDatabase: text = QStringLiteral("Η βάση δεδομένων «%1» δεν επιτρέπει εγγραφή."); break;
    case ErrorNumber::DatabaseCorrupt: text = QStringLiteral("Η βάση δεδομένων «%1» είναι κατεστραμμένη."); break;
    case ErrorNumber::DiskFull:
        text = QStringLiteral("Δεν υπάρχει ελεύθερος χώρος στον δίσκο για τη βάση δεδομένων «%1».");
        break;
    case SQLITE_IOERR: // what SQLite reports at start when the disk is full
        text = QStringLiteral("Η βάση δεδομένων «%1» δεν μπορεί να διαβαστεί ή να γραφτεί στον δίσκο. "
                              "Ελέγξτε ότι ο δίσκος έχει ελεύθερο χώρο και λειτουργεί, και δοκιμάστε ξανά.");
        break;
    case ErrorNumber::CannotOpenDatabase:
        // SQLite gives the same code for a missing file and for one it cannot open, so a look at
        // the disk picks the text.
        text = QFileInfo::exists(path) ? QStringLiteral("Δεν είναι δυνατό να ανοίξει το αρχείο «%1».")
                                       : QStringLiteral("Το αρχείο «%1» δεν βρέθηκε.");
        break;
    case ErrorNumber::NotADatabase:
        text = QStringLiteral("Το αρχείο «%1» δεν είναι βάση δεδομένων του προγράμματος. Το αρχείο δεν άλλαξε.");
        break;
    default: return {code, sqliteText};
    }
    return {code, text.arg(file)};
}

// WAL keeps its index in memory shared by the processes of one machine, so it cannot serve a file
// that several machines open: there the rollback journal is used, with full syncing. In WAL mode
// NORMAL keeps the file consistent but can lose the last commits in a power cut; syncCommitted()
// is for work that must not be lost that way.
JournalSettings journalSettingsFor(bool sharedFileSystem)
{
    if (sharedFileSystem)
        return {QStringLiteral("DELETE"), QStringLiteral("FULL"), kSharedBusyTimeoutMs};
    return {QStringLiteral("WAL"), QStringLiteral("NORMAL"), kLocalBusyTimeoutMs};
}

QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Text: return QStringLiteral("Text");
    case FieldType::Memo: return QStringLiteral("Memo");
    case FieldType::DateTime: return QStringLiteral("Date/Time");
    case FieldType::YesNo: return QStringLiteral("Yes/No");
    case FieldType::Long: return QStringLiteral("Long");
    case FieldType::Double: return QStringLiteral("Double");
    case FieldType::Counter: return QStringLiteral("Counter");
    }
    return QString();
}

Database::Database() = default;

Database::Database(const QString &path)
{
    open(path);
}

Database::~Database()
{
    close();
}

bool Database::open(const QString &path)
{
    // The text alone tells a server from a file. The old connection is closed even when the new
    // address turns out to be unusable.
    if (serverlocation::isServer(path)) {
        close();
        if (const auto server = serverlocation::withPassword(path))
            return openServer(*server);
        m_path = path;
        m_error = {ServerError::ConnectionFailed,
                   QStringLiteral("Η διεύθυνση του διακομιστή «%1» δεν είναι σωστή.").arg(path)};
        return false;
    }
    return openFile(path, false);
}

bool Database::create(const QString &path)
{
    // Refused here because openFile() in create mode would open an existing file and set its
    // journal mode.
    if (QFileInfo::exists(path)) {
        close();
        m_error = {ErrorNumber::PathFileAccess,
                   QStringLiteral("Το αρχείο «%1» υπάρχει ήδη.").arg(QDir::toNativeSeparators(path))};
        return false;
    }
    return openFile(path, true);
}

bool Database::open(const ServerLocation &server)
{
    close();
    return openServer(server);
}

// Expects the earlier connection to be closed already, as both callers see to: m_name is
// overwritten here, and the old name would stay registered with Qt.
bool Database::openServer(const ServerLocation &server)
{
    m_error = {};
    m_engine = sqldialect::Engine::PostgreSQL;
    m_server = std::make_shared<ServerLocation>(server);
    m_path = server.text();
    const QString name = QStringLiteral("orv-db-%1").arg(++connectionCounter);
    {
        // Every QSqlDatabase copy must be gone before removeDatabase() is called for its name,
        // hence the inner block, and the reset of db on the failure path.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setDatabaseName(server.database);
        db.setUserName(server.user);
        db.setPassword(server.password);
        db.setConnectOptions(
            QStringLiteral("sslmode=%1;connect_timeout=10;application_name=orvanta").arg(server.sslMode));
        if (!db.open()) {
            m_error = serverlocation::connectionError(server, db.lastError().databaseText());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return false;
        }
    }
    m_name = name;
    m_connectionLost = false;
    // The server's notices (an index that exists, say) are not errors and say nothing to the user.
    if (!run(QStringLiteral("SET client_min_messages = warning"))) {
        close();
        return false;
    }
    return true;
}

// True also when there was nothing to repair, which includes a database that was never opened, so
// callers still check isOpen() themselves.
bool Database::reconnectIfLost()
{
    if (!m_connectionLost || !m_server)
        return true;
    // A copy, because openServer() replaces m_server while it is still reading from its argument.
    const ServerLocation server = *m_server;
    close();
    if (openServer(server))
        return true;
    m_connectionLost = true; // tried again at the next call
    return false;
}

bool Database::openFile(const QString &path, bool create)
{
    close();
    m_error = {};
    m_engine = sqldialect::Engine::SQLite;
    m_server.reset();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    m_path = absolute;
    if (!create && !QFileInfo(absolute).isFile()) {
        m_error = databaseError(ErrorNumber::CannotOpenDatabase, QString(), absolute);
        return false;
    }
    const QString name = QStringLiteral("orv-db-%1").arg(++connectionCounter);
    const JournalSettings journal = journalSettingsFor(filesystem::isOnSharedFileSystem(absolute));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // A URI with mode=rw never creates a missing file behind our back.
        QUrl uri = QUrl::fromLocalFile(absolute);
        uri.setQuery(create ? QStringLiteral("mode=rwc") : QStringLiteral("mode=rw"));
        // Full encoding keeps a space, # or ? in the path from being read as part of the URI's own
        // syntax.
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(journal.busyTimeoutMs));
        if (!db.open()) {
            setError(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return false;
        }
    }
    m_name = name;
    sqlite3 *handle = handleOf(connection());
    int rc = handle ? greektext::registerOn(handle) : SQLITE_MISUSE;
    if (rc == SQLITE_OK)
        rc = registerPhoneKey(handle);
    if (rc != SQLITE_OK) {
        m_error = {rc, QString::fromUtf8(sqlite3_errstr(rc))};
        close();
        return false;
    }
    // Reading the schema first: a file that is not a database, or one locked by another
    // process, fails here before anything is written to it.
    const bool ok = run(QStringLiteral("SELECT count(*) FROM sqlite_master")) &&
                    (isReadOnly() || (run(QStringLiteral("PRAGMA journal_mode=") + journal.journalMode) &&
                                      run(QStringLiteral("PRAGMA synchronous=") + journal.synchronous)));
    // close() does not touch m_error, so the reason set by run() is still there for the caller.
    if (!ok) {
        close();
        return false;
    }
    return true;
}

void Database::close()
{
    if (m_name.isEmpty())
        return;
    // The order matters: prepared statements refer to the connection, so the caches go first, then
    // the local handle at the end of the block, and only then the name. A KeptQuery holds its
    // statement by itself, so readers should end before this call.
    m_statements.clear();
    m_selects.clear();
    m_internal.clear();
    m_rowIdColumns.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    m_transactionDepth = 0;
    m_connectionLost = false;
    m_syncAtOuterCommit = false;
}

bool Database::isReadOnly() const
{
    sqlite3 *handle = isOpen() ? handleOf(connection()) : nullptr;
    return handle && sqlite3_db_readonly(handle, "main") == 1;
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_name, false);
}

void Database::setError(const QSqlError &error)
{
    if (isServer()) {
        setServerError(error);
        return;
    }
    // A failed read arrives as 266, whose low byte is 10, SQLITE_IOERR, so databaseError() picks
    // its disk text. A native code that is not a number counts as Generic.
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // Extended result codes carry the primary code in their low byte.
    m_error = databaseError(ok ? (code & 0xff) : ErrorNumber::Generic,
                       error.databaseText().isEmpty() ? error.text() : error.databaseText(), m_path);
}

void Database::setServerError(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    PGconn *handle = isOpen() ? serverHandleOf(connection()) : nullptr;
    // The link is judged before the statement: SQLSTATE class 08 covers connection failures, and
    // 57P a server that is shutting down or ending the session. The flag set here is what makes
    // reconnectIfLost() open a new connection at the next call.
    if (!handle || PQstatus(handle) == CONNECTION_BAD || code.startsWith(QLatin1String("08")) ||
        code.startsWith(QLatin1String("57P"))) {
        m_connectionLost = true;
        m_error = {ServerError::ConnectionFailed,
                   QStringLiteral("Η σύνδεση με τον διακομιστή της βάσης δεδομένων «%1» χάθηκε. Καμία εγγραφή δεν "
                                  "χάθηκε· η επόμενη ενέργεια θα συνδεθεί ξανά.")
                       .arg(m_server ? m_server->host : m_path)};
        return;
    }
    // From here on the connection itself is fine and the code concerns one statement: a missing
    // table, a missing right, a duplicate key. Deadlock, lock not available and serialization
    // failure share one text, because the same action can succeed when tried again. Other codes
    // keep the server's own text.
    if (code == QLatin1String("42P01"))
        m_error = {ErrorNumber::ItemNotFound, text};
    else if (code == QLatin1String("42501"))
        m_error = {ServerError::NoPermission,
                   QStringLiteral("Ο χρήστης δεν έχει δικαίωμα για αυτή την ενέργεια στον διακομιστή. (%1)").arg(text)};
    else if (code == QLatin1String("23505"))
        m_error = {ErrorNumber::ConstraintViolation, text};
    else if (code == QLatin1String("40P01") || code == QLatin1String("55P03") || code == QLatin1String("40001"))
        m_error = {ErrorNumber::DatabaseBusy,
                   QStringLiteral("Η εγγραφή χρησιμοποιείται αυτή τη στιγμή από άλλο σταθμό. Δοκιμάστε ξανά.")};
    else
        m_error = {ServerError::CallFailed, text};
}

bool Database::run(const QString &statement)
{
    if (isServer()) {
        // The server prepares only row statements; savepoints and settings run as they are.
        QSqlQuery query(connection());
        if (query.exec(statement))
            return true;
        setError(query.lastError());
        return false;
    }
    // Kept prepared too: a send run opens and ends a savepoint for every row.
    std::shared_ptr<QSqlQuery> &kept = m_internal[statement];
    // The lookup above has already put an empty entry in the map for a new statement. When
    // preparing fails that entry is removed, so the next call tries again, and kept must not be
    // used after that.
    if (!kept) {
        kept = std::make_shared<QSqlQuery>(connection());
        if (!kept->prepare(statement)) {
            setError(kept->lastError());
            m_internal.remove(statement);
            return false;
        }
    }
    const bool ok = kept->exec();
    if (!ok)
        setError(kept->lastError());
    // Ends the read that a statement with rows still to give would hold open on the file. The
    // error is taken first.
    kept->finish();
    return ok;
}

// Dates go in as ISO text, whose alphabetical order is also the order in time: 5 March 2024, 9:07
// becomes "2024-03-05T09:07:00". SQLite has no boolean type, so true is stored there as 1, while
// the server gets the boolean itself.
QVariant Database::toStored(const QVariant &value) const
{
    switch (value.typeId()) {
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool: return isServer() ? value : QVariant(value.toBool() ? 1 : 0);
    default: return value;
    }
}

// Statements are cached under their untranslated text, SELECTs apart from the rest because they
// are set up differently. When preparing fails the result is null, m_error is set and nothing is
// cached.
std::shared_ptr<Database::KeptStatement> Database::prepared(const QString &statement, bool forSelect)
{
    auto &cache = forSelect ? m_selects : m_statements;
    const auto found = cache.constFind(statement);
    if (found != cache.constEnd() && !found.value()->lent)
        return found.value();
    const bool known = found != cache.constEnd();
    auto fresh = std::make_shared<KeptStatement>(KeptStatement{QSqlQuery(connection())});
    // The server's forward-only results hold the connection until read to the end: read whole there.
    fresh->query.setForwardOnly(forSelect && !isServer());
    const auto purpose = forSelect ? sqldialect::Purpose::Query : sqldialect::Purpose::Execute;
    QString native = translated(statement, purpose);
    // The server tells the new row's key only through RETURNING.
    if (isServer() && !forSelect) {
        // For a table whose primary key is id, RETURNING "id" is added, and execute() reads the
        // key from the row that comes back. Without a single-column primary key nothing is added,
        // and a RETURNING written by the caller is kept.
        const QString table = insertTable(statement);
        const QString key = table.isEmpty() ? QString() : rowIdColumn(table);
        if (!key.isEmpty() && !native.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive))
            native += QStringLiteral(" RETURNING ") + quoted(key);
    }
    if (!fresh->query.prepare(native)) {
        setError(fresh->query.lastError());
        return nullptr;
    }
    // The kept statement is out on loan (a reader inside a reader of the same text): this one
    // is the caller's alone.
    if (known)
        return fresh;
    if (cache.size() >= kStatementCacheSize)
        cache.clear(); // statements out on loan live on with their readers
    cache.insert(statement, fresh);
    return fresh;
}

bool Database::bindAndRun(QSqlQuery &query, const QVariantList &params)
{
    for (int i = 0; i < params.size(); ++i)
        query.bindValue(i, toStored(params.at(i)));
    if (query.exec())
        return true;
    setError(query.lastError());
    return false;
}

// The server prepares only these; the rest (CREATE, ALTER, ...) runs as it is, without parameters.
static bool isPreparableOnServer(const QString &statement)
{
    static const QRegularExpression dml(QStringLiteral(R"(^\s*(SELECT|INSERT|UPDATE|DELETE|WITH|VALUES)\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
    return dml.match(statement).hasMatch();
}

bool Database::execute(const QString &statement, const QVariantList &params)
{
    // A lost connection is let through: after a failed reconnect the database is closed, yet the
    // next call should try again.
    if (!isOpen() && !m_connectionLost) {
        m_error = {ErrorNumber::ObjectVariableNotSet, kNotOpenText};
        return false;
    }
    if (!reconnectIfLost())
        return false;
    if (isServer() && params.isEmpty() && !isPreparableOnServer(statement)) {
        QSqlQuery direct(connection());
        if (!direct.exec(translated(statement, sqldialect::Purpose::Execute))) {
            setError(direct.lastError());
            return false;
        }
        m_rowsAffected = direct.numRowsAffected();
        m_rowIdColumns.clear(); // a table may have been made or changed
        return true;
    }
    const std::shared_ptr<KeptStatement> kept = prepared(statement, false);
    if (!kept)
        return false;
    QSqlQuery &query = kept->query;
    const bool ok = bindAndRun(query, params);
    if (ok) {
        // The key is read before finish() drops the result. On the server it is the first column
        // of the RETURNING row, or 0 when no row came back; on SQLite it is the connection's last
        // inserted rowid, so it means something only after an INSERT.
        m_rowsAffected = query.numRowsAffected();
        if (isServer())
            m_lastInsertId = query.next() ? query.value(0).toLongLong() : 0;
        else
            m_lastInsertId = query.lastInsertId().toLongLong();
    }
    query.finish();
    return ok;
}

// Runs a SELECT on a cached statement and lends it to the returned KeptQuery, which gives it back
// when it ends. The result can be read in every case: after a failure next() finds no row and
// lastError() tells why.
Database::KeptQuery Database::keptQuery(const QString &statement, const QVariantList &params)
{
    std::shared_ptr<KeptStatement> kept;
    if (!reconnectIfLost())
        ; // lastError() tells the connection failed again
    else if (!isOpen())
        m_error = {ErrorNumber::ObjectVariableNotSet, QStringLiteral("Η βάση δεδομένων δεν είναι ανοιχτή.")};
    else
        kept = prepared(statement, true);
    if (!kept)
        return KeptQuery(std::make_shared<KeptStatement>()); // inactive: nothing to read
    // Marked before running, so that a second read of the same text, started while this one is
    // open, gets its own statement from prepared() instead of restarting this one.
    kept->lent = true;
    KeptQuery lease(kept);
    if (!bindAndRun(kept->query, params))
        kept->query.finish();
    return lease;
}

Database::KeptQuery &Database::KeptQuery::operator=(KeptQuery &&other) noexcept
{
    if (this != &other) {
        // The lease held so far goes back before the other is taken over. The move leaves other
        // empty, so its destructor returns nothing a second time.
        giveBack();
        m_statement = std::move(other.m_statement);
    }
    return *this;
}

Database::KeptQuery::~KeptQuery()
{
    giveBack();
}

void Database::KeptQuery::giveBack()
{
    if (!m_statement)
        return;
    // Resetting lets go of the read snapshot a statement stopped halfway still holds.
    m_statement->query.finish();
    // Freed only after finish(), since prepared() hands out a free statement to the next caller
    // with the same text.
    m_statement->lent = false;
    m_statement.reset();
}

QSqlQuery Database::query(const QString &statement, const QVariantList &params)
{
    return runQuery(statement, params, false);
}

QSqlQuery Database::forwardQuery(const QString &statement, const QVariantList &params)
{
    return runQuery(statement, params, true);
}

// Prepares a new query each time, outside the caches, so the result belongs to the caller and
// there is no lease to give back.
QSqlQuery Database::runQuery(const QString &statement, const QVariantList &params, bool forwardOnly)
{
    if (!reconnectIfLost())
        return QSqlQuery(connection());
    QSqlQuery query(connection());
    // The server's forward-only results hold the connection until read to the end, which would
    // stop the statements run while the rows are read; its results are read whole instead.
    query.setForwardOnly(forwardOnly && !isServer());
    if (!isOpen()) {
        m_error = {ErrorNumber::ObjectVariableNotSet, kNotOpenText};
        return query;
    }
    if (!query.prepare(translated(statement)))
        setError(query.lastError());
    else
        bindAndRun(query, params);
    return query;
}

QVariant Database::scalar(const QString &statement, const QVariantList &params)
{
    KeptQuery q = keptQuery(statement, params);
    // The value is taken out before the lease ends. No row and a failed statement both give an
    // invalid QVariant, which toInt() turns into 0, so hasTable() and hasIndex() answer false in
    // both cases.
    return q->next() ? q->value(0) : QVariant();
}

QString Database::translated(const QString &statement, sqldialect::Purpose purpose) const
{
    return sqldialect::translate(statement, purpose, m_engine);
}

bool Database::hasTable(const QString &table)
{
    // to_regclass() gives NULL for an unknown name instead of an error, so the count is simply 0.
    if (isServer())
        return scalar(QStringLiteral("SELECT count(*) FROM pg_class WHERE oid = to_regclass(?) AND relkind IN "
                                     "('r', 'v', 'p')"),
                      {serverTableName(table)})
                   .toInt() > 0;
    // NOCASE folds only the letters A to Z, so a Greek table name has to match in case.
    return scalar(QStringLiteral(
                      "SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE"),
                  {table})
               .toInt() > 0;
}

int Database::tableCount()
{
    return scalar(isServer() ? QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()")
                             : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"))
        .toInt();
}

bool Database::hasIndex(const QString &name)
{
    // The server folds an unquoted index name to lower case when the index is made, so the name
    // asked for is lowered too. SQLite keeps it as written and compares it exactly.
    if (isServer())
        return scalar(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema() AND "
                                     "indexname = lower(?)"),
                      {name})
                   .toInt() > 0;
    return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"), {name})
               .toInt() > 0;
}

QString Database::rowIdColumn(const QString &table)
{
    if (!isServer())
        return QStringLiteral("rowid");
    const QString key = table.toLower();
    // An empty name is remembered too, for tables with no primary key or one of several columns,
    // so these are not looked up again for each new INSERT.
    if (const auto found = m_rowIdColumns.constFind(key); found != m_rowIdColumns.constEnd())
        return *found;
    QSqlQuery q = query(QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = "
                                       "i.indrelid AND a.attnum = ANY(i.indkey) WHERE i.indrelid = to_regclass(?) "
                                       "AND i.indisprimary AND i.indnatts = 1"),
                        {serverTableName(table)});
    if (!q.isActive())
        return QString();
    const QString column = q.next() ? q.value(0).toString() : QString();
    m_rowIdColumns.insert(key, column);
    return column;
}

QStringList Database::fieldNames(const QString &table)
{
    QStringList names;
    KeptQuery q = isServer() ? keptQuery(QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = "
                                                        "to_regclass(?) AND attnum > 0 AND NOT attisdropped "
                                                        "ORDER BY attnum"),
                                         {serverTableName(table)})
                             : keptQuery(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table});
    while (q->next())
        names.append(q->value(0).toString());
    // Neither query fails for an unknown table; both return no rows, so the empty list is turned
    // into an error here. A database that is not open keeps the error it already has.
    if (names.isEmpty() && isOpen())
        m_error = {ErrorNumber::ItemNotFound, QStringLiteral("Ο πίνακας «%1» δεν υπάρχει.").arg(table)};
    return names;
}

bool Database::appendField(const QString &table, const QString &field, FieldType type)
{
    m_rowIdColumns.clear();
    return execute(
        QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quoted(table), quoted(field), fieldTypeName(type)));
}

// Holds for this connection only: the next open() starts again from journalSettingsFor(). SQLite
// refuses the change inside a transaction, so call this before starting one.
bool Database::syncEveryCommit()
{
    // The server's own settings decide how it syncs a commit.
    return isServer() || (isOpen() && run(QStringLiteral("PRAGMA synchronous=FULL")));
}

bool Database::syncCommitted()
{
    if (isServer())
        return true; // COMMIT returns once the server has the work as its settings keep it
    sqlite3 *handle = isOpen() ? handleOf(connection()) : nullptr;
    if (!handle) {
        m_error = {ErrorNumber::ObjectVariableNotSet, QStringLiteral("Η βάση δεδομένων δεν είναι ανοιχτή.")};
        return false;
    }
    // In WAL mode a commit is on the disk once the log is: sync the log itself. Without an open
    // log (the rollback journal of a shared drive) every commit was synced already.
    sqlite3_file *log = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log ||
        !log->pMethods)
        return true;
    // Syncing the log file directly puts all commits made so far on the disk in one go, without a
    // checkpoint or another transaction.
    const int rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
    if (rc != SQLITE_OK) {
        m_error = databaseError(rc & 0xff, QString::fromUtf8(sqlite3_errstr(rc)), m_path);
        return false;
    }
    return true;
}

// PASSIVE copies as much of the log as it can without waiting for readers or writers, so true does
// not mean that the whole log has been moved.
bool Database::checkpoint()
{
    return isServer() || (isOpen() && run(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"))); // a server has no log file
}

Transaction::Transaction(Database &db) : m_db(db)
{
    // The depth keeps nested names apart: orv_work_1 for the outermost, orv_work_2 inside it. On
    // SQLite the outermost SAVEPOINT starts a transaction by itself, and its RELEASE commits.
    m_savepoint = QStringLiteral("orv_work_%1").arg(m_db.m_transactionDepth + 1);
    // The server takes savepoints only inside a transaction: the outermost one is BEGIN.
    const bool begins = m_db.isServer() && m_db.m_transactionDepth == 0;
    // When this fails m_active stays false: commit() then returns false and the destructor does
    // nothing, so callers must look at the result of commit().
    m_active = m_db.reconnectIfLost() && m_db.isOpen() &&
               m_db.run(begins ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT ") + m_savepoint);
    if (m_active)
        ++m_db.m_transactionDepth;
}

Transaction::~Transaction()
{
    if (!m_active)
        return;
    // Rolling back to the savepoint and releasing it undoes exactly this transaction's work.
    if (m_db.isServer() && m_db.m_transactionDepth == 1) {
        if (m_db.isOpen())
            m_db.run(QStringLiteral("ROLLBACK"));
    } else {
        // ROLLBACK TO undoes the work but leaves the savepoint itself open, so RELEASE has to
        // follow.
        m_db.run(QStringLiteral("ROLLBACK TO ") + m_savepoint);
        m_db.run(QStringLiteral("RELEASE ") + m_savepoint);
    }
    // Otherwise a sync asked for inside the undone work would be carried over to the next
    // transaction.
    if (--m_db.m_transactionDepth == 0)
        m_db.m_syncAtOuterCommit = false;
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    const bool outermostOnServer = m_db.isServer() && m_db.m_transactionDepth == 1;
    if (!m_db.run(outermostOnServer ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + m_savepoint))
        return false; // still active: the destructor rolls it back
    m_active = false;
    // Only the outermost commit makes the work permanent, so a sync asked for at an inner level
    // waits: going from depth 2 to 1 syncs nothing, going from 1 to 0 does.
    if (--m_db.m_transactionDepth == 0 && m_db.m_syncAtOuterCommit) {
        m_db.m_syncAtOuterCommit = false;
        // m_active is already false, so a false result here means that the sync failed while the
        // commit stands; the destructor rolls nothing back.
        return m_db.syncCommitted();
    }
    return true;
}

bool Transaction::commitDurably()
{
    // Set before commit(), which reads it. In a nested transaction the request passes to the
    // outermost one, whose commit() then reports whether the sync worked.
    if (m_active)
        m_db.m_syncAtOuterCommit = true;
    return commit();
}

} // namespace orv
