/*
 * Runs a small messaging service's state on one SQLite connection: it checks passwords, charges
 * credit, records messages and returns results as record sets or plain structs. open must succeed
 * first, since it creates the tables, seeds a first account and loads or makes the signing key.
 * The public calls that use this state take m_mutex, then run short-lived Statement objects on
 * m_db. That mutex is recursive because public methods call one another while holding it, as
 * createAccount does with userRows. The private helpers take no lock and rely on their caller for
 * it.
 */
#include "gateway-sim/sim_store.h"

#include <sodium.h>
#include <sqlite3.h>

namespace orv::sim {

namespace {

// One prepared statement with positional binding; finalized when it goes out of scope.
class Statement final
{
public:
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Fills the next "?" and returns the statement, so the order of chained calls must match the
    // order of the placeholders in the SQL.
    Statement &bind(const QVariant &value)
    {
        // SQLite numbers its parameters from 1, so the index moves before it is used.
        ++m_index;
        // Only an empty QVariant becomes SQL NULL. In Qt 6 a QVariant holding a null QString is
        // not null itself, so it reaches the text branch and is stored as ''.
        if (value.isNull()) {
            sqlite3_bind_null(m_stmt, m_index);
        } else if (value.typeId() == QMetaType::Double) {
            sqlite3_bind_double(m_stmt, m_index, value.toDouble());
        } else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int ||
                   value.typeId() == QMetaType::Bool) {
            sqlite3_bind_int64(m_stmt, m_index, value.toLongLong());
        } else if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because `bytes` is
            // gone before the statement is stepped.
            sqlite3_bind_blob(m_stmt, m_index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray text = value.toString().toUtf8();
            sqlite3_bind_text(m_stmt, m_index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        return *this;
    }
    // True while there is a row to read, so it can drive a while loop; the end of the result and
    // an error both give false.
    bool step() { return sqlite3_step(m_stmt) == SQLITE_ROW; }
    bool run() { return sqlite3_step(m_stmt) == SQLITE_DONE; }

    // Picks the Qt type from how SQLite holds this cell, not from the declared column type.
    // Columns count from 0 here, unlike the parameters. Blobs and text are copied, as SQLite's own
    // buffer lasts only until the next step or the finalize.
    QVariant value(int column) const
    {
        switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_NULL: return QVariant();
        case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(m_stmt, column));
        case SQLITE_FLOAT: return sqlite3_column_double(m_stmt, column);
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, column)),
                              sqlite3_column_bytes(m_stmt, column));
        default: return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)));
        }
    }
    // NULL comes back as an empty string, so use value() where the two must be told apart.
    QString text(int column) const { return value(column).toString(); }

private:
    sqlite3_stmt *m_stmt = nullptr;
    int m_index = 0;
};

// Prices are in the same credits as accounts.amount. The first and second are only starting values
// that insertAccount copies into a new row; send reads the price from the row, so changing them
// leaves existing accounts as they are.
constexpr double kDefaultPrice = 0.045;
constexpr double kPriceQ = 0.05;
constexpr double kLookupPrice = 0.006;

// Keyed BLAKE2b over the UTF-8 password, with the salt as the key. The same password and salt give
// the same bytes again, which is how checkLogin compares without the clear password being stored.
QByteArray passwordHash(const QString &password, const QByteArray &salt)
{
    const QByteArray clear = password.toUtf8();
    QByteArray hash(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char *>(hash.data()), size_t(hash.size()),
                       reinterpret_cast<const unsigned char *>(clear.constData()), size_t(clear.size()),
                       reinterpret_cast<const unsigned char *>(salt.constData()), size_t(salt.size()));
    return hash;
}

// Chooses the accounts column that holds the price for a number, by its first five characters:
// "30694..." gives "vodafone", while any prefix not listed gives "cosmote". The result is one of
// four fixed literals, and send puts it into its SELECT as a column name, so it must stay a real
// column.
QString priceColumn(const QString &number)
{
    const QString start = number.left(5);
    if (start == QLatin1String("30693"))
        return QStringLiteral("tim");
    if (start == QLatin1String("30694"))
        return QStringLiteral("vodafone");
    if (start == QLatin1String("30699"))
        return QStringLiteral("q");
    return QStringLiteral("cosmote");
}

