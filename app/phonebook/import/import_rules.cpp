/*
 * Turns the raw content of workbooks, text files and mail-client contact lines into ImportEntry
 * values, without storing anything itself. Both workbook importers walk the data rows and pass
 * each phone cell through workbookNumber before choosing a name. Text files run through
 * decodeImportText, textLines and textLineEntry in that order, driven by textFileImport. These two
 * paths share storedNumber for the mobile, while contact lines keep the number as it stands in the
 * line, trimmed. Row and line numbers matter throughout, because entries without a name are named
 * after them.
 */
#include "app/phonebook/import/import_rules.h"

#include "app/phonebook/import/birth_date_column.h"
#include "app/storage/phone_number.h"
#include "common/net/codepage.h"

#include <QStringDecoder>

namespace orv {

namespace {

const QString kGreekPrefix = QStringLiteral("+30");

// The number a rule stores: the program's normal form of what the file gave, when it has one;
// otherwise the rule's own text, which the import then counts as having no usable mobile.
QString storedNumber(const QString &typed, const QString &prefixed)
{
    // The typed text is normalised, not the prefixed one, so the prefix a rule added cannot
    // influence the result; `prefixed` counts only when normalising fails.
    const PhoneNumber number = normalisePhoneNumber(typed);
    return number.isValid() ? number.number : prefixed.trimmed();
}

// Error number of an import file that cannot be a list of numbers (as for a damaged workbook).
constexpr int kNotAnImportFile = WorkbookError::NotAWorkbook;

} // namespace

// ---- Workbooks ----

WorkbookNumber workbookNumber(const QString &cell)
{
    // Only a cell with exactly one comma counts as "name,number". "Maria,690" gives typed "690"
    // and shown "+30690"; "690,691,692" has three pieces, so its first one is taken as the number.
    // Splitting an empty text still gives one empty piece, so pieces[0] exists in every case.
    WorkbookNumber number;
    number.pieces = cell.split(QLatin1Char(','));
    const QString typed = number.twoPieces() ? number.pieces[1] : number.pieces[0];
    number.shown = typed;
    if (!number.shown.startsWith(kGreekPrefix))
        number.shown.prepend(kGreekPrefix);
    number.mobile = storedNumber(typed, number.shown);
    return number;
}

QString workbookName(const WorkbookNumber &number, int chosenColumn, const QString &firstColumn, int runningNumber)
{
    // Columns count from 0, so 1 is the second column, and the text beside it in column 0 wins
    // even over a name inside the cell.
    if (chosenColumn == 1 && !firstColumn.isEmpty())
        return firstColumn;
    if (number.twoPieces())
        return number.pieces[0];
    return QString::number(runningNumber);
}

QList<WorkbookImportRow> columnImportRows(const SheetTable &sheet, int chosenColumn, Workbook::Reading reading)
{
    // Negative when the sheet has no birth date column; it is looked up once because it holds for
    // all rows.
    const int birthColumn = birthDateColumn(sheet);
    QList<WorkbookImportRow> rows;
    for (int row = 1; row <= sheet.dataRowCount(); ++row) {
        const QString cell = sheet.text(row, chosenColumn);
        if (cell.isEmpty())
            continue;
        const WorkbookNumber number = workbookNumber(cell);
        // With data row 2 empty, the entry from row 3 is number 2 in the Xls reading, which counts
        // the rows taken so far, and number 3 in the other.
        const int running = reading == Workbook::Reading::Xls ? int(rows.size()) + 1 : row;
        WorkbookImportRow imported;
        imported.sheetRow = row;
        imported.caption = number.twoPieces() ? QString() : number.shown;
        imported.entry.mobile = number.mobile;
        imported.entry.name = workbookName(number, chosenColumn, sheet.text(row, 0), running);
        // Mirrors the order of choices in workbookName: true exactly when that function fell
        // through to the running number. A change to one needs the same change in the other.
        imported.entry.numberedName = !number.twoPieces() && !(chosenColumn == 1 && !sheet.text(row, 0).isEmpty());
        if (birthColumn >= 0)
            takeBirthDate(imported.entry, sheet.text(row, birthColumn));
        rows << imported;
    }
    return rows;
}

QList<WorkbookImportRow> fixedLayoutImportRows(const SheetTable &sheet, int chosenColumn, Workbook::Reading reading)
{
    // The layout's texts carry one trailing blank, as the program has always stored them.
    const QString blank = QStringLiteral(" ");
    const int birthColumn = birthDateColumn(sheet);
    QList<WorkbookImportRow> rows;
    for (int row = 1; row <= sheet.dataRowCount(); ++row) {
        // The phone is read from the second column whatever `chosenColumn` says; that argument
        // only influences the name of a "name,number" cell.
        const QString cell = sheet.text(row, 1);
        if (cell.isEmpty())
            continue;
        const WorkbookNumber number = workbookNumber(cell);
        WorkbookImportRow imported;
        imported.sheetRow = row;
        imported.entry.mobile = number.mobile;
        // A "name,number" cell brings its own name, so the row gets neither caption nor variables.
        if (number.twoPieces()) {
            imported.entry.name = workbookName(number, chosenColumn, sheet.text(row, 0), row);
        } else {
            imported.caption = number.shown;
            imported.entry.name = sheet.text(row, 0) + (reading == Workbook::Reading::Xls ? blank : QString());
            // Empty cells are added too, as a single blank, so the list holds three values and
            // each keeps its position.
            for (int column = 2; column <= 4; ++column)
                imported.entry.variables << sheet.text(row, column) + blank;
        }
        if (birthColumn >= 0)
            takeBirthDate(imported.entry, sheet.text(row, birthColumn));
        rows << imported;
    }
    return rows;
}

// ---- Text files ----

QString decodeImportText(const QByteArray &bytes)
{
    // A byte-order mark names the encoding (UTF-8, or UTF-16 as some editors save "Unicode" text).
    if (const auto marked = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*marked);
        return decoder(bytes);
    }
    // Stateless makes a sequence cut off at the end of the data count as an error instead of being
    // held back for a next call. The result must be converted to a QString before hasError() is
    // asked, since the decoding happens in that conversion.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // A list put together from several files may mix UTF-8 lines with Windows-1253 ones: each
    // line is read in the encoding it is valid in, so no name comes in garbled.
    QString mixed;
    mixed.reserve(bytes.size());
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        // The line ends stay with their line, so joining the decoded pieces keeps every line break
        // and later line numbers still match the file. Taking the whole run also guarantees
        // progress when the text starts with a line end.
        while (end < bytes.size() && (bytes[end] == '\n' || bytes[end] == '\r'))
            ++end;
        const QByteArray line = bytes.mid(start, end - start);
        QStringDecoder lineUtf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString decoded = lineUtf8(line);
        mixed += lineUtf8.hasError() ? codepage::fromWindows1253(line) : decoded;
        start = end;
    }
    return mixed;
}

