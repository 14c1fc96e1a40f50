/*
 * Checks the rules that turn workbook cells, text lines and contact-list lines into ImportEntry
 * values, without opening a window or a database. Most checks are table-driven: a slot ending in
 * _data declares typed columns and adds rows, and Qt Test runs the slot of the same name once per
 * row, where QFETCH must ask for the same column names and types. Sheet checks build a SheetTable
 * with tableOf and reduce the imported rows with entriesOf. File checks hand raw bytes to
 * textFileImport, so decoding, line splitting and the rule for a single line are covered together.
 */
#include "app/phonebook/import/import_rules.h"
#include "app/phonebook/recipient_list_model.h"
#include "common/net/codepage.h"

#include <QtTest>

using namespace orv;

namespace {

// Feeds the rows to SheetTable in the order beginRow, addCell, finish. The first list becomes row
// 0, the header. A short list gets no cells for its missing columns, while "" is added as a cell,
// so both kinds of blank can be tested.
SheetTable tableOf(const QList<QStringList> &rows)
{
    SheetTable table;
    for (const QStringList &row : rows) {
        table.beginRow();
        for (int col = 0; col < row.size(); ++col)
            table.addCell(col, row[col]);
    }
    table.finish();
    return table;
}

// Header, then: a bare number, an empty phone cell, "name,number", a number with a name beside it.
const QList<QStringList> kSheet = {
    {"Όνομα", "Κινητό", "Μ1", "Μ2", "Μ3"},
    {"", "6971111111", "Κύριε", "", "x"},
    {"Ελένη", ""},
    {"", "Νίκος,6932222222"},
    {"Μαρία", "6944444444"},
};

using Entries = QList<ImportEntry>;

// Drops caption and sheetRow, so a comparison covers just name, mobile and variables. The caption
// test looks at the dropped fields itself.
Entries entriesOf(const QList<WorkbookImportRow> &rows)
{
    Entries entries;
    for (const WorkbookImportRow &row : rows)
        entries << row.entry;
    return entries;
}

} // namespace

// Qt Test finds the private slots through the meta-object, which is why the .moc file is included
// at the end: Q_OBJECT stands in a .cpp file here. A _data slot is not run as a test of its own;
// it feeds the slot whose name it extends.
class TestImportRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workbookNumberRule_data();
    void workbookNumberRule();
    void columnImportNamesAndRunningNumbers_data();
    void columnImportNamesAndRunningNumbers();
    void columnImportCaptionsShowUnnamedNumbers();
    void fixedLayoutImport_data();
    void fixedLayoutImport();
    void textLinesEndAtLfCrLfAndCr_data();
    void textLinesEndAtLfCrLfAndCr();
    void textLineRule_data();
    void textLineRule();
    void textFileSkipsBlankLinesButCountsThem();
    void textFileEncodings_data();
    void textFileEncodings();
    void textFileMixingEncodingsIsReadLineByLine();
    void groupExportReadsBack();
    void textFileThatIsNotAListFails_data();
    void textFileThatIsNotAListFails();
    void contactListLine_data();
    void contactListLine();
    void contactLineImport_data();
    void contactLineImport();
};

// Each row pairs a cell with the number to store and the caption to show. The two part ways when
// the cell is not plain digits: "306971234567" is stored as "+306971234567", but shown as "+30"
// put before the typed text, "+30306971234567".
void TestImportRules::workbookNumberRule_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("twoPieces");
    QTest::newRow("ten digits") << "6971234567"
                                << "+306971234567"
                                << "+306971234567" << false;
    QTest::newRow("already international") << "+306971234567"
                                           << "+306971234567"
                                           << "+306971234567" << false;
    QTest::newRow("starts with 30: normal form stored, caption as typed") << "306971234567"
                                                                          << "+306971234567"
                                                                          << "+30306971234567" << false;
    QTest::newRow("name and number") << "Νίκος,6932222222"
                                     << "+306932222222"
                                     << "+306932222222" << true;
    // The blank belongs to the second piece, so it survives in the caption ("+30 6932222222") and
    // is gone from the stored number.
    QTest::newRow("blank after the comma: normal form") << "Νίκος, 6932222222"
                                                        << "+306932222222"
                                                        << "+30 6932222222" << true;
    QTest::newRow("blanks before the number: normal form") << "  6988888888"
                                                           << "+306988888888"
                                                           << "+30  6988888888" << false;
    QTest::newRow("trailing blanks go") << "6971234567  "
                                        << "+306971234567"
                                        << "+306971234567  " << false;
    // A blank cell is not refused at this level: what remains after the blanks go is the bare
    // prefix "+30". Callers must not take a result as proof of a usable number.
    QTest::newRow("only blanks") << "   "
                                 << "+30"
                                 << "+30   " << false;
    // Only exactly two pieces mean "name,number". With three, the first piece is taken as the
    // number, so "a" gives "+30a" and the real number at the end is ignored.
    QTest::newRow("three pieces: the first is the number") << "a,b,6971234567"
                                                           << "+30a"
                                                           << "+30a" << false;
}

