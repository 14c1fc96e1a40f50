/*
 * Holds the rules of the update check without any window or network code: version numbers, the
 * addresses and paths of the installer, and the tests a downloaded file must pass. The version
 * file is addressed on the gateway host, the installer and its signature on the web host.
 * Signatures and keys may come as text, and decodedText() brings both to raw bytes before
 * isSignedBy() hands them to libsodium.
 */
#include "app/shell/update_rules.h"

#include "common/folders.h"

#include <QFile>
#include <QStringList>

#include <sodium.h>

namespace orv::update {

namespace {

// A key or signature given as text: hex when it has exactly twice the bytes in hex digits,
// else base64.
QByteArray decodedText(const QByteArray &text, int size)
{
    const QByteArray trimmed = text.trimmed();
    // For a 32-byte key this means 64 hex digits, while its base64 text has 44 characters, so the
    // length tells the two apart.
    if (trimmed.size() == 2 * size) {
        const QByteArray fromHex = QByteArray::fromHex(trimmed);
        // fromHex() skips characters that are not hex digits, so the result is written back as hex
        // and compared to make sure that every character counted.
        if (fromHex.size() == size && fromHex.toHex() == trimmed.toLower())
            return fromHex;
    }
    const auto decoded = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == size ? decoded.decoded : QByteArray();
}

} // namespace

QString programVersion()
{
    return QStringLiteral(ORVANTA_VERSION);
}

QString versionPanelText(const QString &version)
{
    return QStringLiteral("ver. ") + version;
}

qint64 localVersionNumber(const QString &version)
{
    QString digits;
    for (const QString &part : version.split(QLatin1Char('.')).mid(0, 3))
        digits += QString::number(part.toInt());
    return digits.toLongLong();
}

Published publishedVersion(const QString &text)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (ok)
        return {number, std::nullopt};
    return {0,
            AppError{13, QStringLiteral("Ασυμβατότητα τύπων: η έκδοση \"%1\" δεν είναι αριθμός").arg(text.trimmed())}};
}

QString versionFileUrl(const QString &gatewayHost)
{
    return QStringLiteral("http://") + gatewayHost + QStringLiteral("/updates/orvanta/curversion.txt");
}

QString installerUrl(const QString &webHost)
{
    return QStringLiteral("http://") + webHost + QStringLiteral("/Updates/orvanta/Setup.exe");
}

QString signatureUrl(const QString &webHost)
{
    return installerUrl(webHost) + QStringLiteral(".sig");
}

QString installerPath()
{
    return folders::dataFile(QStringLiteral("setup.exe"));
}

QString packagePath()
{
    return folders::dataFile(QStringLiteral("setup.deb"));
}

bool isDebianPackage(const QString &filePath)
{
    QFile file(filePath);
    // 21 is the length of the compared text: 8 bytes of archive mark and 13 of member name. A
    // shorter file yields fewer bytes and does not match.
    return file.open(QIODevice::ReadOnly) && file.read(21) == QByteArrayLiteral("!<arch>\ndebian-binary");
}

QByteArray signatureBytes(const QByteArray &served)
{
    // Raw bytes are taken before any text handling, because trimming could cut off bytes that
    // happen to look like white space.
    if (served.size() == crypto_sign_BYTES)
        return served;
    return decodedText(served, crypto_sign_BYTES);
}

bool isSignedBy(const QString &filePath, const QByteArray &signature, const QString &publicKey)
{
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure. The size test matters because the verify call reads a fixed number of
    // signature bytes.
    if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES)
        return false;
    const QByteArray key = decodedText(publicKey.toLatin1(), crypto_sign_PUBLICKEYBYTES);
    if (key.isEmpty())
        return false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(content.constData()),
                                       size_t(content.size()),
                                       reinterpret_cast<const unsigned char *>(key.constData())) == 0;
}

} // namespace orv::update
