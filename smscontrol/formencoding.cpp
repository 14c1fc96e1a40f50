/*
 * Turns text into form encoding byte by byte, after converting it to Windows-1253, so a Greek
 * letter takes one escape and not the two that UTF-8 would need.
 */
#include "smscontrol/formencoding.h"

#include "common/net/codepage.h"

namespace orv::sms {

QString encodeFormText(QStringView text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = codepage::toWindows1253(text);
    QString encoded;
    // The worst case is every byte escaped to three characters.
    encoded.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) {
            encoded += QLatin1Char(c);
        } else if (byte == ' ') {
            encoded += QLatin1Char('+');
        } else {
            encoded += QLatin1Char('%');
            // High half first, then low half: "Γ" is byte 0xC3, so it becomes "%C3".
            encoded += QLatin1Char(kHex[byte >> 4]);
            encoded += QLatin1Char(kHex[byte & 0x0F]);
        }
    }
    return encoded;
}

} // namespace orv::sms