void TestImportRules::workbookNumberRule()
{
    QFETCH(QString, cell);
    QFETCH(QString, mobile);
    QFETCH(QString, shown);
    QFETCH(bool, twoPieces);
    const WorkbookNumber number = workbookNumber(cell);
    QCOMPARE(number.mobile, mobile);
    QCOMPARE(number.shown, shown);
    QCOMPARE(number.twoPieces(), twoPieces);
}

// The reading travels as an int and is cast back to Workbook::Reading in the test. Columns count
// from 0, so 1 is the "Κινητό" column of kSheet.
void TestImportRules::columnImportNamesAndRunningNumbers_data()
{
    QTest::addColumn<int>("reading");
    QTest::addColumn<int>("column");
    QTest::addColumn<Entries>("expected");
    // The empty phone cell of row 2 is skipped: .xls numbers by imported rows, .xlsx by sheet rows.
    QTest::newRow("xls, second column") << int(Workbook::Reading::Xls) << 1
                                        << Entries{{"1", "+306971111111", {}},
                                                   {"Νίκος", "+306932222222", {}},
                                                   {"Μαρία", "+306944444444", {}}};
    // Same result as for .xls, since the one unnamed number stands in the first data row, where
    // both ways of counting give 1. The caption test below is the one that tells them apart.
    QTest::newRow("xlsx, second column") << int(Workbook::Reading::Xlsx) << 1
                                         << Entries{{"1", "+306971111111", {}},
                                                    {"Νίκος", "+306932222222", {}},
                                                    {"Μαρία", "+306944444444", {}}};
    // Cells that hold no number come through too: "Κύριε" becomes "+30Κύριε". Column import
    // prefixes whatever the chosen column holds and leaves out just the rows where that cell is
    // empty or absent.
    QTest::newRow("xls, third column: names never from the first")
        << int(Workbook::Reading::Xls) << 2 << Entries{{"1", "+30Κύριε", {}}};
    QTest::newRow("xlsx, fifth column") << int(Workbook::Reading::Xlsx) << 4 << Entries{{"1", "+30x", {}}};
}

void TestImportRules::columnImportNamesAndRunningNumbers()
{
    QFETCH(int, reading);
    QFETCH(int, column);
    QFETCH(Entries, expected);
    QCOMPARE(entriesOf(columnImportRows(tableOf(kSheet), column, Workbook::Reading(reading))), expected);
}

// Sheet rows are 0 header, 1 number, 2 "Ann,number", 3 empty, 4 number. The last number is the
// third one imported but stands in row 4, so it is named "3" for .xls and "4" for .xlsx.
void TestImportRules::columnImportCaptionsShowUnnamedNumbers()
{
    const SheetTable sheet = tableOf({{"h"}, {"6971111111 "}, {"Ann,6932222222"}, {""}, {"6944444444"}});
    const QList<WorkbookImportRow> xls = columnImportRows(sheet, 0, Workbook::Reading::Xls);
    const QList<WorkbookImportRow> xlsx = columnImportRows(sheet, 0, Workbook::Reading::Xlsx);
    // A failed QCOMPARE leaves the function, so this size check also guards the indexing below it.
    QCOMPARE(xls.size(), 3);
    QCOMPARE(xls[0].caption, QStringLiteral("+306971111111 ")); // before trimming
    // An entry that brought its own name ("Ann") carries no caption; captions are for numbers
    // without a name.
    QCOMPARE(xls[1].caption, QString());
    QCOMPARE(xls[2].entry.name, QStringLiteral("3"));
    QCOMPARE(xlsx[2].entry.name, QStringLiteral("4"));
    QCOMPARE(xlsx[2].sheetRow, 4);
}

