/*
 * Reads and writes settings text in the INI form of QSettings, held in memory as a list of
 * sections with key and value pairs. parse() decodes the bytes, takes them line by line and undoes
 * the escapes, while write() puts the escapes back, so the helper pairs for names and for values
 * have to stay mirror images of each other. find() and set() work on the parsed document in
 * between. Section and key names are matched without regard to case, and the section with the
 * empty name is the one shown as [General].
 */
#include "app/storage/ini_text.h"

#include <QStringDecoder>

namespace orv::ini {

namespace {

const QString kGeneral = QStringLiteral("General");

// Gives 0 to 15 for a hexadecimal digit of either case and -1 for anything else; callers use the
// sign to tell where an escape stops or that it is malformed.
int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - '0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - 'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - 'A' + 10;
    return -1;
}

// A section or key name: %XX and %UXXXX stand for characters, a backslash for "/".
QString unescapedName(QStringView raw)
{
    QString name;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == u'\\') {
            name += u'/';
            continue;
        }
        // "%41" gives "A" and "%U03B1" gives "α". When digits are missing or not hexadecimal,
        // `valid` turns false and the percent sign is kept as an ordinary character.
        if (c == u'%') {
            const bool wide = i + 1 < raw.size() && raw[i + 1] == u'U';
            const qsizetype digits = wide ? 4 : 2;
            const qsizetype from = i + (wide ? 2 : 1);
            int value = 0;
            bool valid = from + digits <= raw.size();
            for (qsizetype d = 0; valid && d < digits; ++d) {
                const int h = hexValue(raw[from + d]);
                valid = h >= 0;
                value = value * 16 + h;
            }
            if (valid) {
                name += QChar(char16_t(value));
                // Stops on the last digit, because the loop's own ++i then steps past it.
                i = from + digits - 1;
                continue;
            }
        }
        name += c;
    }
    return name;
}

// The inverse of unescapedName(): a blank becomes %20 and "α" becomes %U03B1. It works on single
// UTF-16 units, so a character beyond U+FFFF turns into two %U escapes that reading joins again.
QString escapedName(const QString &name)
{
    QString raw;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == '/')
            raw += u'\\';
        else if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                 u == '-' || u == '.')
            raw += c;
        else if (u <= 0xff)
            raw += QStringLiteral("%%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            raw += QStringLiteral("%U%1").arg(int(u), 4, 16, QLatin1Char('0')).toUpper();
    }
    return raw;
}

// A value as QSettings writes it: quotes group, backslashes escape, ';' outside quotes starts a
// comment; "@@" stands for a leading "@".
QString unescapedValue(QStringView raw)
{
    raw = raw.trimmed();
    QString value;
    bool quoted = false;
    // In `"a " ;note` the quoted part leaves kept at 2; the blank before the semicolon makes the
    // value three characters long, and the trimming after the loop takes it back to "a " without
    // touching the quoted blank.
    qsizetype kept = 0; // characters that a trailing blank outside the quotes does not reach
    for (qsizetype i = 0; i < raw.size(); ++i, kept = quoted ? value.size() : kept) {
        const QChar c = raw[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u';' && !quoted) {
            break;
        } else if (c == u'\\' && i + 1 < raw.size()) {
            const QChar e = raw[++i];
            switch (e.unicode()) {
            case 'a': value += u'\a'; break;
            case 'b': value += u'\b'; break;
            case 'f': value += u'\f'; break;
            case 'n': value += u'\n'; break;
            case 'r': value += u'\r'; break;
            case 't': value += u'\t'; break;
            case 'v': value += u'\v'; break;
            // Takes as many hexadecimal digits as follow, keeping the low 16 bits, so the text
            // after such an escape must not begin with a digit or a to f unless something
            // separates them.
            case 'x': {
                int code = 0;
                while (i + 1 < raw.size() && hexValue(raw[i + 1]) >= 0)
                    code = (code * 16 + hexValue(raw[++i])) & 0xffff;
                value += QChar(char16_t(code));
                break;
            }
            default: value += e; break; // \" \' \? \\ and anything else stand for themselves
            }
        } else {
            value += c;
        }
    }
    while (value.size() > kept && value.back().isSpace())
        value.chop(1);
    // Tested before the other "@" forms, so that a text which really reads "@Invalid()", stored as
    // "@@Invalid()", comes back as text and not as an empty value.
    if (value.startsWith(QLatin1String("@@")))
        return value.mid(1);
    // The prefix has 11 characters and the closing bracket is one more, hence 12 fewer:
    // "@ByteArray(abc)" has 15 characters and yields the 3 of "abc".
    if (value.startsWith(QLatin1String("@ByteArray(")) && value.endsWith(u')'))
        return value.mid(11, value.size() - 12);
    if (value == QLatin1String("@Invalid()"))
        return {};
    return value;
}

