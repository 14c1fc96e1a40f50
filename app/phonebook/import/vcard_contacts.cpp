// vCard files, read by hand: Debian's vCard libraries either refuse the 2.1 and 3.0 files phones
// write (libbelcard reads 4.0 only) or take a cut file without a word (libvformat).
#include "app/phonebook/import/vcard_contacts.h"

#include "app/phonebook/import/birth_date_column.h"
#include "app/phonebook/import/csv_contacts.h"
#include "common/net/codepage.h"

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

bool isQuotedPrintableHead(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    return colon > 0 && line.left(colon).toUpper().contains("QUOTED-PRINTABLE");
}

// Physical lines joined into content lines: a line that begins with a blank or a tab continues
// the one before (the blank dropped); a quoted-printable line that ends in "=" goes on with the
// next line as it is (a soft line break).
QList<QByteArray> contentLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const auto physical = [&](qsizetype end) { return bytes.mid(start, end - start); };
    bool softBreak = false;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        const QByteArray line = physical(i);
        if (i + 1 < bytes.size() && bytes[i] == '\r' && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
        if (softBreak && !lines.isEmpty()) {
            lines.last().chop(1);
            lines.last() += line;
        } else if (!lines.isEmpty() && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            lines.last() += line.mid(1);
        } else if (!line.isEmpty()) {
            lines << line;
        } else {
            softBreak = false;
            continue;
        }
        softBreak = lines.last().endsWith('=') && isQuotedPrintableHead(lines.last());
    }
    return lines;
}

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
    VCardReading reading;
    const QString name = QFileInfo(fileName).fileName();
    // A file saved as UTF-16 (with or without its mark) is read as the same text in UTF-8; the
    // bytes of any other file stay as they are, for each value's own CHARSET.
    QByteArray data = bytes;
    if (QStringConverter::encodingForData(bytes) || bytes.count('\0') * 4 > bytes.size())
        data = decodeContactText(bytes).toUtf8();
    if (data.contains('\0')) {
        reading.error = AppError{kNotAVCardFile, QStringLiteral("Το αρχείο «%1» δεν είναι αρχείο επαφών vCard.").arg(name)};
        return reading;
    }
    std::optional<OpenCard> card;
    int depth = 0; // vCards may hold an AGENT card inside; its properties are not the contact's
    for (const QByteArray &text : contentLines(data)) {
        const std::optional<ContentLine> line = parseLine(text);
        if (!line)
            continue;
        const QByteArray value = line->value.trimmed().toUpper();
        if (line->name == "BEGIN" && value == "VCARD") {
            if (depth++ == 0)
                card.emplace();
            continue;
        }
        if (line->name == "END" && value == "VCARD") {
            if (depth > 0 && --depth == 0) {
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
    if (depth > 0) {
        reading.contacts.clear();
        reading.error = AppError{kNotAVCardFile,
                                 QStringLiteral("Το αρχείο «%1» είναι κομμένο: τελειώνει στη μέση μιας επαφής.").arg(name)};
    } else if (reading.contacts.isEmpty()) {
        reading.error = AppError{kNotAVCardFile,
                                 QStringLiteral("Το αρχείο «%1» δεν είναι αρχείο επαφών vCard: δεν έχει καμία επαφή.").arg(name)};
    }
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