// The INSERT statements give no column list, so adding or moving a column here means changing
// insertAccount, send or addActivity too. IF NOT EXISTS leaves the tables of an existing state
// file untouched, so a changed column does not reach it. NOCASE lets "DEMO" find the account
// "demo".
const char *const kSchema = R"(
CREATE TABLE IF NOT EXISTS accounts (
    username TEXT PRIMARY KEY COLLATE NOCASE, salt BLOB, hash BLOB,
    name TEXT, address TEXT, city TEXT, phone TEXT, email TEXT COLLATE NOCASE, afm TEXT, doy TEXT, job TEXT,
    amount REAL, provider TEXT, cosmote REAL, tim REAL, vodafone REAL, q REAL, visible INTEGER,
    cosmote_gr INTEGER, tim_gr INTEGER, vodafone_gr INTEGER, q_gr INTEGER);
CREATE TABLE IF NOT EXISTS messages (
    id INTEGER PRIMARY KEY, username TEXT, sender TEXT, recipient TEXT, text TEXT, sent_at TEXT, deliver_at TEXT);
CREATE TABLE IF NOT EXISTS activity (username TEXT COLLATE NOCASE, at TEXT, action TEXT);
CREATE TABLE IF NOT EXISTS signing_key (public BLOB, secret BLOB);
)";

} // namespace

Store::~Store()
{
    // The statements are locals of the methods and are finalized by then, so none is left to keep
    // the connection open. A failed open can also leave a handle, and it is released here.
    if (m_db)
        sqlite3_close(m_db);
}