// Fixed layout means name in column 0, phone in column 1, variables in columns 2 to 4. Each
// variable gets a blank appended, so an empty or missing cell turns into " " and not "". A missing
// name is not replaced by a running number here, unlike in column import.
void TestImportRules::fixedLayoutImport_data()
{
    QTest::addColumn<int>("reading");
    QTest::addColumn<int>("chosenColumn");
    QTest::addColumn<QString>("besideNameNumber"); // first column of the "name,number" row
    QTest::addColumn<Entries>("expected");
    QTest::newRow("xls: names and variables with a trailing blank")
        << int(Workbook::Reading::Xls) << 0 << ""
        << Entries{{" ", "+306971111111", {"Κύριε ", " ", "x "}},
                   {"Νίκος", "+306932222222", {}},
                   {"Μαρία ", "+306944444444", {" ", " ", " "}}};
    // With column 0 as the chosen column, the name inside "Νίκος,6932222222" wins over "Άλλο" in
    // the first column. The variables of such a row stay an empty list, not three blanks.
    QTest::newRow("xlsx: variables with a trailing blank, names without")
        << int(Workbook::Reading::Xlsx) << 0 << "Άλλο"
        << Entries{{"", "+306971111111", {"Κύριε ", " ", "x "}},
                   {"Νίκος", "+306932222222", {}},
                   {"Μαρία", "+306944444444", {" ", " ", " "}}};
    // The same kind of row with column 1 chosen: now the first column's text replaces the name
    // written before the comma.
    QTest::newRow("name,number with the second column clicked and a first-column name")
        << int(Workbook::Reading::Xlsx) << 1 << "Πρώτη στήλη"
        << Entries{{"", "+306971111111", {"Κύριε ", " ", "x "}},
                   {"Πρώτη στήλη", "+306932222222", {}},
                   {"Μαρία", "+306944444444", {" ", " ", " "}}};
}

void TestImportRules::fixedLayoutImport()
{
    QFETCH(int, reading);
    QFETCH(int, chosenColumn);
    QFETCH(QString, besideNameNumber);
    QFETCH(Entries, expected);
    QList<QStringList> sheet = kSheet;
    // Row 3 is the "name,number" row, counting the header as 0. The change is made on a copy, so
    // kSheet stays the same for the other tests.
    sheet[3][0] = besideNameNumber;
    QCOMPARE(entriesOf(fixedLayoutImportRows(tableOf(sheet), chosenColumn, Workbook::Reading(reading))), expected);
}

// CR LF must count as one ending, otherwise each such line would be followed by a false empty one
// and the line numbers used as names would shift. An ending at the very end of the text does not
// open another line.
void TestImportRules::textLinesEndAtLfCrLfAndCr_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("LF") << "a\nb\n" << QStringList{"a", "b"};
    QTest::newRow("CR") << "a\rb\r" << QStringList{"a", "b"};
    QTest::newRow("mixed, last line unended") << "a\r\nb\nc\rd" << QStringList{"a", "b", "c", "d"};
    // The endings here are LF, LF, CR LF and CR, which gives "a", three empty lines and "b".
    QTest::newRow("empty lines kept") << "a\n\n\r\n\rb" << QStringList{"a", "", "", "", "b"};
    QTest::newRow("empty text") << "" << QStringList{};
}

void TestImportRules::textLinesEndAtLfCrLfAndCr()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QStringList got;
    // The views point into text, which lives until the end of the test; toString makes copies for
    // the comparison.
    for (QStringView line : textLines(text))
        got << line.toString();
    QCOMPARE(got, lines);
}

