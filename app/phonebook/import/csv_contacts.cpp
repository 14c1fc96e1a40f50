// CSV contact files: libcsv parses the fields (RFC 4180, strict), this file finds the encoding,
// the separator and what the columns hold.
#include "app/phonebook/import/csv_contacts.h"

#include "app/phonebook/import/birth_date_column.h"
#include "app/phonebook/import/contact_phones.h"
#include "app/storage/phone_number.h"

#include <csv.h>

#include <QBuffer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace orv {

namespace {

// Error number of a file that cannot be read as a contact list (as for a damaged workbook).
constexpr int kNotACsvFile = WorkbookError::NotAWorkbook;
using namespace ContactFileLimits;

// The part of the file the separator and the encoding are found from.
constexpr qsizetype kSampleBytes = 64 * 1024;
constexpr int kSampleRecords = 50;
// The file is decoded and parsed in pieces of this size.
constexpr qsizetype kPieceBytes = 256 * 1024;
// The UTF-8 bytes of the longest field (a character takes at most 4).
constexpr size_t kMaxFieldBytes = size_t(kMaxFieldChars) * 4;

int noSpaces(unsigned char)
{
    return 0; // blanks around a field belong to it
}

// What stopped a reading: the first limit the file passed.
enum class Limit { None, FieldChars, Columns, Rows };

// Collects the fields of each record into a SheetTable, or only counts them.
struct Collector
{
    SheetTable *table = nullptr;
    QList<int> fieldsPerRecord;
    int column = 0;
    int rows = 0;
    Limit passed = Limit::None;

    static void field(void *data, size_t size, void *self)
    {
        auto *c = static_cast<Collector *>(self);
        if (c->passed != Limit::None)
            return;
        if (c->column >= kMaxColumns) {
            c->passed = Limit::Columns;
            return;
        }
        if (c->table) {
            const QString text = QString::fromUtf8(static_cast<const char *>(data), qsizetype(size));
            if (text.size() > kMaxFieldChars) {
                c->passed = Limit::FieldChars;
                return;
            }
            if (c->column == 0)
                c->beginRow();
            c->table->addCell(c->column, text);
        }
        ++c->column;
    }
    static void record(int, void *self)
    {
        auto *c = static_cast<Collector *>(self);
        if (c->passed != Limit::None)
            return;
        if (c->table && c->column == 0)
            c->beginRow(); // a line with nothing on it stays a (blank) row
        if (!c->table)
            c->fieldsPerRecord << c->column;
        c->column = 0;
    }
    void beginRow()
    {
        if (++rows > kMaxRows)
            passed = Limit::Rows;
        else
            table->beginRow();
    }
};

// libcsv fed piece by piece; it keeps a field whole until the field ends, so its buffer is checked
// after every piece.
class CsvParser final
{
public:
    CsvParser(char separator, Collector &collector, bool strict) : m_collector(collector)
    {
        csv_init(&m_parser, strict ? CSV_STRICT | CSV_STRICT_FINI : 0);
        csv_set_delim(&m_parser, static_cast<unsigned char>(separator));
        csv_set_space_func(&m_parser, noSpaces);
    }
    ~CsvParser() { csv_free(&m_parser); }
    Q_DISABLE_COPY_MOVE(CsvParser)

    // False once the text failed to parse or passed a limit; `parsed` is how far it got.
    bool feed(const QByteArray &utf8, qsizetype *parsed = nullptr)
    {
        const size_t done =
            csv_parse(&m_parser, utf8.constData(), size_t(utf8.size()), Collector::field, Collector::record, &m_collector);
        if (parsed)
            *parsed = qsizetype(done);
        m_failed = m_failed || csv_error(&m_parser) != CSV_SUCCESS || done != size_t(utf8.size());
        if (m_parser.entry_pos > kMaxFieldBytes && m_collector.passed == Limit::None)
            m_collector.passed = Limit::FieldChars;
        return !m_failed && m_collector.passed == Limit::None;
    }
    // False when strict parsing fails at the end (a quoted field that never closed).
    bool finish() { return csv_fini(&m_parser, Collector::field, Collector::record, &m_collector) == 0 && !m_failed; }

private:
    csv_parser m_parser;
    Collector &m_collector;
    bool m_failed = false;
};

// Counts the sample's records with the separator.
void parse(const QByteArray &utf8, char separator, Collector &collector)
{
    CsvParser parser(separator, collector, false);
    parser.feed(utf8);
    parser.finish();
}

// The line a parse failure is told at: lines are counted as the text goes by, and the line of
// the last opening quote is kept for a quoted field that never closes.
struct LineCounter
{
    int line = 1;
    int quoteLine = 1;
    bool quoted = false;