QList<QStringView> textLines(QStringView text)
{
    // The returned views point into the caller's text, which must outlive them. "a\r\n\r\nb" gives
    // "a", "" and "b": empty lines are kept so that positions stay true.
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch != u'\n' && ch != u'\r')
            continue;
        lines << text.mid(start, i - start);
        if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

ImportEntry textLineEntry(QStringView line, int lineNumber)
{
    // Exactly two pieces mean "name,number"; with any other count the first piece is the number
    // and the line number becomes the name.
    const QList<QStringView> pieces = line.split(u',');
    ImportEntry entry;
    QString number;
    if (pieces.size() == 2) {
        number = pieces[1].toString();
        if (!number.startsWith(kGreekPrefix))
            number.prepend(kGreekPrefix);
        entry.name = pieces[0].toString();
    } else {
        number = pieces[0].toString();
        // A bare number that already starts with "30" lacks only the plus sign: "3069" becomes
        // "+3069", while "69" becomes "+3069" through the full prefix.
        if (!number.startsWith(kGreekPrefix))
            number.prepend(number.startsWith(QLatin1String("30")) ? QStringLiteral("+") : kGreekPrefix);
        entry.name = QString::number(lineNumber);
        entry.numberedName = true;
    }
    entry.mobile = storedNumber(pieces.size() == 2 ? pieces[1].toString() : pieces[0].toString(), number);
    return entry;
}

TextImport textFileImport(const QByteArray &bytes)
{
    TextImport result;
    const QString text = decodeImportText(bytes);
    // Checked after decoding, because UTF-16 text with a byte-order mark has zero bytes inside
    // ordinary characters and must pass.
    if (text.contains(QChar(0))) {
        result.error = AppError{kNotAnImportFile, QStringLiteral("Το αρχείο δεν είναι αρχείο κειμένου.")};
        return result;
    }
    const QList<QStringView> lines = textLines(text);
    result.entries.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        if (line.size() > kMaxImportLineLength) {
            // Entries of earlier lines are dropped, so a refused file never yields a partial list.
            // The check comes before the blank test, so an overlong line of blanks refuses the
            // file too.
            result.entries.clear();
            result.error = AppError{kNotAnImportFile,
                                    QStringLiteral("Η γραμμή %1 του αρχείου έχει %2 χαρακτήρες· ένα αρχείο τηλεφώνων "
                                                   "έχει το πολύ %3 χαρακτήρες σε κάθε γραμμή.")
                                        .arg(i + 1)
                                        .arg(line.size())
                                        .arg(kMaxImportLineLength)};
            return result;
        }
        if (!line.trimmed().isEmpty())
            result.entries << textLineEntry(line, int(i) + 1);
    }
    return result;
}

// ---- Mail-client contacts ----

std::optional<QString> contactListLine(int position, const QString &firstName, const QString &lastName,
                                       const QString &mobile)
{
    // Works on a copy because remove() changes the string in place. A number made only of blanks
    // ends up empty and gives no line.
    const QString number = QString(mobile).remove(QLatin1Char(' '));
    if (number.isEmpty())
        return std::nullopt;
    // The limit covers last name, blank and first name together. Without a last name the text
    // starts with a blank, which contactLineEntry trims off again.
    const QString name = (lastName + QLatin1Char(' ') + firstName).left(20);
    const QString separator = QStringLiteral(" | ");
    return QString::number(position).rightJustified(5, QLatin1Char('0')) + separator + name + separator + number;
}

std::optional<ImportEntry> contactLineEntry(const QString &line)
{
    // The position comes first and the number last; a "|" inside a name stays part of the name.
    QStringList pieces = line.split(QLatin1Char('|'));
    // Three pieces are the minimum for position, name and number; this also keeps takeLast and
    // removeFirst below from running on an empty list.
    if (pieces.size() < 3)
        return std::nullopt;
    ImportEntry entry;
    entry.mobile = pieces.takeLast().trimmed();
    pieces.removeFirst();
    // For "00007 | A | B | 690" the pieces left are " A " and " B ", which join and trim to "A |
    // B".
    entry.name = pieces.join(QLatin1Char('|')).trimmed();
    if (entry.mobile.isEmpty())
        return std::nullopt;
    return entry;
}

} // namespace orv