// The expected name "7" is the line number the test passes in, used whenever the line does not
// split into exactly two pieces at the comma.
void TestImportRules::textLineRule_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mobile");
    QTest::newRow("bare ten digits") << "6971234567"
                                     << "7"
                                     << "+306971234567";
    QTest::newRow("bare number starting with 30") << "306971234567"
                                                  << "7"
                                                  << "+306971234567";
    QTest::newRow("already international") << "+306971234567"
                                           << "7"
                                           << "+306971234567";
    // The name is not trimmed: blanks on both sides of it survive, whereas blanks around the
    // number go.
    QTest::newRow("name kept as written") << " Γιώργος Π. ,6971234567"
                                          << " Γιώργος Π. "
                                          << "+306971234567";
    QTest::newRow("blank after the comma: normal form") << "Άννα, 6971234567"
                                                        << "Άννα"
                                                        << "+306971234567";
    QTest::newRow("two pieces with 30: normal form") << "Άννα,306971234567"
                                                     << "Άννα"
                                                     << "+306971234567";
    // A comma within the name makes three pieces, so the first piece is read as the number, as for
    // workbook cells, and the name falls back to the line number.
    QTest::newRow("comma in the name: three pieces") << "Παπάς, Γιώργος,6971234567"
                                                     << "7"
                                                     << "+30Παπάς";
    QTest::newRow("trailing blanks go") << "6971234567   "
                                        << "7"
                                        << "+306971234567";
}

void TestImportRules::textLineRule()
{
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(QString, mobile);
    const ImportEntry entry = textLineEntry(line, 7);
    QCOMPARE(entry.name, name);
    QCOMPARE(entry.mobile, mobile);
    QVERIFY(entry.variables.isEmpty());
}

void TestImportRules::textFileSkipsBlankLinesButCountsThem()
{
    const TextImport result = textFileImport("6971111111\n\n   \r\nΆννα,6972222222\n6973333333");
    QVERIFY(!result.error);
    QCOMPARE(result.entries,
             (Entries{{"1", "+306971111111", {}}, {"Άννα", "+306972222222", {}}, {"5", "+306973333333", {}}}));
}

// One and the same line in four encodings must give one and the same entry. A byte-order mark must
// not end up in the name, or the comparison fails.
void TestImportRules::textFileEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("Γιώργος Παπαδόπουλος,6971234567\r\n");
    QTest::newRow("windows-1253, as the tree's export writes") << codepage::toWindows1253(text);
    QTest::newRow("utf-8") << text.toUtf8();
    QTest::newRow("utf-8 with byte-order mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QByteArray utf16("\xFF\xFE");
    // The length is given in bytes, two for each UTF-16 unit. It can't be left out: digits and the
    // comma have a zero byte in UTF-16, where a plain C string would end.
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QTest::newRow("utf-16 with byte-order mark") << utf16;
}

void TestImportRules::textFileEncodings()
{
    QFETCH(QByteArray, bytes);
    const TextImport result = textFileImport(bytes);
    QVERIFY(!result.error);
    QCOMPARE(result.entries, (Entries{{"Γιώργος Παπαδόπουλος", "+306971234567", {}}}));
}

// The Windows-1253 line makes the bytes as a whole invalid UTF-8, while reading everything as
// Windows-1253 would garble the other names. So the encoding has to be settled for each line. The
// lone CR after the third line checks that splitting works on such mixed bytes too.
void TestImportRules::textFileMixingEncodingsIsReadLineByLine()
{
    const QByteArray bytes = QStringLiteral("Γιώργος,6971234567\r\n").toUtf8() +
                             codepage::toWindows1253(QStringLiteral("Μαρία Νικολάου,6944000000\r\n")) +
                             QStringLiteral("Άννα,6932222222\rΖωή,6933333333").toUtf8();
    const TextImport result = textFileImport(bytes);
    QVERIFY(!result.error);
    QCOMPARE(result.entries, (Entries{{"Γιώργος", "+306971234567", {}},
                                      {"Μαρία Νικολάου", "+306944000000", {}},
                                      {"Άννα", "+306932222222", {}},
                                      {"Ζωή", "+306933333333", {}}}));
}

// Ties export and import together: a change to the format on one side must be matched on the
// other. The round trip holds for names without a comma, since a comma would add a third piece to
// the line.
void TestImportRules::groupExportReadsBack()
{
    const QList<Recipient> members = {{"Γιώργος Παπαδόπουλος", "+306971234567", {}}, {"Άννα", "+306932222222", {}}};
    const TextImport result = textFileImport(groupExportText(members));
    QVERIFY(!result.error);
    QCOMPARE(result.entries, (Entries{{"Γιώργος Παπαδόπουλος", "+306971234567", {}}, {"Άννα", "+306932222222", {}}}));
}