    void pass(QByteArrayView utf8)
    {
        for (const char c : utf8) {
            if (c == '\n') {
                ++line;
            } else if (c == '"') {
                quoted = !quoted;
                quoteLine = quoted ? line : quoteLine;
            }
        }
    }
};

// The separator that gives the sample's records one and the same number of fields (more than one).
char findSeparator(const QByteArray &utf8)
{
    QByteArray sample = utf8.left(kSampleBytes);
    if (sample.size() < utf8.size()) // a cut record would count wrongly
        sample.truncate(std::max(sample.lastIndexOf('\n'), qsizetype(0)));
    char best = ',';
    double bestScore = 0;
    for (const char separator : {',', ';', '\t'}) {
        Collector counter;
        parse(sample, separator, counter);
        QList<int> counts = counter.fieldsPerRecord.mid(0, kSampleRecords);
        counts.removeAll(0);
        if (counts.isEmpty())
            continue;
        QList<int> sorted = counts;
        std::sort(sorted.begin(), sorted.end());
        const int typical = sorted[sorted.size() / 2];
        if (typical < 2)
            continue;
        const double same = double(counts.count(typical)) / double(counts.size());
        const double score = same * 1000 + typical;
        if (score > bestScore) {
            bestScore = score;
            best = separator;
        }
    }
    return best;
}

bool looksLikeUtf16WithoutMark(const QByteArray &bytes, bool &littleEndian)
{
    const qsizetype pairs = std::min<qsizetype>(bytes.size(), 4096) / 2;
    if (pairs < 2)
        return false;
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        evenZeros += bytes[2 * i] == 0 ? 1 : 0;
        oddZeros += bytes[2 * i + 1] == 0 ? 1 : 0;
    }
    littleEndian = oddZeros > evenZeros;
    return std::max(evenZeros, oddZeros) * 4 > pairs && std::min(evenZeros, oddZeros) * 20 < pairs;
}

// ---- header names, folded ----

enum class Role { Name, FirstName, LastName, Mobile, Phone, Variable1, Variable2, Variable3, None };

Role roleOf(const QString &folded)
{
    static const QHash<QString, Role> names = {
        {"ονομα", Role::Name},
        {"ονοματεπωνυμο", Role::Name},
        {"ονομα επωνυμο", Role::Name},
        {"πελατησ", Role::Name},
        {"name", Role::Name},
        {"full name", Role::Name},
        {"display name", Role::Name},
        {"contact name", Role::Name},
        {"first name", Role::FirstName},
        {"given name", Role::FirstName},
        {"μικρο ονομα", Role::FirstName},
        {"last name", Role::LastName},
        {"family name", Role::LastName},
        {"surname", Role::LastName},
        {"επωνυμο", Role::LastName},
        {"κινητο", Role::Mobile},
        {"κινητο τηλεφωνο", Role::Mobile},
        {"κιν", Role::Mobile},
        {"mobile", Role::Mobile},
        {"mobile phone", Role::Mobile},
        {"mobile number", Role::Mobile},
        {"cell", Role::Mobile},
        {"cell phone", Role::Mobile},
        {"cellular", Role::Mobile},
        {"τηλεφωνο", Role::Phone},
        {"τηλ", Role::Phone},
        {"phone", Role::Phone},
        {"phone number", Role::Phone},
        {"telephone", Role::Phone},
        {"tel", Role::Phone},
        {"home phone", Role::Phone},
        {"business phone", Role::Phone},
        {"primary phone", Role::Phone},
        {"other phone", Role::Phone},
        {"μεταβλητη 1", Role::Variable1},
        {"μεταβλητη1", Role::Variable1},
        {"variable 1", Role::Variable1},
        {"variable1", Role::Variable1},
        {"μεταβλητη 2", Role::Variable2},
        {"μεταβλητη2", Role::Variable2},
        {"variable 2", Role::Variable2},
        {"variable2", Role::Variable2},
        {"μεταβλητη 3", Role::Variable3},
        {"μεταβλητη3", Role::Variable3},
        {"variable 3", Role::Variable3},
        {"variable3", Role::Variable3},
    };
    return names.value(folded, Role::None);
}

