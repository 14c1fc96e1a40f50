#include "app/storage/settings.h"

#include "app/storage/durable_file.h"
#include "app/storage/ini_text.h"
#include "common/folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>

#include <sodium.h>

#include <functional>
#include <mutex>

namespace orv {

namespace {

// The settings file as it is now: empty when there is none, nothing when it cannot be read as
// one. Read afresh each time: another instance of the program may have saved since.
std::optional<ini::Document> readSettingsFile(const QString &path, QByteArray *bytes = nullptr)
{
    QFile file(path);
    if (!file.exists())
        return ini::Document();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray contents = file.readAll();
    if (bytes)
        *bytes = contents;
    return ini::parse(contents);
}

// A free name beside `path` for a damaged file that is set aside.
QString asideName(const QString &path)
{
    const QString base =
        path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

// True when the bytes can be a settings file this program wrote: UTF-8 text without control
// characters, in the INI form.
bool looksLikeSettingsText(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return ini::parse(bytes).has_value();
}

bool isPasswordKey(const QString &app, const QString &section, const QString &key)
{
    // The account's password, and the database server's (section "Server").
    return app.compare(keys::AppName, Qt::CaseInsensitive) == 0 &&
           (section.compare(keys::StartUp, Qt::CaseInsensitive) == 0 ||
            section.compare(QLatin1String("Server"), Qt::CaseInsensitive) == 0) &&
           key.compare(keys::Password, Qt::CaseInsensitive) == 0;
}

} // namespace

namespace settings {

QString filePath(const QString &app)
{
    return folders::configDir() + QLatin1Char('/') + app.toLower() + QStringLiteral(".conf");
}

QString value(const QString &app, const QString &section, const QString &key)
{
    const std::optional<ini::Document> document = readSettingsFile(filePath(app));
    const QString stored = document ? ini::find(*document, section, key).value_or(QString()) : QString();
    return isPasswordKey(app, section, key) ? password::reveal(stored) : stored;
}

bool setValue(const QString &app, const QString &section, const QString &key, const QString &value)
{
    const QString path = filePath(app);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Another instance of the program saving at the same moment would lose one of the two changes.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.lock())
        return false;
    std::optional<ini::Document> document = readSettingsFile(path);
    if (!document)
        return false; // never overwrite a file we could not read
    QString stored = value;
    if (isPasswordKey(app, section, key)) {
        stored = password::protect(value);
        if (stored.isEmpty() && !value.isEmpty())
            return false; // no key to protect it with: the old value stays, the caller hears of it
    }
    ini::set(*document, section, key, stored);
    // A temporary file, synced and renamed over the old one: a power cut leaves the old settings or
    // the new ones, never a file cut short.
    return durablefile::replace(path, ini::write(*document));
}

QString checkReadable()
{
    durablefile::removeLeftovers(filePath());
    durablefile::removeLeftovers(folders::configDir() + QStringLiteral("/key"));
    const QString path = filePath();
    if (!QFile::exists(path))
        return {};
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    if (looksLikeSettingsText(bytes))
        return {};
    const QString aside = asideName(path);
    if (!QFile::rename(path, aside)) {
        return QStringLiteral("Το αρχείο ρυθμίσεων \"%1\" είναι κατεστραμμένο και δεν μπορεί να μετακινηθεί. "
                              "Οι ρυθμίσεις δεν θα αποθηκευτούν.")
            .arg(QDir::toNativeSeparators(path));
    }
    return QStringLiteral("Το αρχείο ρυθμίσεων ήταν κατεστραμμένο. Φυλάχτηκε ως \"%1\" και το πρόγραμμα "
                          "ξεκινά με τις αρχικές ρυθμίσεις.")
        .arg(QDir::toNativeSeparators(aside));
}

} // namespace settings

QString GetSetting(const QString &section, const QString &key)
{
    return settings::value(keys::AppName, section, key);
}

bool SaveSetting(const QString &section, const QString &key, const QString &value)
{
    return settings::setValue(keys::AppName, section, key, value);
}

QString settingOr(const QString &key, const QString &builtIn)
{
    const QString stored = GetSetting(keys::StartUp, key);
    return stored.isEmpty() ? builtIn : stored;
}

int settingNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    qint64 number = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        number = number * 10 + (text[i].unicode() - '0');
        if (number > std::numeric_limits<int>::max())
            return 0;
    }
    return int(negative ? -number : number);
}