QString escapedValue(const QString &value)
{
    if (value.isEmpty())
        return {};
    // Quoted only where a bare value would read otherwise, as Qt writes them.
    const bool quoted = value.front().isSpace() || value.back().isSpace() || value.contains(u';') ||
                        value.contains(u',') || value.contains(u'=');
    // A bare semicolon would start a comment when read back, and blanks at either end would be
    // trimmed away.
    QString raw = quoted ? QStringLiteral("\"") : QString();
    if (value.startsWith(u'@'))
        raw += u'@';
    bool afterHexEscape = false;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        // U+0001 followed by "a" is written \x1""a; without the empty pair of quotes it would read
        // back as the single character U+001A. The pair adds nothing to the value, whether it
        // opens and closes quotes or closes and reopens them.
        if (afterHexEscape && hexValue(c) >= 0)
            raw += QLatin1String("\"\""); // ends the number of the escape before it
        afterHexEscape = false;
        switch (u) {
        case '\\': raw += QLatin1String("\\\\"); break;
        case '"': raw += QLatin1String("\\\""); break;
        case '\n': raw += QLatin1String("\\n"); break;
        case '\r': raw += QLatin1String("\\r"); break;
        case '\t': raw += QLatin1String("\\t"); break;
        default:
            // Surrogates too: one left alone would not survive the UTF-8 of the file.
            if (u < 0x20 || u == 0x7f || c.isSurrogate()) {
                raw += QStringLiteral("\\x%1").arg(int(u), 0, 16);
                afterHexEscape = true;
            } else {
                raw += c;
            }
        }
    }
    return quoted ? raw + u'"' : raw;
}

// The pointer leads into the list and is good only until the next append, which is why parse() and
// set() take the address of last() again after adding a section.
Section *sectionNamed(Document &document, const QString &name)
{
    for (Section &section : document) {
        if (section.name.compare(name, Qt::CaseInsensitive) == 0)
            return &section;
    }
    return nullptr;
}

// The bytes without a character cut short at their very end: a file cut in the middle of its last
// line still reads up to the cut.
QByteArrayView withoutCutCharacter(QByteArrayView bytes)
{
    // Three steps back are enough, since a cut character has at most three of its four bytes left.
    // A final CE alone announces two bytes but has one, so it is dropped; CE B1 is complete and
    // stays.
    qsizetype start = bytes.size();
    for (int back = 1; back <= 3 && start > 0; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[--start]);
        if ((byte & 0xc0) != 0x80) { // the first byte of the last character
            const int length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
            return bytes.size() - start < length ? bytes.first(start) : bytes;
        }
    }
    return bytes;
}

} // namespace

std::optional<Document> parse(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(withoutCutCharacter(bytes));
    // Bytes that are not UTF-8 anywhere before that cut end make the whole document unreadable,
    // rather than leaving replacement characters in the values.
    if (utf8.hasError())
        return std::nullopt;
    Document document;
    Section *current = nullptr;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            if (end < 0)
                return std::nullopt;
            const QStringView raw = line.mid(1, end - 1).trimmed();
            QString name;
            // [General] in any case means the section with the empty name. A section really called
            // General arrives as [%General], or as the [%47eneral] that write() produces, which
            // unescapedName() decodes.
            if (raw.compare(kGeneral, Qt::CaseInsensitive) != 0)
                name = raw == QStringLiteral("%General") ? kGeneral : unescapedName(raw);
            current = sectionNamed(document, name);
            // A section header that appears again continues the section already in the list, so
            // its keys are appended there and no second entry with that name arises.
            if (!current) {
                document.append({name, {}});
                current = &document.last();
            }
            continue;
        }
        // The first equals sign divides key from value; one inside a key has to be escaped as %3D,
        // as escapedName() does. A line without the sign, or with nothing before it, fails the
        // whole parse.
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            return std::nullopt;
        if (!current) {
            current = sectionNamed(document, QString());
            if (!current) {
                document.append({QString(), {}});
                current = &document.last();
            }
        }
        current->values.append({unescapedName(line.left(equals).trimmed()), unescapedValue(line.mid(equals + 1))});
    }
    return document;
}

QByteArray write(const Document &document)
{
    QString text;
    for (const Section &section : document) {
        // A section without keys is left out, so it does not survive being written and read again.
        if (section.values.isEmpty())
            continue;
        if (!text.isEmpty())
            text += u'\n';
        // [General] holds the keys outside any section; a section of that name has its first letter
        // escaped.
        QString header = escapedName(section.name);
        // A section named General becomes [%47eneral], 47 being the hexadecimal code of "G", which
        // parse() does not mistake for the unnamed section.
        if (section.name.isEmpty())
            header = kGeneral;
        else if (section.name.compare(kGeneral, Qt::CaseInsensitive) == 0)
            header = QStringLiteral("%%1").arg(int(section.name.front().unicode()), 2, 16).toUpper() + header.mid(1);
        text += u'[' + header + QLatin1String("]\n");
        for (const auto &[key, value] : section.values)
            text += escapedName(key) + u'=' + escapedValue(value) + u'\n';
    }
    return text.toUtf8();
}

std::optional<QString> find(const Document &document, const QString &section, const QString &key)
{
    std::optional<QString> found; // a key given twice: the last one counts, as for QSettings
    for (const Section &s : document) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (const auto &[name, value] : s.values) {
            if (name.compare(key, Qt::CaseInsensitive) == 0)
                found = value;
        }
    }
    return found;
}

void set(Document &document, const QString &section, const QString &key, const QString &value)
{
    Section *target = sectionNamed(document, section);
    if (!target) {
        document.append({section, {}});
        target = &document.last();
    }
    bool found = false;
    // Goes on after the first match: find() returns the last of several equal keys, so changing
    // just the first would leave the old value in force.
    for (auto &[name, stored] : target->values) {
        if (name.compare(key, Qt::CaseInsensitive) == 0) {
            stored = value;
            found = true;
        }
    }
    if (!found)
        target->values.append({key, value});
}

// Counts stored pairs, so a key given twice counts twice.
int keyCount(const Document &document)
{
    int keys = 0;
    for (const Section &section : document)
        keys += int(section.values.size());
    return keys;
}

} // namespace orv::ini
