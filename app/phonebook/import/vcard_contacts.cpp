// vCard files, read by hand: Debian's vCard libraries either refuse the 2.1 and 3.0 files phones
// write (libbelcard reads 4.0 only) or take a cut file without a word (libvformat).
#include "app/phonebook/import/vcard_contacts.h"

#include "app/phonebook/import/birth_date_column.h"
#include "app/phonebook/import/csv_contacts.h"
#include "common/net/codepage.h"

#include <QBuffer>
#include <QFileInfo>
#include <QStringDecoder>

namespace orv {

namespace {

// Error number of a file that cannot be read as contacts (as for a damaged workbook).
constexpr int kNotAVCardFile = WorkbookError::NotAWorkbook;

// One content line: [group.]NAME;param;param:value, names in upper case.
struct ContentLine
{
    QByteArray group;
    QByteArray name;
    QList<QByteArray> params; // as written, "TYPE=CELL" or a bare 2.1 "CELL"
    QByteArray value;

    // The values of a parameter (all TYPE=... of the line, each split at commas), upper case.
    QList<QByteArray> paramValues(const QByteArray &key) const
    {
        QList<QByteArray> values;
        for (const QByteArray &param : params) {
            const qsizetype equals = param.indexOf('=');
            if (equals < 0 || param.left(equals).trimmed().toUpper() != key)
                continue;
            QByteArray value = param.mid(equals + 1).trimmed();
            if (value.startsWith('"') && value.endsWith('"') && value.size() >= 2)
                value = value.mid(1, value.size() - 2);
            for (const QByteArray &each : value.split(','))
                values << each.trimmed().toUpper();
        }
        return values;
    }
    bool hasBareParam(const QByteArray &word) const
    {
        for (const QByteArray &param : params) {
            if (param.trimmed().toUpper() == word)
                return true;
        }
        return false;
    }
    bool isQuotedPrintable() const
    {
        return paramValues("ENCODING").contains("QUOTED-PRINTABLE") || hasBareParam("QUOTED-PRINTABLE");
    }
};

// Splits at `separator` outside double quotes.
QList<QByteArray> splitOutsideQuotes(const QByteArray &text, char separator)
{
    QList<QByteArray> parts;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            parts << text.mid(start, i - start);
            start = i + 1;
        }
    }
    parts << text.mid(start);
    return parts;
}

std::optional<ContentLine> parseLine(const QByteArray &line)
{
    bool quoted = false;
    qsizetype colon = -1;
    for (qsizetype i = 0; i < line.size() && colon < 0; ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            colon = i;
    }
    if (colon <= 0)
        return std::nullopt;
    ContentLine content;
    QList<QByteArray> head = splitOutsideQuotes(line.left(colon), ';');
    QByteArray name = head.takeFirst().trimmed();
    if (const qsizetype dot = name.indexOf('.'); dot >= 0) {
        content.group = name.left(dot).toUpper();
        name = name.mid(dot + 1);
    }
    content.name = name.toUpper();
    content.params = head;
    content.value = line.mid(colon + 1);
    return content;
}