namespace password {

namespace {

// The marker holds a character that Windows-1253 cannot carry, so no password that the
// gateway accepts can begin with it.
const QString kMarker = QStringLiteral("\u26BF1:");

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString keyFilePath()
{
    return folders::configDir() + QStringLiteral("/key");
}

// The key file is read from the window's thread and from the send run's.
std::mutex g_keyMutex;
std::function<void(const QString &)> g_noticeHandler;
bool g_noticeDue = false;
bool g_noticeGiven = false;

// Tells the user, once, that the stored password must be typed again.
void noticeUnreadablePassword()
{
    if (g_noticeGiven)
        return;
    g_noticeDue = true;
    if (!g_noticeHandler)
        return;
    g_noticeGiven = true;
    g_noticeHandler(kRetypeNotice);
}

// A key file that is not a valid key (short, long, unreadable, not a file) is renamed, never
// overwritten, so that a fresh key can be made; what it protected can no longer be read.
bool setKeyFileAside(const QString &path)
{
    if (!QFile::rename(path, asideName(path)))
        return false;
    noticeUnreadablePassword();
    return true;
}

// The user's own key, made on first use (and after a damaged one was set aside) in a file only
// that user can read. Empty when there is none and `create` is false, or none can be made.
QByteArray userKey(bool create)
{
    const QString path = keyFilePath();
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        QFile file(path);
        if (info.isFile() && file.open(QIODevice::ReadOnly)) {
            const QByteArray key = file.read(crypto_secretbox_KEYBYTES + 1);
            if (key.size() == crypto_secretbox_KEYBYTES) {
                // A key others can read protects nothing: keep it to its owner.
                constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
                if ((file.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0)
                    file.setPermissions(kOwnerOnly);
                return key;
            }
            file.close();
        }
        if (!setKeyFileAside(path) || !create)
            return {};
    } else if (!create) {
        return {};
    }
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    // On the disk before the settings that a password protected with it goes into: a power cut
    // must not keep the password and lose its key. Made whole or not at all, never over another.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!durablefile::create(path, key, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return {};
    return key;
}

} // namespace

bool isProtected(const QString &stored)
{
    return stored.startsWith(kMarker);
}

void setNoticeHandler(std::function<void(const QString &)> handler)
{
    std::lock_guard lock(g_keyMutex);
    g_noticeHandler = std::move(handler);
    g_noticeGiven = false;
    if (g_noticeDue && g_noticeHandler) {
        g_noticeDue = false;
        noticeUnreadablePassword();
    }
}

QString protect(const QString &clear)
{
    if (clear.isEmpty() || !sodiumReady())
        return {};
    std::lock_guard lock(g_keyMutex);
    const QByteArray key = userKey(true);
    if (key.isEmpty())
        return {}; // better no password stored than one stored in clear
    const QByteArray message = clear.toUtf8();
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key.constData()));
    // Stored again: a later loss of the key is worth telling again.
    g_noticeDue = g_noticeGiven = false;
    return kMarker + QString::fromLatin1(box.toBase64());
}

QString reveal(const QString &stored)
{
    if (!isProtected(stored))
        return stored;
    const QByteArray box = QByteArray::fromBase64(stored.mid(kMarker.size()).toLatin1());
    if (!sodiumReady())
        return {};
    std::lock_guard lock(g_keyMutex);
    const QByteArray key = box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
                               ? QByteArray()
                               : userKey(false);
    if (key.isEmpty()) {
        noticeUnreadablePassword(); // damaged value, or its key is gone
        return {};
    }
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const qsizetype cipherSize = box.size() - qsizetype(crypto_secretbox_NONCEBYTES);
    QByteArray message(cipherSize - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, size_t(cipherSize), nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData())) != 0) {
        noticeUnreadablePassword(); // protected with another key, or damaged
        return {};
    }
    return QString::fromUtf8(message);
}

} // namespace password

SmartRegistry::SmartRegistry(QObject *parent) : QObject(parent) {}

QString SmartRegistry::setting() const
{
    if (m_appName.isEmpty() || m_section.isEmpty() || m_key.isEmpty())
        return {};
    const QString stored = settings::value(m_appName, m_section, m_key);
    return stored.isEmpty() ? m_default : stored;
}

void SmartRegistry::setSetting(const QString &value)
{
    if (m_appName.isEmpty() || m_section.isEmpty() || m_key.isEmpty())
        return;
    settings::setValue(m_appName, m_section, m_key, value);
}

QString SmartRegistry::NamedSetting(const QString &key) const
{
    if (m_appName.isEmpty() || m_section.isEmpty())
        return {};
    const QString stored = settings::value(m_appName, m_section, key);
    return stored.isEmpty() ? m_default : stored;
}

void SmartRegistry::setNamedSetting(const QString &key, const QString &value)
{
    if (m_appName.isEmpty() || m_section.isEmpty())
        return;
    settings::setValue(m_appName, m_section, key, value);
}

} // namespace orv
