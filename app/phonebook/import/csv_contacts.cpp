// CSV contact files: libcsv parses the fields (RFC 4180, strict), this file finds the encoding,
// the separator and what the columns hold.
#include "app/phonebook/import/csv_contacts.h"

#include "app/phonebook/import/birth_date_column.h"
#include "app/phonebook/import/contact_phones.h"
#include "app/storage/phone_number.h"

#include <csv.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace orv {

namespace {

// Error number of a file that cannot be read as a contact list (as for a damaged workbook).
constexpr int kNotACsvFile = WorkbookError::NotAWorkbook;
// The part of the file the separator is found from.
constexpr qsizetype kSampleBytes = 64 * 1024;
constexpr int kSampleRecords = 50;
// A field longer than this is not part of a contact list.
constexpr size_t kMaxFieldBytes = 64 * 1024;

int noSpaces(unsigned char)
{
    return 0; // blanks around a field belong to it
}

// Collects the fields of each record into a SheetTable, or only counts them.
struct Collector
{
    SheetTable *table = nullptr;
    QList<int> fieldsPerRecord;
    int column = 0;
    bool tooLong = false;

    static void field(void *data, size_t size, void *self)
    {
        auto *c = static_cast<Collector *>(self);
        if (size > kMaxFieldBytes)
            c->tooLong = true;
        if (c->table) {
            if (c->column == 0)
                c->table->beginRow();
            c->table->addCell(c->column, QString::fromUtf8(static_cast<const char *>(data), qsizetype(size)));
        }
        ++c->column;
    }
    static void record(int, void *self)
    {
        auto *c = static_cast<Collector *>(self);
        if (c->table && c->column == 0)
            c->table->beginRow(); // a line with nothing on it stays a (blank) row
        c->fieldsPerRecord << c->column;
        c->column = 0;
    }
};

// Parses `utf8` with the separator; the offset where strict parsing failed, or -1.
qsizetype parse(const QByteArray &utf8, char separator, Collector &collector, bool strict)
{
    csv_parser parser;
    csv_init(&parser, strict ? CSV_STRICT | CSV_STRICT_FINI : 0);
    csv_set_delim(&parser, static_cast<unsigned char>(separator));
    csv_set_space_func(&parser, noSpaces);
    const size_t parsed = csv_parse(&parser, utf8.constData(), size_t(utf8.size()), Collector::field,
                                    Collector::record, &collector);
    const bool finished = csv_fini(&parser, Collector::field, Collector::record, &collector) == 0;
    const bool failed = csv_error(&parser) != CSV_SUCCESS || !finished || parsed != size_t(utf8.size());
    csv_free(&parser);
    return failed ? qsizetype(parsed) : -1;
}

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
        parse(sample, separator, counter, false);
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

// The line of a parse failure at `offset`. At the very end it is a quoted field that never
// closed: the line where its opening quote stands.
int lineOfFailure(const QByteArray &utf8, qsizetype offset)
{
    if (offset >= utf8.size()) {
        bool quoted = false;
        for (qsizetype i = 0; i < utf8.size(); ++i) {
            if (utf8[i] != '"')
                continue;
            quoted = !quoted;
            if (quoted)
                offset = i;
        }
    }
    return int(utf8.left(offset).count('\n')) + 1;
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

CsvReading readCsv(const QByteArray &bytes, const QString &fileName)
{
    CsvReading reading;
    const QString name = QFileInfo(fileName).fileName();
    QString text = decodeContactText(bytes);
    if (text.contains(QChar(0))) {
        reading.error = AppError{kNotACsvFile, QStringLiteral("Το αρχείο «%1» δεν είναι αρχείο κειμένου.").arg(name)};
        return reading;
    }
    // Excel may name the separator in a first line of its own: "sep=;".
    char separator = 0;
    if (text.startsWith(QLatin1String("sep="), Qt::CaseInsensitive) && text.size() > 4 &&
        QStringView(u",;\t").contains(text[4])) {
        separator = char(text[4].unicode());
        const qsizetype end = text.indexOf(u'\n');
        text.remove(0, end < 0 ? text.size() : end + 1);
    }
    const QByteArray utf8 = text.toUtf8();
    if (!separator)
        separator = findSeparator(utf8);
    reading.separator = QChar(separator);
    Collector collector;
    collector.table = &reading.table;
    const qsizetype failedAt = parse(utf8, separator, collector, true);
    reading.table.finish();
    if (failedAt >= 0 || collector.tooLong) {
        reading.table = SheetTable();
        reading.error = AppError{
            kNotACsvFile,
            collector.tooLong
                ? QStringLiteral("Το αρχείο «%1» δεν είναι αρχείο επαφών CSV: έχει πεδίο πολύ μεγάλο.").arg(name)
                : QStringLiteral("Το αρχείο «%1» δεν είναι σωστό αρχείο CSV: στη γραμμή %2 τα εισαγωγικά "
                                 "(\") δεν ανοίγουν ή δεν κλείνουν σωστά.")
                      .arg(name)
                      .arg(lineOfFailure(utf8, failedAt))};
        return reading;
    }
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