// The longest content line kept: a name or a number of 32,767 characters, quoted-printable
// (three bytes each) and folded, stays far below it; a longer line (a photo, a crafted note) is
// passed over without being held.
constexpr qsizetype kMaxContentLineBytes = qsizetype(1) << 20;
constexpr qsizetype kPieceBytes = qsizetype(256) << 10;
// Properties that hold binary data (a picture, a sound, a key): never needed, never kept.
bool isBinaryProperty(QByteArrayView head)
{
    const qsizetype semicolon = head.indexOf(';');
    QByteArray name = head.first(semicolon < 0 ? head.size() : semicolon).toByteArray().trimmed().toUpper();
    if (const qsizetype dot = name.indexOf('.'); dot >= 0)
        name = name.mid(dot + 1);
    return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

// The physical lines of the file as they come, in UTF-8 for a file saved as UTF-16 and as they
// are for any other (each value has its own CHARSET). A line longer than kMaxContentLineBytes is
// given cut to its first byte, with `overlong` set, and its bytes are not held.
class PhysicalLines final
{
public:
    explicit PhysicalLines(QIODevice &device) : m_device(device)
    {
        m_buffer = device.read(kPieceBytes);
        if (const auto marked = QStringConverter::encodingForData(m_buffer)) {
            if (*marked != QStringConverter::Utf8)
                m_decoder.emplace(*marked);
        } else if (m_buffer.count('\0') * 4 > m_buffer.size()) {
            // UTF-16 without a mark: the zero bytes of Latin text stand at odd places in little-endian.
            qsizetype oddZeros = 0;
            for (qsizetype i = 1; i < m_buffer.size(); i += 2)
                oddZeros += m_buffer[i] == 0 ? 1 : 0;
            m_decoder.emplace(oddZeros * 2 >= m_buffer.count('\0') ? QStringConverter::Utf16LE
                                                                    : QStringConverter::Utf16BE);
        }
        if (m_decoder)
            m_buffer = QString(m_decoder->decode(m_buffer)).toUtf8();
        m_end = m_device.atEnd();
    }

    bool next(QByteArray &line, bool &overlong)
    {
        overlong = false;
        qsizetype end = m_at;
        for (;;) {
            while (end < m_buffer.size() && m_buffer[end] != '\n' && m_buffer[end] != '\r')
                ++end;
            if (end < m_buffer.size())
                break; // a line break
            if (m_end) {
                if (end == m_at && !overlong)
                    return false;
                break; // the last line, without a break
            }
            if (end - m_at > kMaxContentLineBytes) { // keep nothing of it but its first byte
                if (!overlong)
                    m_overlongStart = m_buffer.mid(m_at, 1);
                overlong = true;
                m_at = end;
            }
            m_buffer.remove(0, m_at);
            end -= m_at;
            m_at = 0;
            QByteArray more = m_device.read(kPieceBytes);
            m_end = more.isEmpty() || m_device.atEnd();
            if (m_decoder)
                more = QString(m_decoder->decode(more)).toUtf8();
            if (m_skipLineFeed && more.startsWith('\n'))
                more.remove(0, 1);
            m_skipLineFeed = false;
            m_buffer += more;
        }
        line = overlong ? m_overlongStart : m_buffer.mid(m_at, end - m_at);
        m_at = end + 1;
        if (end < m_buffer.size() && m_buffer[end] == '\r') {
            if (end + 1 < m_buffer.size())
                m_at += m_buffer[end + 1] == '\n' ? 1 : 0;
            else
                m_skipLineFeed = !m_end; // its line feed comes with the next piece
        }
        m_at = std::min(m_at, m_buffer.size());
        return true;
    }

private:
    QIODevice &m_device;
    std::optional<QStringDecoder> m_decoder;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    bool m_end = false;
    bool m_skipLineFeed = false;
    QByteArray m_overlongStart; // whether an over-long line continues the one before
};

// Physical lines joined into content lines: a line that begins with a blank or a tab continues
// the one before (the blank dropped); a quoted-printable line that ends in "=" goes on with the
// next line as it is (a soft line break). Binary properties and over-long lines are passed over
// as they come, so nothing of them is held.
class ContentLines final
{
public:
    explicit ContentLines(QIODevice &device) : m_lines(device) {}

    // The next content line; false at the end of the file.
    bool next(QByteArray &content)
    {
        QByteArray line;
        bool overlong = false;
        while (m_lines.next(line, overlong)) {
            const bool continues = !m_current.isEmpty() || m_skipping;
            if (m_softBreak && continues) {
                m_current.chop(1);
                append(line, overlong);
            } else if (continues && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
                append(line.mid(1), overlong);
            } else if (!line.isEmpty()) {
                const bool ready = !m_current.isEmpty();
                if (ready)
                    content = std::exchange(m_current, QByteArray());
                start(line, overlong);
                if (ready)
                    return true;
                continue;
            } else {
                m_softBreak = false;
                continue;
            }
        }
        if (m_current.isEmpty())
            return false;
        content = std::exchange(m_current, QByteArray());
        m_skipping = false;
        return true;
    }

private:
    void start(const QByteArray &line, bool overlong)
    {
        m_current.clear();
        m_skipping = overlong;
        m_headKnown = false;
        m_quotedPrintable = false;
        append(line, overlong);
    }
    void append(const QByteArray &line, bool overlong)
    {
        m_lastEndsInEquals = !overlong && line.endsWith('=');
        if (m_skipping || overlong || m_current.size() + line.size() > kMaxContentLineBytes) {
            m_skipping = true;
            m_current.clear();
        } else {
            const qsizetype from = m_current.size();
            m_current += line;
            // The head (name and parameters, up to the first ":") is looked at once, when it is whole.
            if (!m_headKnown) {
                const qsizetype colon = m_current.indexOf(':', from);
                if (colon >= 0) {
                    m_headKnown = true;
                    const QByteArrayView head = QByteArrayView(m_current).first(colon);
                    m_quotedPrintable = head.toByteArray().toUpper().contains("QUOTED-PRINTABLE");
                    if (isBinaryProperty(head)) {
                        m_skipping = true;
                        m_current.clear();
                    }
                }
            }
        }
        m_softBreak = m_quotedPrintable && m_lastEndsInEquals;
    }

    PhysicalLines m_lines;
    QByteArray m_current;
    bool m_skipping = false; // the content line is passed over
    bool m_headKnown = false;
    bool m_quotedPrintable = false;
    bool m_lastEndsInEquals = false;
    bool m_softBreak = false;
};

QByteArray decodeQuotedPrintable(const QByteArray &value)
{
    QByteArray decoded;
    decoded.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '=' && i + 2 < value.size()) {
            bool ok = false;
            const int byte = value.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                decoded += char(byte);
                i += 2;
                continue;
            }
        }
        decoded += value[i];
    }
    return decoded;
}

