/*
 * Converts text to Windows-1253 and then writes each byte either as itself or escaped, so an
 * escape depends on the code page and not on UTF-8. Both encoders share the hex table but let
 * different bytes through, and a blank becomes "+" in one and "%20" in the other.
 */
#include "common/net/formtext.h"

#include "common/net/codepage.h"

namespace orv::net {

static constexpr char16_t kHex[] = u"0123456789ABCDEF";

static void appendEscaped(QString &out, unsigned char byte)
{
    out += QLatin1Char('%');
    out += QChar(kHex[byte >> 4]);
    out += QChar(kHex[byte & 0xF]);
}

QString encodeFormText(QStringView text)
{
    const QByteArray bytes = codepage::toWindows1253(text);
    // One pass into a buffer sized for the worst case, trimmed at the end.
    QString out(bytes.size() * 3, Qt::Uninitialized);
    QChar *p = out.data();
    for (const char c : bytes) {
        // Plain char may be signed: uncast, a byte such as 0xE1 could be negative and index
        // outside kHex; cast, it gives "E" and "1".
        const auto b = static_cast<unsigned char>(c);
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
            *p++ = QLatin1Char(c);
        } else if (b == ' ') {
            *p++ = QLatin1Char('+');
        } else {
            *p++ = QLatin1Char('%');
            *p++ = QChar(kHex[b >> 4]);
            *p++ = QChar(kHex[b & 0xF]);
        }
    }
    out.truncate(p - out.constData());
    return out;
}

QString escapeQueryValue(QStringView value)
{
    static constexpr char kSpecial[] = "&=#%+? ";
    const QByteArray bytes = codepage::toWindows1253(value);
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 || (b != 0 && std::char_traits<char>::find(kSpecial, sizeof kSpecial - 1, c) != nullptr))
            appendEscaped(out, b);
        else
            out += QLatin1Char(c);
    }
    return out;
}

} // namespace orv::net