void TestImportRules::textFileThatIsNotAListFails_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("saying");
    // The explicit length 15 (ten digits, LF, four bytes) keeps the zero byte and what follows;
    // without it the array would end before the zero and hold a good list.
    QTest::newRow("binary") << QByteArray("6971234567\n\x00\x01\x02\xff", 15) << "δεν είναι αρχείο κειμένου";
    // One character over the limit. The expected text shows 1001, so 1000 is the longest line
    // accepted, and lines in messages count from 1.
    QTest::newRow("overlong line") << "6971234567\n" + QByteArray(kMaxImportLineLength + 1, '9') + "\n"
                                   << "Η γραμμή 2 του αρχείου έχει 1001 χαρακτήρες";
}

void TestImportRules::textFileThatIsNotAListFails()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, saying);
    const TextImport result = textFileImport(bytes);
    QVERIFY(result.error);
    QVERIFY(result.entries.isEmpty());
    QVERIFY2(result.error->description.contains(saying), qPrintable(result.error->description));
}

// A line is the position padded to five digits, then "last first" cut to 20 characters, then the
// mobile without its spaces. An empty expected line stands for no line at all.
void TestImportRules::contactListLine_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << 7 << "Γιώργος"
                           << "Παπάς"
                           << "+306971234567"
                           << "00007 | Παπάς Γιώργος | +306971234567";
    QTest::newRow("only spaces leave the number") << 1 << "A"
                                                  << "B"
                                                  << "+30 (697) 123-45 67"
                                                  << "00001 | B A | +30(697)123-4567";
    // "Αλεξανδρόπουλος" has 15 characters and the space makes 16, which leaves room for four of
    // the first name: "Κωνσ".
    QTest::newRow("name cut to 20") << 12 << "Κωνσταντίνος"
                                    << "Αλεξανδρόπουλος"
                                    << "697"
                                    << "00012 | Αλεξανδρόπουλος Κωνσ | 697";
    // The space between last and first name stays even when the first name is empty, hence the two
    // spaces before the bar.
    QTest::newRow("no first name") << 3 << ""
                                   << "Παπάς"
                                   << "697"
                                   << "00003 | Παπάς  | 697";
    QTest::newRow("six-digit position") << 123456 << "a"
                                        << "b"
                                        << "697"
                                        << "123456 | b a | 697";
    // A mobile made of spaces is empty once they are removed, and a contact without a number gets
    // no line.
    QTest::newRow("no mobile") << 2 << "a"
                               << "b"
                               << "  " << QString();
}

void TestImportRules::contactListLine()
{
    QFETCH(int, position);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, mobile);
    QFETCH(QString, line);
    // The orv:: is needed: inside this class the plain name would find the test slot
    // contactListLine before the function being tested.
    QCOMPARE(orv::contactListLine(position, first, last, mobile).value_or(QString()), line);
}

// The way back from the lines built above. Unlike the workbook and text rules, this one leaves the
// number as it stands: "697" gets no "+30".
void TestImportRules::contactLineImport_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mobile");
    QTest::newRow("plain") << "00007 | Παπάς Γιώργος | +306971234567"
                           << "Παπάς Γιώργος"
                           << "+306971234567";
    QTest::newRow("no first name: trailing space goes") << "00003 | Παπάς  | 697"
                                                        << "Παπάς"
                                                        << "697";
    QTest::newRow("bar inside the name stays in the name") << "00004 | Α|Β Γ | 697"
                                                           << "Α|Β Γ"
                                                           << "697";
    QTest::newRow("no number") << "00005 | Α | "
                               << ""
                               << "";
}

void TestImportRules::contactLineImport()
{
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(QString, mobile);
    const std::optional<ImportEntry> entry = contactLineEntry(line);
    // In the data an empty mobile means that no entry is expected, so this line covers both
    // outcomes and the comparisons below run just when there is an entry.
    QCOMPARE(entry.has_value(), !mobile.isEmpty());
    if (entry) {
        QCOMPARE(entry->name, name);
        QCOMPARE(entry->mobile, mobile);
    }
}

// No widget is used here, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestImportRules)
#include "tst_import_rules.moc"