QString decodeText(const QByteArray &bytes, const QByteArray &charset)
{
    if (!charset.isEmpty() && charset != "UTF-8") {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder(bytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? codepage::fromWindows1253(bytes) : text;
}

// The text of a value (or of one of its ";" components), escapes undone.
QString unescape(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 >= text.size()) {
            plain += text[i];
            continue;
        }
        const QChar next = text[++i];
        plain += (next == u'n' || next == u'N') ? QChar(u'\n') : next;
    }
    return plain;
}

// Splits at ";" not preceded by a backslash.
QStringList components(const QString &text)
{
    QStringList parts;
    QString part;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            part += text[i];
            part += text[++i];
        } else if (text[i] == u';') {
            parts << part;
            part.clear();
        } else {
            part += text[i];
        }
    }
    parts << part;
    return parts;
}

QString valueText(const ContentLine &line)
{
    const QByteArray raw = line.isQuotedPrintable() ? decodeQuotedPrintable(line.value) : line.value;
    return decodeText(raw, line.paramValues("CHARSET").value(0));
}

// A contact being read: its numbers keep their group, so a label given to the group later
// (item1.X-ABLabel) still marks them.
struct OpenCard
{
    QString fullName;
    QStringList nameParts; // N: family; given; additional; prefixes; suffixes
    QString organisation;
    QList<TypedNumber> numbers;
    QList<QByteArray> numberGroups;
    QString birthday;

    VCardContact finish() const
    {
        VCardContact contact;
        contact.name = fullName.trimmed();
        if (contact.name.isEmpty()) {
            QStringList given{nameParts.value(1), nameParts.value(2), nameParts.value(0)};
            given.removeAll(QString());
            contact.name = given.join(u' ').trimmed();
        }
        if (contact.name.isEmpty())
            contact.name = organisation.trimmed();
        contact.numbers = numbers;
        contact.birthday = birthday;
        return contact;
    }
};

