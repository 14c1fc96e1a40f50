#include "common/net/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <bitset>

namespace orv::codepage {

// QStringConverter::encodingForName() knows no Windows-1253, but the name-based
// constructors reach ICU, which does.
static constexpr char kName[] = "windows-1253";

QByteArray toWindows1253(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    QStringEncoder encoder(kName, QStringConverter::Flag::Stateless);
    // Encode character by character only where needed: ICU substitutes unmappable
    // characters with its own byte (0x1A), and the program wants "?" there.
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (representable(text[i]))
            continue;
        out += encoder.encode(text.mid(start, i - start));
        out += '?';
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        start = i + 1;
    }
    out += encoder.encode(text.mid(start));
    return out;
}

QString fromWindows1253(const QByteArray &bytes)
{
    QStringDecoder decoder(kName, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

bool representable(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u < 0x80)
        return true;
    // The code points Windows-1253 maps to, built once from the decoder itself.
    static const std::bitset<0x10000> mapped = [] {
        QByteArray all;
        for (int b = 0x80; b <= 0xFF; ++b)
            all.append(char(b));
        QStringDecoder decoder(kName, QStringConverter::Flag::Stateless);
        std::bitset<0x10000> set;
        const QString text = decoder.decode(all);
        for (const QChar c : text) {
            if (c != QChar::ReplacementCharacter && c.unicode() != 0x1A)
                set.set(c.unicode());
        }
        return set;
    }();
    return mapped.test(u);
}

} // namespace orv::codepage