// Google Contacts names its phone columns "Phone 1 - Value" with "Phone 1 - Type" (older exports)
// or "Phone 1 - Label" beside it: the number N of a value column, or 0.
int googlePhoneNumberOf(const QString &folded, QStringView kind)
{
    const QStringList words = folded.split(u' ');
    if (words.size() != 3 || words[0] != QLatin1String("phone") || words[2] != kind)
        return 0;
    return words[1].toInt();
}

void addPhone(ContactColumns &columns, int column, int typeColumn, bool mobile)
{
    // Mobiles first, so the chooser and the guess prefer them.
    const qsizetype at = mobile ? columns.mobileHead.count(true) : columns.phones.size();
    columns.phones.insert(at, column);
    columns.phoneTypes.insert(at, typeColumn);
    columns.mobileHead.insert(at, mobile);
}

QString joinedName(const QString &first, const QString &last)
{
    if (first.isEmpty() || last.isEmpty())
        return first + last;
    return first + QLatin1Char(' ') + last;
}

} // namespace

QString decodeContactText(const QByteArray &bytes)
{
    bool littleEndian = true;
    if (!QStringConverter::encodingForData(bytes) && looksLikeUtf16WithoutMark(bytes, littleEndian)) {
        QStringDecoder utf16(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return utf16(bytes);
    }
    return decodeImportText(bytes);
}

std::optional<AppError> contactFileTooLarge(const QString &fileName, qint64 size)
{
    if (size <= kMaxFileBytes)
        return std::nullopt;
    return AppError{kNotACsvFile, QStringLiteral("Το αρχείο «%1» είναι μεγαλύτερο από 256 MB: κανένα αρχείο επαφών "
                                                 "δεν είναι τόσο μεγάλο.")
                                      .arg(QFileInfo(fileName).fileName())};
}

namespace {

// The text of a contact file piece by piece, decoded as decodeContactText decodes the whole: a
// byte-order mark or UTF-16 without one found from the first bytes; else each line in UTF-8 where
// it is valid, else in Windows-1253.
class ContactTextReader final
{
public:
    explicit ContactTextReader(QIODevice &device) : m_device(device)
    {
        m_pending = device.read(kSampleBytes);
        bool littleEndian = true;
        if (const auto marked = QStringConverter::encodingForData(m_pending))
            m_decoder.emplace(*marked);
        else if (looksLikeUtf16WithoutMark(m_pending, littleEndian))
            m_decoder.emplace(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    }

    // The next piece; empty at the end.
    QString next()
    {
        while (m_pending.size() < kPieceBytes && !m_device.atEnd()) {
            const QByteArray more = m_device.read(kPieceBytes);
            if (more.isEmpty())
                break;
            m_pending += more;
        }
        QByteArray piece;
        if (m_device.atEnd() || m_decoder) {
            piece = std::exchange(m_pending, QByteArray());
        } else {
            // Up to the last line break, so a line is decoded whole; a piece without one is cut
            // between two UTF-8 characters.
            qsizetype cut = m_pending.lastIndexOf('\n') + 1;
            if (cut == 0) {
                cut = m_pending.size();
                while (cut > 0 && (uchar(m_pending[cut - 1]) & 0xC0) == 0x80)
                    --cut;
                cut = cut > 0 && uchar(m_pending[cut - 1]) >= 0xC0 ? cut - 1 : m_pending.size();
            }
            piece = m_pending.left(cut);
            m_pending.remove(0, cut);
        }
        return m_decoder ? (*m_decoder)(piece) : decodeImportText(piece);
    }

private:
    QIODevice &m_device;
    QByteArray m_pending;
    std::optional<QStringDecoder> m_decoder;
};

QString limitText(Limit limit)
{
    switch (limit) {
    case Limit::FieldChars: return QStringLiteral("έχει πεδίο με περισσότερους από 32.767 χαρακτήρες");
    case Limit::Columns: return QStringLiteral("έχει γραμμή με περισσότερες από 16.384 στήλες");
    case Limit::Rows: return QStringLiteral("έχει περισσότερες από 1.048.576 γραμμές");
    case Limit::None: break;
    }
    return {};
}

} // namespace

CsvReading readCsv(const QByteArray &bytes, const QString &fileName)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return readCsv(buffer, fileName);
}

CsvReading readCsv(QIODevice &device, const QString &fileName)
{
    CsvReading reading;
    const QString name = QFileInfo(fileName).fileName();
    const auto fail = [&](const QString &text) {
        reading.table = SheetTable();
        reading.error = AppError{kNotACsvFile, text};
        return reading;
    };
    if (const std::optional<AppError> tooLarge = contactFileTooLarge(fileName, device.size()))
        return fail(tooLarge->description);
    ContactTextReader reader(device);
    QString text = reader.next();
    // Excel may name the separator in a first line of its own: "sep=;".
    char separator = 0;
    if (text.startsWith(QLatin1String("sep="), Qt::CaseInsensitive) && text.size() > 4 &&
        QStringView(u",;\t").contains(text[4])) {
        separator = char(text[4].unicode());
        const qsizetype end = text.indexOf(u'\n');
        text.remove(0, end < 0 ? text.size() : end + 1);
    }
    QByteArray utf8 = text.toUtf8();
    if (!separator)
        separator = findSeparator(utf8);
    reading.separator = QChar(separator);
    Collector collector;
    collector.table = &reading.table;
    CsvParser parser(separator, collector, true);
    LineCounter lines;
    std::optional<int> failedLine;
    while (!text.isEmpty()) {
        if (text.contains(QChar(0)))
            return fail(QStringLiteral("Το αρχείο «%1» δεν είναι αρχείο κειμένου.").arg(name));
        qsizetype parsed = 0;
        if (!parser.feed(utf8, &parsed)) {
            lines.pass(QByteArrayView(utf8).first(parsed));
            failedLine = lines.line;
            break;
        }
        lines.pass(utf8);
        text = reader.next();
        utf8 = text.toUtf8();
    }
    if (!failedLine && !parser.finish())
        failedLine = lines.quoted ? lines.quoteLine : lines.line;
    reading.table.finish();
    if (collector.passed != Limit::None)
        return fail(QStringLiteral("Το αρχείο «%1» δεν είναι αρχείο επαφών CSV: %2.").arg(name, limitText(collector.passed)));
    if (failedLine)
        return fail(QStringLiteral("Το αρχείο «%1» δεν είναι σωστό αρχείο CSV: στη γραμμή %2 τα εισαγωγικά "
                                   "(\") δεν ανοίγουν ή δεν κλείνουν σωστά.")
                        .arg(name)
                        .arg(*failedLine));
    if (reading.table.sheetRowCount() == 0)
        reading.error = AppError{kNotACsvFile, QStringLiteral("Το αρχείο «%1» δεν έχει καμία γραμμή.").arg(name)};
    return reading;
}

std::optional<ContactColumns> recogniseHeader(const SheetTable &table)
{
    ContactColumns columns;
    columns.header = true;
    QHash<int, int> googleTypes; // phone N → its type column
    QHash<int, int> googleValues;
    for (int column = 0; column < table.columnCount(); ++column) {
        const QString folded = foldedName(table.header(column));
        if (const int n = googlePhoneNumberOf(folded, u"value")) {
            googleValues.insert(n, column);
            continue;
        }
        if (const int n = std::max(googlePhoneNumberOf(folded, u"type"), googlePhoneNumberOf(folded, u"label"))) {
            googleTypes.insert(n, column);
            continue;
        }
        switch (roleOf(folded)) {
        case Role::Name:
            if (columns.name < 0)
                columns.name = column;
            break;
        case Role::FirstName: columns.name = column; break;
        case Role::LastName:
            if (columns.surname < 0)
                columns.surname = column;
            break;
        case Role::Mobile: addPhone(columns, column, -1, true); break;
        case Role::Phone: addPhone(columns, column, -1, false); break;
        case Role::Variable1: columns.variables[0] = column; break;
        case Role::Variable2: columns.variables[1] = column; break;
        case Role::Variable3: columns.variables[2] = column; break;
        case Role::None: break;
        }
    }
    QList<int> numbers = googleValues.keys();
    std::sort(numbers.begin(), numbers.end());
    for (const int n : numbers)
        addPhone(columns, googleValues[n], googleTypes.value(n, -1), false);
    if (columns.phones.isEmpty())
        return std::nullopt;
    // "Όνομα" beside "Επώνυμο" is the first name; a name column of its own comes first in Google's
    // older layout ("Name", "Given Name", "Family Name"): the whole name is used then.
    if (const int whole = [&] {
            for (int column = 0; column < table.columnCount(); ++column) {
                const QString folded = foldedName(table.header(column));
                if (folded == QLatin1String("name") || folded == QLatin1String("full name") ||
                    folded == QLatin1String("display name") || folded == QLatin1String("ονοματεπωνυμο"))
                    return column;
            }
            return -1;
        }();
        whole >= 0) {
        columns.name = whole;
        columns.surname = -1;
    }
    const bool severalKinds = columns.phones.size() > 1 || columns.phoneTypes.value(0, -1) >= 0;
    columns.mobile = severalKinds ? ContactColumns::AllPhoneColumns : columns.phones.first();
    columns.birthDate = birthDateColumn(table);
    return columns;
}

ContactColumns guessColumns(const SheetTable &table)
{
    ContactColumns columns;
    const int rows = std::min(table.sheetRowCount(), 200);
    int bestMobiles = 0;
    for (int column = 0; column < table.columnCount(); ++column) {
        int mobiles = 0;
        for (int row = 0; row < rows; ++row)
            mobiles += normalisePhoneNumber(table.text(row, column)).isGreekMobile() ? 1 : 0;
        if (mobiles > bestMobiles) {
            bestMobiles = mobiles;
            columns.mobile = column;
        }
    }
    for (int column = 0; column < table.columnCount() && columns.name < 0; ++column) {
        if (column == columns.mobile)
            continue;
        for (int row = 0; row < rows; ++row) {
            const QString text = table.text(row, column);
            static const QRegularExpression letter(QStringLiteral("\\p{L}"));
            if (!text.isEmpty() && !normalisePhoneNumber(text).isValid() && text.contains(letter)) {
                columns.name = column;
                break;
            }
        }
    }
    if (columns.mobile >= 0)
        addPhone(columns, columns.mobile, -1, true);
    return columns;
}

QList<ImportEntry> csvEntries(const SheetTable &table, const ContactColumns &columns)
{
    QList<ImportEntry> entries;
    entries.reserve(table.sheetRowCount());
    const bool anyVariable = columns.variables[0] >= 0 || columns.variables[1] >= 0 || columns.variables[2] >= 0;
    for (int row = columns.header ? 1 : 0; row < table.sheetRowCount(); ++row) {
        bool blank = true;
        for (int column = 0; column < table.columnCount() && blank; ++column)
            blank = table.text(row, column).trimmed().isEmpty();
        if (blank)
            continue;
        ImportEntry entry;
        entry.name = joinedName(table.text(row, columns.name).trimmed(), table.text(row, columns.surname).trimmed());
        QList<TypedNumber> numbers;
        if (columns.mobile == ContactColumns::AllPhoneColumns) {
            for (qsizetype i = 0; i < columns.phones.size(); ++i) {
                const QString type = table.text(row, columns.phoneTypes[i]);
                const bool mobile = columns.mobileHead[i] || isMobileTypeText(type);
                // Google puts several numbers of one kind in one cell: "69... ::: 69...".
                for (const QString &number : table.text(row, columns.phones[i]).split(QStringLiteral(":::")))
                    numbers << TypedNumber{number, mobile};
            }
        } else {
            for (const QString &number : table.text(row, columns.mobile).split(QStringLiteral(":::")))
                numbers << TypedNumber{number, true};
        }
        const ChosenNumbers chosen = chooseMobile(numbers);
        entry.mobile = chosen.mobile;
        entry.otherNumbers = chosen.others;
        if (anyVariable) {
            for (const int column : columns.variables)
                entry.variables << table.text(row, column);
        }
        if (columns.birthDate >= 0)
            takeBirthDate(entry, table.text(row, columns.birthDate));
        entries << entry;
    }
    return entries;
}

} // namespace orv
