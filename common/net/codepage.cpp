#include "common/net/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <bitset>

namespace orv::codepage {

// QStringConverter::encodingForName() knows no Windows-1253, but the name-based
// constructors reach ICU, which does.
static constexpr char kName[] = "windows-1253";

namespace {

// The code page as two tables, built once from ICU's decoder: ICU is slow to open by name, and a
// single-byte code page converts byte by byte anyway.
struct Tables
{
    std::array<char16_t, 256> toUnicode{};
    std::array<unsigned char, 0x10000> fromUnicode{}; // 0: not in the code page (but U+0000 itself)
    std::bitset<0x10000> mapped;

    Tables()
    {
        QStringDecoder decoder(kName, QStringConverter::Flag::Stateless);
        for (int b = 0; b < 256; ++b) {
            const QString text = decoder.decode(QByteArray(1, char(b)));
            const char16_t u = text.isEmpty() ? char16_t(QChar::ReplacementCharacter) : text.at(0).unicode();
            toUnicode[size_t(b)] = u;
            // ICU's own substitutes (U+FFFD, U+001A) for unassigned bytes map back to nothing.
            if (b < 0x80 || (u != QChar::ReplacementCharacter && u != 0x1A)) {
                fromUnicode[u] = static_cast<unsigned char>(b);
                mapped.set(u);
            }
        }
    }
};

const Tables &tables()
{
    static const Tables built;
    return built;
}

} // namespace

QByteArray toWindows1253(QStringView text)
{
    const Tables &t = tables();
    QByteArray out;
    out.reserve(text.size());
    // The program wants "?" for a character the code page lacks (one for a surrogate pair).
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (t.mapped.test(u)) {
            out += char(t.fromUnicode[u]);
            continue;
        }
        out += '?';
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return out;
}

QString fromWindows1253(const QByteArray &bytes)
{
    const Tables &t = tables();
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(t.toUnicode[static_cast<unsigned char>(bytes[i])]);
    return text;
}

bool representable(QChar ch)
{
    return ch.unicode() < 0x80 || tables().mapped.test(ch.unicode());
}

} // namespace orv::codepage
