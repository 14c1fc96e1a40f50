#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

namespace orv::sim {

// A field of a record-set reply: its name and its XML data type ("string", "boolean", "i4",
// "r8", "currency", "dateTime").
struct Column
{
    QString name;
    QString type;
};

// A record-set reply: the schema and the rows (a null QVariant leaves the attribute out).
struct Rows
{
    QList<Column> columns;
    QList<QList<QVariant>> rows;
};

// The sandbox's state in SQLite: accounts, messages, activity and the installer's signing key.
// Every call is safe from any thread.
class Store final
{
public:
    struct Account
    {
        QString username, name, address, city, phone, email, afm, doy, job;
        double amount = 0;
    };
    struct Message
    {
        qint64 id = 0;
        QString recipient;
        QString sender;
        QString text;
        QDateTime deliverAt;
        QDateTime sentAt;
    };
    struct SendResult
    {
        qint64 id = 0;
        double balance = 0;
        int sms = 0;    // the SMS the message was charged as
        QString error; // empty when sent
    };

    // The SMS a message is charged as: 1 + its weighted length / 160, the count the program's
    // counter shows. CR, "€", "&" (which arrives as "~"), "[", "]", "\", "{" and "}" weigh 2.
    static int smsCount(const QString &text);

    Store() = default;
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Opens (and on first use creates and seeds) the state; "" keeps it in memory.
    bool open(const QString &path, QString *error);

    static QStringList dataFields();
    Rows accountRows(const QString &user, const QString &password, const QStringList &fields);
    Rows userRows(const QString &user);
    Rows contactRows(const QString &phone, const QString &email);
    Rows activityRows(const QString &user);

    // Charges the operator's price once per SMS of the text.
    SendResult send(const QString &user, const QString &password, const QString &from, const QString &to,
                    const QString &text, const QDateTime &deliverAt);
    std::optional<double> checkedBalance(const QString &user, const QString &password);
    std::optional<Message> message(qint64 id);
    // Charges one number lookup; false when the login is wrong or the credit too low.
    bool chargeLookup(const QString &user, const QString &password);
    // The new account's password, or nothing when the name is blank or taken.
    std::optional<QString> createAccount(const Account &account);
    bool addAccount(const QString &user, const QString &password, double amount);
    std::optional<QList<Message>> messagesOf(const QString &user, const QString &password);
    std::optional<Account> profile(const QString &user, const QString &password);

    // Detached Ed25519 signature of `data` (64 bytes); with `bad`, the signature of other data.
    std::string installerSignature(const std::string &data, bool bad);
    QString publicKeyHex();

    double balance(const QString &user);
    void setBalance(const QString &user, double amount);
    void setAccountField(const QString &user, const QString &field, const QString &value);
    int messageCount();
    // Every message of every account, oldest first.
    QList<Message> allMessages();
    // Messages that repeat an earlier one: the same text to the same number.
    int repeatedMessageCount();
    // The recipient of every message, in the order they came.
    QStringList messageRecipients();

private:
    bool checkLogin(const QString &user, const QString &password);
    void exec(const char *sql);
    void addActivity(const QString &user, const QString &action);
    void insertAccount(const Account &account, const QString &password, const QVariant &provider);

    std::recursive_mutex m_mutex;
    sqlite3 *m_db = nullptr;
    std::string m_publicKey;
    std::string m_secretKey;
};

} // namespace orv::sim