void addNumber(OpenCard &card, const ContentLine &line)
{
    QString number = valueText(line).trimmed();
    if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        number = number.mid(4);
    number = number.section(u';', 0, 0); // tel: URIs may carry ";ext=..."
    QList<QByteArray> types = line.paramValues("TYPE");
    for (const QByteArray &param : line.params) {
        if (!param.contains('='))
            types << param.trimmed().toUpper();
    }
    card.numbers << TypedNumber{number, isMobileTypeText(QString::fromUtf8(types.join(' ')))};
    card.numberGroups << line.group;
}

void labelGroup(OpenCard &card, const ContentLine &line)
{
    if (line.group.isEmpty() || !isMobileTypeText(valueText(line)))
        return;
    for (qsizetype i = 0; i < card.numbers.size(); ++i) {
        if (card.numberGroups[i] == line.group)
            card.numbers[i].mobileType = true;
    }
}

} // namespace

VCardReading readVCards(const QByteArray &bytes, const QString &fileName)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return readVCards(buffer, fileName);
}

VCardReading readVCards(QIODevice &device, const QString &fileName)
{
    VCardReading reading;
    const QString name = QFileInfo(fileName).fileName();
    const auto fail = [&](const QString &text) {
        reading.contacts.clear();
        reading.error = AppError{kNotAVCardFile, text};
        return reading;
    };
    if (const std::optional<AppError> tooLarge = contactFileTooLarge(fileName, device.size()))
        return fail(tooLarge->description);
    std::optional<OpenCard> card;
    int depth = 0; // vCards may hold an AGENT card inside; its properties are not the contact's
    ContentLines lines(device);
    QByteArray text;
    while (lines.next(text)) {
        if (text.contains('\0'))
            return fail(QStringLiteral("Το αρχείο «%1» δεν είναι αρχείο επαφών vCard.").arg(name));
        const std::optional<ContentLine> line = parseLine(text);
        if (!line)
            continue;
        const bool marker = line->name == "BEGIN" || line->name == "END";
        const QByteArray value = marker ? line->value.trimmed().toUpper() : QByteArray();
        if (line->name == "BEGIN" && value == "VCARD") {
            if (depth++ == 0)
                card.emplace();
            continue;
        }
        if (line->name == "END" && value == "VCARD") {
            if (depth > 0 && --depth == 0) {
                if (reading.contacts.size() >= ContactFileLimits::kMaxRows)
                    return fail(QStringLiteral("Το αρχείο «%1» δεν είναι αρχείο επαφών vCard: έχει περισσότερες από "
                                               "1.048.576 επαφές.")
                                    .arg(name));
                reading.contacts << card->finish();
                card.reset();
            }
            continue;
        }
        if (depth != 1)
            continue;
        if (line->name == "FN")
            card->fullName = unescape(valueText(*line));
        else if (line->name == "N") {
            card->nameParts.clear();
            for (const QString &part : components(valueText(*line)))
                card->nameParts << unescape(part).trimmed();
        } else if (line->name == "ORG")
            card->organisation = unescape(components(valueText(*line)).value(0));
        else if (line->name == "TEL")
            addNumber(*card, *line);
        else if (line->name == "X-ABLABEL")
            labelGroup(*card, *line);
        else if (line->name == "BDAY")
            card->birthday = valueText(*line).trimmed();
    }
    if (depth > 0)
        return fail(QStringLiteral("Το αρχείο «%1» είναι κομμένο: τελειώνει στη μέση μιας επαφής.").arg(name));
    if (reading.contacts.isEmpty())
        return fail(QStringLiteral("Το αρχείο «%1» δεν είναι αρχείο επαφών vCard: δεν έχει καμία επαφή.").arg(name));
    return reading;
}

QList<ImportEntry> vcardEntries(const QList<VCardContact> &contacts)
{
    QList<ImportEntry> entries;
    entries.reserve(contacts.size());
    for (const VCardContact &contact : contacts) {
        const ChosenNumbers chosen = chooseMobile(contact.numbers);
        ImportEntry entry(contact.name, chosen.mobile);
        entry.otherNumbers = chosen.others;
        takeBirthDate(entry, contact.birthday);
        entries << entry;
    }
    return entries;
}

} // namespace orv
