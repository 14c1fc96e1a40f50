#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace orv::sim {

// The reply forms the send script can answer a successful send with.
enum class ReplyForm {
    Id,        // "ID=" and the id (the default)
    Ok,        // "OK <id> Credits <balance>"; "OK: ..." for a scheduled message
    MessageId, // "Sent MessageID=<12-character id>"
    Success,   // "SUCCESS MsgId: <11-character id>"
    Id32,      // "ID: <32-character id>"
    Lg,        // "LG: <13-character id>"
    Code1701,  // "1701:<13-character id>"
    Sw,        // "SW:<id> queued"
    Dlvr,      // "Dlvr <id>-ok<html>...</html>"
    Status2xx, // "200 accepted"
    Plain,     // "Ok"
    Empty,     // an empty body
    Html,      // an HTML page without any token
};

// Reply form by its command-line name ("id", "ok", "messageid", ...); false for an unknown name.
bool replyFormFromName(const QString &name, ReplyForm *form);
QStringList replyFormNames();

struct Options
{
    QString address = QStringLiteral("127.0.0.1");
    int port = 0;        // 0: any free port
    QString statePath;   // SQLite file; empty: in memory
    int latencyMs = 0;   // delay before every answer
    double failRate = 0; // share of script requests answered with an HTTP 500 page
    bool hang = false;   // accept every request and never answer
    ReplyForm replyForm = ReplyForm::Id;
    QString publishedVersion;                 // curversion.txt; empty: the program's own version number
    bool badSignature = false;                // publish a signature that does not match the installer
    QString installerPath;                    // file published as the installer; empty: a harmless script
    int deliverySeconds = 10;                 // time from sending to the final delivery status
    QStringList unknownNumbers;               // numbers (digits) the lookup reports as "Unknown Subscriber"
    QStringList portedNumbers;                // numbers the lookup reports as ported
    std::function<void(const QString &)> log; // one line per request and console messages; null: stderr
    // Called on the server's thread with the recipient of each message stored, before its answer
    // goes out (fault tests cut the power there, while the program waits for the answer).
    std::function<void(const QString &recipient)> messageStored;
};

// A message as the gateway's own records keep it: a scheduled one is held until `deliverAt`.
struct HeldMessage
{
    QString recipient; // digits, as posted
    QString sender;
    QString text;
    QDateTime postedAt;
    QDateTime deliverAt;
};

// The sandbox gateway: every script and page the program calls, with accounts, balances, prices,
// operator flags, messages and their statuses, lookups, sign-up, the published version and a signed
// installer. Runs its HTTP server on threads of its own; seeds the account demo/demo with 50 €.
class GatewaySim final
{
public:
    explicit GatewaySim(Options options = {});
    ~GatewaySim();
    GatewaySim(const GatewaySim &) = delete;
    GatewaySim &operator=(const GatewaySim &) = delete;

    // Opens the state and starts listening; false (with errorString()) when either fails.
    bool start();
    // Stops listening and releases hanging requests. Also done by the destructor.
    void stop();
    QString errorString() const;

    int port() const;
    // "127.0.0.1:port", the form the program's host settings take.
    QString host() const;

    // Changes of behaviour while running (tests).
    void setReplyForm(ReplyForm form);
    void setLatencyMs(int ms);
    void setFailRate(double rate);
    void setHang(bool hang);
    void setPublishedVersion(const QString &version);
    void setBadSignature(bool bad);
    // The bytes published as the installer (signed as they are); empty: the harmless script again.
    void setInstaller(const QByteArray &bytes);

    // Account inspection and set-up (tests).
    // Adds an account with the demo account's prices and flags; false when the name is taken.
    bool addAccount(const QString &user, const QString &password, double amount);
    double balance(const QString &user) const;
    void setBalance(const QString &user, double amount);
    // Sets an account field of data.asp ("provider", "visible", "tim_gr", ...); a null QString
    // stores NULL.
    void setAccountField(const QString &user, const QString &field, const QString &value);
    int messageCount() const;
    // Messages that repeat an earlier one (the same text to the same number): posted twice.
    int repeatedMessageCount() const;
    // Every message taken, oldest first, with the moment it is delivered at.
    QList<HeldMessage> messages() const;
    // The recipient (digits) of every message stored, in order.
    QStringList messageRecipients() const;
    // The hex public key that signs the installer.
    QString publicKeyHex() const;

    // The program's version as the published whole number ("1.0.0" gives 100).
    static QString programVersionNumber();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace orv::sim
