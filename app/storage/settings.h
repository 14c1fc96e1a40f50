#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace orv {

// Names of the settings. Everything lives in section "StartUp" of the application "Orvanta";
// names are compared without regard to case, so "startup"/"password" is the same value.
namespace keys {
inline const QString AppName = QStringLiteral("Orvanta");
inline const QString StartUp = QStringLiteral("StartUp");
inline const QString HalberdServer = QStringLiteral("HalberdServer");
inline const QString Username = QStringLiteral("Username");
inline const QString Password = QStringLiteral("Password");
inline const QString FirstTime = QStringLiteral("FirstTime");
inline const QString Skin = QStringLiteral("Skin");
inline const QString Database = QStringLiteral("Database");
inline const QString SelItem = QStringLiteral("SelItem");
inline const QString Originator = QStringLiteral("Originator");
inline const QString MessageText = QStringLiteral("MessageText");
inline const QString QuickNumber = QStringLiteral("QuickNumber");
inline const QString SendPreview = QStringLiteral("SendPreview"); // "0": no preview before a send
inline const QString Update64 = QStringLiteral("Update64");
inline const QString Update68 = QStringLiteral("Update68");
// A short text appended to every message of the send window while MessageFooterOn is "True".
inline const QString MessageFooter = QStringLiteral("MessageFooter");
inline const QString MessageFooterOn = QStringLiteral("MessageFooterOn");
// Seconds before an HTTP request is given up (default 60).
inline const QString HttpTimeout = QStringLiteral("HttpTimeout");
// Requests a send run keeps in flight at once, each on its own connection (1 to 8, default 1).
inline const QString ParallelRequests = QStringLiteral("ParallelRequests");
// The vendor's web site (account checks, profile and purchase pages, installer); default kDefaultWebHost.
inline const QString WebHost = QStringLiteral("WebHost");
// The vendor's site for sending without the program; default kDefaultWebSendingSite.
inline const QString WebSendingSite = QStringLiteral("WebSendingSite");
// Ed25519 public key (hex or base64) that signs the published installer; default kDefaultUpdatePublicKey.
inline const QString UpdatePublicKey = QStringLiteral("UpdatePublicKey");
} // namespace keys

// The vendor's gateway host, used when HalberdServer is empty.
inline const QString kDefaultGatewayHost = QStringLiteral("gateway.vellamo-sms.gr");
inline const QString kDefaultWebHost = QStringLiteral("www.vellamo-sms.gr");
inline const QString kDefaultWebSendingSite = QStringLiteral("http://web.vellamo-sms.gr");
inline const QString kDefaultUpdatePublicKey =
    QStringLiteral("79ed1b8f3d2a283d0701dcb5679741560f1363142c2f0e450c42d139dc3ab768");
// The setting, or the built-in default when it is empty.
QString settingOr(const QString &key, const QString &builtIn);

// Value of `key` in `section` of the application "Orvanta"; "" when absent. Never fails.
QString GetSetting(const QString &section, const QString &key);
// Stores the value (the account password in protected form). False when the store
// could not be written; callers may ignore it.
bool SaveSetting(const QString &section, const QString &key, const QString &value);

// The numeric reading of a setting: the leading decimal number of the text, else 0.
int settingNumber(const QString &text);

// The same store for any application name (SmartRegistry).
namespace settings {
QString value(const QString &app, const QString &section, const QString &key);
bool setValue(const QString &app, const QString &section, const QString &key, const QString &value);
// The settings file of an application, e.g. <config>/orvanta.conf.
QString filePath(const QString &app = keys::AppName);
// Checks that the program's settings file can be read. A file that is not a settings file is
// moved aside (never overwritten) and the returned Greek text tells the user where; "" when all is well.
// Temporary files of saves that a power cut or a crash cut short are removed.
QString checkReadable();
} // namespace settings

// Protection of the account password: encrypted with the user's own key and kept with a
// marker in front. Exposed for tests; GetSetting/SaveSetting apply it themselves.
namespace password {
// Told once when the stored password can no longer be read (its key file was damaged or
// replaced): a fresh key protects the next save.
inline const QString kRetypeNotice =
    QStringLiteral("Ο αποθηκευμένος κωδικός πρόσβασης δεν μπορεί πλέον να διαβαστεί, γιατί το κλειδί που τον "
                   "προστατεύει χάθηκε ή καταστράφηκε. Πληκτρολογήστε ξανά τον κωδικό σας στη σύνδεση.");
// Where that notice goes (the program shows it in a message box); it may be called from any
// thread. A notice due before a handler is set goes to the first one set.
void setNoticeHandler(std::function<void(const QString &)> handler);
// Empty when there is no key and none can be made: SaveSetting then stores nothing and fails.
QString protect(const QString &clear);
// Clear text of a stored value: unmarked values (left in clear by an earlier installation)
// come back unchanged; a marked value that cannot be decrypted reads as "".
QString reveal(const QString &stored);
bool isProtected(const QString &stored);
} // namespace password

// A small wrapper object over the settings store, bound to one application and section.
class SmartRegistry : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString AppName READ appName WRITE setAppName)
    Q_PROPERTY(QString Section READ section WRITE setSection)
    Q_PROPERTY(QString Key READ key WRITE setKey)
    Q_PROPERTY(QString Default READ defaultValue WRITE setDefaultValue)
    Q_PROPERTY(QString Setting READ setting WRITE setSetting)

public:
    explicit SmartRegistry(QObject *parent = nullptr);

    QString appName() const { return m_appName; }
    void setAppName(const QString &name) { m_appName = name; }
    QString section() const { return m_section; }
    void setSection(const QString &section) { m_section = section; }
    QString key() const { return m_key; }
    void setKey(const QString &key) { m_key = key; }
    QString defaultValue() const { return m_default; }
    void setDefaultValue(const QString &value) { m_default = value; }

    // The value of Key, or Default when absent; "" unless AppName, Section and Key are set.
    QString setting() const;
    void setSetting(const QString &value);

    Q_INVOKABLE QString NamedSetting(const QString &key) const;
    Q_INVOKABLE void setNamedSetting(const QString &key, const QString &value);

private:
    QString m_appName;
    QString m_section;
    QString m_key;
    QString m_default;
};

} // namespace orv
