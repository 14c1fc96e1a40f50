#include "app/storage/settings.h"

#include "common/folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <sodium.h>

namespace orv {

namespace {

// The settings keep the first spelling a section or key was written with; lookups compare
// without regard to case and find that spelling.
QString existingName(const QStringList &names, const QString &wanted)
{
    for (const QString &name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

QString storedKeyPath(QSettings &store, const QString &section, const QString &key)
{
    const QString group = existingName(store.childGroups(), section);
    if (group.isEmpty())
        return {};
    store.beginGroup(group);
    const QString name = existingName(store.childKeys(), key);
    store.endGroup();
    return name.isEmpty() ? QString() : group + QLatin1Char('/') + name;
}

bool isPasswordKey(const QString &app, const QString &section, const QString &key)
{
    return app.compare(keys::AppName, Qt::CaseInsensitive) == 0 &&
           section.compare(keys::StartUp, Qt::CaseInsensitive) == 0 &&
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
    QSettings store(filePath(app), QSettings::IniFormat);
    const QString path = storedKeyPath(store, section, key);
    const QString stored = path.isEmpty() ? QString() : store.value(path).toString();
    return isPasswordKey(app, section, key) ? password::reveal(stored) : stored;
}

bool setValue(const QString &app, const QString &section, const QString &key, const QString &value)
{
    QSettings store(filePath(app), QSettings::IniFormat);
    if (store.status() == QSettings::FormatError)
        return false; // never overwrite a file we could not read
    QString path = storedKeyPath(store, section, key);
    if (path.isEmpty()) {
        QString group = existingName(store.childGroups(), section);
        if (group.isEmpty())
            group = section;
        path = group + QLatin1Char('/') + key;
    }
    store.setValue(path, isPasswordKey(app, section, key) ? password::protect(value) : value);
    store.sync();
    return store.status() == QSettings::NoError;
}

QString checkReadable()
{
    const QString path = filePath();
    if (!QFile::exists(path))
        return {};
    QSettings store(path, QSettings::IniFormat);
    if (store.status() != QSettings::FormatError)
        return {};
    const QString aside =
        path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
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

// The user's own key, made on first use in a file only that user can read.
QByteArray userKey(bool create)
{
    QFile file(keyFilePath());
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray key = file.readAll();
        return key.size() == crypto_secretbox_KEYBYTES ? key : QByteArray();
    }
    if (!create)
        return {};
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return {};
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(key) != key.size()) {
        file.remove();
        return {};
    }
    return key;
}

} // namespace

bool isProtected(const QString &stored)
{
    return stored.startsWith(kMarker);
}

QString protect(const QString &clear)
{
    if (clear.isEmpty() || !sodiumReady())
        return {};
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
    return kMarker + QString::fromLatin1(box.toBase64());
}

QString reveal(const QString &stored)
{
    if (!isProtected(stored))
        return stored;
    const QByteArray box = QByteArray::fromBase64(stored.mid(kMarker.size()).toLatin1());
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) || !sodiumReady())
        return {};
    const QByteArray key = userKey(false);
    if (key.isEmpty())
        return {};
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const qsizetype cipherSize = box.size() - qsizetype(crypto_secretbox_NONCEBYTES);
    QByteArray message(cipherSize - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, size_t(cipherSize), nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData())) != 0)
        return {};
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