// Passes no result back; open calls sqlite3_exec itself for the schema, because it has to report
// that failure.
void Store::exec(const char *sql)
{
    sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

bool Store::open(const QString &path, QString *error)
{
    std::lock_guard lock(m_mutex);
    const QByteArray file = path.isEmpty() ? QByteArray(":memory:") : path.toUtf8();
    // SQLite normally hands out a handle even when opening fails, and sqlite3_errmsg needs it for
    // the error text.
    if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        *error = QStringLiteral("cannot open the state %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }
    exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    if (sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = QStringLiteral("the state %1 is not usable: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }
    {
        // Seeds only when there are no accounts, so reopening a state file keeps its accounts and
        // balances.
        Statement count(m_db, "SELECT count(*) FROM accounts");
        if (count.step() && count.value(0).toLongLong() == 0) {
            Account demo;
            demo.username = QStringLiteral("demo");
            demo.name = QStringLiteral("Κατάστημα Δοκιμών");
            demo.address = QStringLiteral("Οδός Δοκιμής 1");
            demo.city = QStringLiteral("Αθήνα");
            demo.phone = QStringLiteral("+306970000001");
            demo.email = QStringLiteral("demo@example.gr");
            // At 0.045 for an SMS, 50 credits pay for 1111 of them (49.995).
            demo.amount = 50;
            insertAccount(demo, QStringLiteral("demo"), QStringLiteral("Vellamo Sandbox"));
        }
    }
    // The key pair is made once and then read back, so a public key handed out earlier still
    // matches after a restart with the same file. An in-memory state gets a new pair on each open.
    Statement key(m_db, "SELECT public, secret FROM signing_key");
    if (key.step()) {
        m_publicKey = key.value(0).toByteArray().toStdString();
        m_secretKey = key.value(1).toByteArray().toStdString();
    } else {
        m_publicKey.assign(crypto_sign_PUBLICKEYBYTES, '\0');
        m_secretKey.assign(crypto_sign_SECRETKEYBYTES, '\0');
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(m_publicKey.data()),
                            reinterpret_cast<unsigned char *>(m_secretKey.data()));
        Statement insert(m_db, "INSERT INTO signing_key VALUES (?, ?)");
        insert.bind(QByteArray::fromStdString(m_publicKey)).bind(QByteArray::fromStdString(m_secretKey)).run();
    }
    return true;
}

// Stores a fresh random salt and the hash made with it, never the password. A duplicate username
// violates the primary key and adds no row without telling the caller, so createAccount and
// addAccount look the name up first under the same lock.
void Store::insertAccount(const Account &a, const QString &password, const QVariant &provider)
{
    QByteArray salt(16, '\0');
    randombytes_buf(salt.data(), size_t(salt.size()));
    // The bindings below follow the column order of kSchema: 3 for the login, 8 contact fields,
    // then amount, provider, four prices and visible. The literals 1,1,1,0 fill the four _gr
    // flags, so q_gr starts off.
    Statement insert(m_db, "INSERT INTO accounts VALUES (?,?,?, ?,?,?,?,?,?,?,?, ?,?,?,?,?,?,?, 1,1,1,0)");
    insert.bind(a.username).bind(salt).bind(passwordHash(password, salt));
    insert.bind(a.name).bind(a.address).bind(a.city).bind(a.phone).bind(a.email).bind(a.afm).bind(a.doy).bind(a.job);
    insert.bind(a.amount).bind(provider).bind(kDefaultPrice).bind(kDefaultPrice).bind(kDefaultPrice).bind(kPriceQ);
    insert.bind(1);
    insert.run();
}

// The caller must hold m_mutex. An unknown user fails like a wrong password, so callers cannot
// tell the two apart.
bool Store::checkLogin(const QString &user, const QString &password)
{
    Statement query(m_db, "SELECT salt, hash FROM accounts WHERE username = ?");
    query.bind(user);
    if (!query.step())
        return false;
    const QByteArray expected = query.value(1).toByteArray();
    const QByteArray actual = passwordHash(password, query.value(0).toByteArray());
    // sodium_memcmp reads the same length from both buffers, so the sizes are compared first. Its
    // running time does not depend on where the bytes differ.
    return expected.size() == actual.size() &&
           sodium_memcmp(expected.constData(), actual.constData(), size_t(actual.size())) == 0;
}

void Store::addActivity(const QString &user, const QString &action)
{
    Statement insert(m_db, "INSERT INTO activity VALUES (?, ?, ?)");
    insert.bind(user).bind(QDateTime::currentDateTime().toString(Qt::ISODate)).bind(action).run();
}

// Lower-cased, these names are columns of accounts, such as "Amount" for amount. setAccountField
// accepts nothing outside this list, which keeps username, salt and hash out of its reach.
QStringList Store::dataFields()
{
    return {QStringLiteral("Amount"),      QStringLiteral("provider"),   QStringLiteral("Cosmote"),
            QStringLiteral("Tim"),         QStringLiteral("Vodafone"),   QStringLiteral("q"),
            QStringLiteral("visible"),     QStringLiteral("cosmote_gr"), QStringLiteral("tim_gr"),
            QStringLiteral("vodafone_gr"), QStringLiteral("q_gr")};
}

// Builds the schema before checking the login, so a wrong password still returns the columns, just
// with no row.
Rows Store::accountRows(const QString &user, const QString &password, const QStringList &fields)
{
    std::lock_guard lock(m_mutex);
    Rows rows;
    QStringList columns;
    for (const QString &field : fields) {
        const QString f = field.toLower();
        // Prices such as "Tim" keep r8, while "Amount" becomes currency and "tim_gr" boolean. The
        // reply keeps the caller's spelling of the name; the query uses the lower-case one.
        QString type = QStringLiteral("r8");
        if (f == QLatin1String("amount"))
            type = QStringLiteral("currency");
        else if (f == QLatin1String("provider"))
            type = QStringLiteral("string");
        else if (f == QLatin1String("visible"))
            type = QStringLiteral("i4");
        else if (f.endsWith(QLatin1String("_gr")))
            type = QStringLiteral("boolean");
        rows.columns.append({field, type});
        columns.append(f);
    }
    if (!checkLogin(user, password))
        return rows;
    const QByteArray sql = "SELECT " + columns.join(QLatin1Char(',')).toLatin1() + " FROM accounts WHERE username = ?";
    Statement query(m_db, sql.constData());
    query.bind(user);
    if (query.step()) {
        QList<QVariant> row;
        for (int i = 0; i < columns.size(); ++i)
            row.append(query.value(i));
        rows.rows.append(row);
    }
    return rows;
}

// Needs no password. It returns the name as stored, so asking for "DEMO" yields "demo", and an
// empty result means the name is free.
Rows Store::userRows(const QString &user)
{
    std::lock_guard lock(m_mutex);
    Rows rows;
    rows.columns = {{QStringLiteral("username"), QStringLiteral("string")}};
    Statement query(m_db, "SELECT username FROM accounts WHERE username = ?");
    query.bind(user);
    if (query.step())
        rows.rows.append({query.value(0)});
    return rows;
}

Rows Store::contactRows(const QString &phone, const QString &email)
{
    std::lock_guard lock(m_mutex);
    Rows rows;
    rows.columns = {{QStringLiteral("username"), QStringLiteral("string")}};
    // Accounts without a phone or email hold '', so the <> '' tests stop a blank search value from
    // matching them. The email matches in either letter case; the phone must match exactly,
    // including a leading "+".
    Statement query(m_db,
                    "SELECT username FROM accounts WHERE (phone = ? AND phone <> '') OR (email = ? AND email <> '')");
    query.bind(phone.trimmed()).bind(email.trimmed());
    if (query.step())
        rows.rows.append({query.value(0)});
    return rows;
}

Rows Store::activityRows(const QString &user)
{
    std::lock_guard lock(m_mutex);
    Rows rows;
    rows.columns = {{QStringLiteral("When"), QStringLiteral("dateTime")},
                    {QStringLiteral("Action"), QStringLiteral("string")}};
    // Sorted by rowid because the stored time has whole seconds only, so entries from the same
    // second still come newest first.
    Statement query(m_db, "SELECT at, action FROM activity WHERE username = ? ORDER BY rowid DESC LIMIT 20");
    query.bind(user);
    while (query.step())
        rows.rows.append({query.value(0), query.value(1)});
    return rows;
}

// The checks run in a fixed order (login, number, text, credit) and the first that fails sets the
// error, with nothing charged or stored.
Store::SendResult Store::send(const QString &user, const QString &password, const QString &from, const QString &to,
                              const QString &text, const QDateTime &deliverAt)
{
    std::lock_guard lock(m_mutex);
    SendResult result;
    if (!checkLogin(user, password)) {
        result.error = QStringLiteral("Invalid username or password");
        return result;
    }
    if (to.size() < 10) {
        result.error = QStringLiteral("Invalid number");
        return result;
    }
    if (text.isEmpty()) {
        result.error = QStringLiteral("Empty message");
        return result;
    }
    const QString column = priceColumn(to);
    Statement account(
        m_db, QByteArray("SELECT amount, " + column.toLatin1() + " FROM accounts WHERE username = ?").constData());
    account.bind(user);
    account.step();
    const double amount = account.value(0).toDouble();
    const int sms = smsCount(text);
    // 200 plain characters count as 2 SMS, so at 0.045 the price is 0.09.
    const double price = account.value(1).toDouble() * sms;
    // The small margin keeps floating-point error from refusing a message that costs exactly what
    // is left.
    if (amount + 1e-9 < price) {
        result.error = QStringLiteral("Not enough credits");
        return result;
    }
    // The charge and the message row share one transaction, so a stop between them leaves neither
    // in the file.
    exec("BEGIN");
    // Rounding to 4 decimals keeps binary fractions from piling up in the balance over many
    // charges.
    Statement charge(m_db, "UPDATE accounts SET amount = round(amount - ?, 4) WHERE username = ?");
    charge.bind(price).bind(user).run();
    // The first message gets 5000001. The loop below then steps past unwanted ids: after 5001700
    // comes 5001702, and after 5017009 comes 5017020.
    Statement last(m_db, "SELECT coalesce(max(id), 5000000) FROM messages");
    last.step();
    qint64 id = last.value(0).toLongLong() + 1;
    // Ids never hold "1701", a token of another reply form.
    while (QString::number(id).contains(QLatin1String("1701")))
        ++id;
    Statement insert(m_db, "INSERT INTO messages VALUES (?, ?, ?, ?, ?, ?, ?)");
    insert.bind(id).bind(user).bind(from).bind(to).bind(text);
    insert.bind(QDateTime::currentDateTime().toString(Qt::ISODateWithMs)).bind(deliverAt.toString(Qt::ISODateWithMs));
    insert.run();
    exec("COMMIT");
    result.id = id;
    // Worked out from the balance read before the charge; the lock is held throughout, so no other
    // call on this Store changes it in between.
    result.balance = amount - price;
    result.sms = sms;
    return result;
}

// Integer division sets the steps: weight 159 gives 1 and weight 160 gives 2, so 80 "€" already
// count as 2. It counts UTF-16 units, so a character outside the basic plane, such as an emoji,
// adds 2.
int Store::smsCount(const QString &text)
{
    int weighted = 0;
    for (const QChar ch : text)
        weighted += QStringView(u"\r€~&[]\\{}").contains(ch) ? 2 : 1;
    return 1 + weighted / 160;
}

// An empty result means a wrong login, which keeps it apart from a true balance of 0.
std::optional<double> Store::checkedBalance(const QString &user, const QString &password)
{
    std::lock_guard lock(m_mutex);
    if (!checkLogin(user, password))
        return std::nullopt;
    return balance(user);
}

// Looks in the messages of all accounts and asks for no login. sentAt is not read here and stays
// invalid.
std::optional<Store::Message> Store::message(qint64 id)
{
    std::lock_guard lock(m_mutex);
    Statement query(m_db, "SELECT id, recipient, sender, text, deliver_at FROM messages WHERE id = ?");
    query.bind(id);
    if (!query.step())
        return std::nullopt;
    return Message{query.value(0).toLongLong(), query.text(1), query.text(2), query.text(3),
                   QDateTime::fromString(query.text(4), Qt::ISODateWithMs)};
}

// Checks and charges under one lock, so two lookups at once cannot both spend the last credit. A
// trial credit of 0.225 covers 37 lookups at 0.006; the 0.003 left is then refused.
bool Store::chargeLookup(const QString &user, const QString &password)
{
    std::lock_guard lock(m_mutex);
    if (!checkLogin(user, password) || balance(user) + 1e-9 < kLookupPrice)
        return false;
    Statement charge(m_db, "UPDATE accounts SET amount = round(amount - ?, 4) WHERE username = ?");
    charge.bind(kLookupPrice).bind(user).run();
    return true;
}

// Ignores the amount in `account` and sets the trial credit itself. The password it returns can't
// be read back later, as only its hash is kept.
std::optional<QString> Store::createAccount(const Account &account)
{
    std::lock_guard lock(m_mutex);
    if (account.username.isEmpty() || !userRows(account.username).rows.isEmpty())
        return std::nullopt;
    // randombytes_uniform gives 0 to 899999, so the password runs from 100000 to 999999 and has
    // six digits without a leading zero.
    const QString password = QStringLiteral("%1").arg(randombytes_uniform(900000) + 100000);
    Account fresh = account;
    // This comes to 0.225, which pays for five SMS at the default price but only four at 0.05.
    fresh.amount = 5 * kDefaultPrice; // five trial messages
    // The empty QVariant stores provider as NULL, not as an empty string.
    insertAccount(fresh, password, QVariant());
    addActivity(account.username, QStringLiteral("Εγγραφή"));
    return password;
}

// Unlike createAccount, it takes the password and credit from the caller, sets a provider and
// writes no activity entry.
bool Store::addAccount(const QString &user, const QString &password, double amount)
{
    std::lock_guard lock(m_mutex);
    if (user.isEmpty() || !userRows(user).rows.isEmpty())
        return false;
    Account account;
    account.username = user;
    account.amount = amount;
    insertAccount(account, password, QStringLiteral("Vellamo Sandbox"));
    return true;
}

// Gives the newest 50. An empty list means the account has no messages, while no value means the
// login failed.
std::optional<QList<Store::Message>> Store::messagesOf(const QString &user, const QString &password)
{
    std::lock_guard lock(m_mutex);
    if (!checkLogin(user, password))
        return std::nullopt;
    QList<Message> list;
    Statement query(m_db, "SELECT id, recipient, sender, text, deliver_at FROM messages WHERE username = ? "
                          "ORDER BY id DESC LIMIT 50");
    query.bind(user);
    while (query.step())
        list.append({query.value(0).toLongLong(), query.text(1), query.text(2), query.text(3),
                     QDateTime::fromString(query.text(4), Qt::ISODateWithMs)});
    return list;
}

std::optional<Store::Account> Store::profile(const QString &user, const QString &password)
{
    std::lock_guard lock(m_mutex);
    if (!checkLogin(user, password))
        return std::nullopt;
    // The columns must keep the order of Account's fields, because the struct is filled by
    // position below.
    Statement query(m_db, "SELECT username, name, address, city, phone, email, afm, doy, job, amount "
                          "FROM accounts WHERE username = ?");
    query.bind(user);
    // The result needs no test: checkLogin has just found this row and the lock is still held.
    query.step();
    return Account{query.text(0), query.text(1), query.text(2), query.text(3), query.text(4),
                   query.text(5), query.text(6), query.text(7), query.text(8), query.value(9).toDouble()};
}

// Needs a successful open, as the secret key is empty before it. With `bad`, the signature has the
// normal length and form but does not verify against `data`, because a suffix was signed along
// with it.
std::string Store::installerSignature(const std::string &data, bool bad)
{
    std::lock_guard lock(m_mutex);
    const std::string signedData = bad ? data + "tampered" : data;
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(signedData.data()), signedData.size(),
                         reinterpret_cast<const unsigned char *>(m_secretKey.data()));
    return signature;
}

// Lower-case hex, two digits a byte, so the 32-byte key gives 64 characters; empty before open.
QString Store::publicKeyHex()
{
    std::lock_guard lock(m_mutex);
    return QString::fromLatin1(QByteArray::fromStdString(m_publicKey).toHex());
}

// Returns 0 for an unknown user too, so callers that must tell the difference check the login
// first.
double Store::balance(const QString &user)
{
    std::lock_guard lock(m_mutex);
    Statement query(m_db, "SELECT amount FROM accounts WHERE username = ?");
    query.bind(user);
    return query.step() ? query.value(0).toDouble() : 0;
}

// Overwrites the credit without rounding or a range check; an unknown user changes nothing.
void Store::setBalance(const QString &user, double amount)
{
    std::lock_guard lock(m_mutex);
    Statement update(m_db, "UPDATE accounts SET amount = ? WHERE username = ?");
    update.bind(amount).bind(user).run();
}

void Store::setAccountField(const QString &user, const QString &field, const QString &value)
{
    std::lock_guard lock(m_mutex);
    // Only known column names reach the statement.
    const QStringList allowed = dataFields();
    if (!allowed.contains(field, Qt::CaseInsensitive))
        return;
    const QByteArray sql = "UPDATE accounts SET " + field.toLower().toLatin1() + " = ? WHERE username = ?";
    Statement update(m_db, sql.constData());
    // A null QString clears the field to NULL, while "" is stored as empty text. The value is
    // bound as text, and the column's affinity turns "0.05" into a number for a price column.
    update.bind(value.isNull() ? QVariant() : QVariant(value)).bind(user).run();
}

int Store::messageCount()
{
    std::lock_guard lock(m_mutex);
    Statement query(m_db, "SELECT count(*) FROM messages");
    query.step();
    return int(query.value(0).toLongLong());
}

// Unlike message and messagesOf, this also fills sentAt. Sorting by id gives sending order because
// send always picks an id above the highest one.
QList<Store::Message> Store::allMessages()
{
    std::lock_guard lock(m_mutex);
    QList<Message> list;
    Statement query(m_db, "SELECT id, recipient, sender, text, deliver_at, sent_at FROM messages ORDER BY id");
    while (query.step())
        list.append({query.value(0).toLongLong(), query.text(1), query.text(2), query.text(3),
                     QDateTime::fromString(query.text(4), Qt::ISODateWithMs),
                     QDateTime::fromString(query.text(5), Qt::ISODateWithMs)});
    return list;
}

int Store::repeatedMessageCount()
{
    std::lock_guard lock(m_mutex);
    // Total minus distinct pairs: five messages of which three are identical give 5 - 3 = 2. The
    // char(1) between the parts keeps "30" with "1x" from looking the same as "301" with "x". The
    // sender's account plays no part.
    Statement query(m_db, "SELECT count(*) - count(DISTINCT recipient || char(1) || text) FROM messages");
    query.step();
    return int(query.value(0).toLongLong());
}

QStringList Store::messageRecipients()
{
    std::lock_guard lock(m_mutex);
    Statement query(m_db, "SELECT recipient FROM messages ORDER BY id");
    QStringList recipients;
    while (query.step())
        recipients.append(query.value(0).toString());
    return recipients;
}

} // namespace orv::sim
