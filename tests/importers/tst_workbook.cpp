/*
 * Checks that Excel workbooks, old .xls and zipped .xlsx, are read into the text their cells show,
 * and that damaged, foreign or oversized ones are refused with the right error. A typical test
 * writes a workbook into a shared temporary directory or takes a fixture, opens it with
 * Workbook::open, reads a sheet into a SheetTable and compares it cell by cell with compareTable.
 * Failures travel in an AppError, which is looked at only after a call has failed. One table of
 * phone rows is the expected result for both formats, and also the source from which the .xlsx
 * samples are written. The rules that turn a number into text are tested directly, without a
 * workbook.
 */
#include "app/phonebook/import/number_format.h"
#include "app/phonebook/import/workbook.h"
#include "importers/sample_workbooks.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace orv;

namespace {

QString fixture(const QString &name)
{
    return qEnvironmentVariable("ORVANTA_FIXTURES") + QLatin1Char('/') + name;
}

// The rows of tests/fixtures/phones.xls, sheet "Πελάτες", as every reading must give them.
const QList<QStringList> kPhoneRows = {
    {"Όνομα", "Κινητό", "Μεταβλητή 1", "Μεταβλητή 2", "Μεταβλητή 3"},
    {"Γιώργος", "6971234567", "Κύριε", "", "42"},
    {"Μαρία", "6944000000", "Κυρία", "β", "γ"},
    {"", "Νίκος,6932222222"},
    {"Ελένη", ""},
    {"Κώστας", "+306977777777"},
    {"Άννα", "  6988888888"},
    {"Πέτρος", "306912345678"},
    {"Κενό", "   "},
    {"Ζωή", "6.5"},
};

// The same rows for the xlsx writer: the numbers of the .xls sample as numbers, the rest as text.
samples::Rows phoneRowsAsWritten()
{
    // Three of the texts go in as doubles, so reading has to turn 6971234567.0 back into
    // "6971234567". Text such as "306912345678" stays text, although it looks like a number.
    samples::Rows rows;
    for (const QStringList &texts : kPhoneRows) {
        QVariantList cells;
        for (const QString &text : texts) {
            // An empty text becomes an invalid QVariant, which keeps its place in the row so that
            // later cells do not move left.
            if (text.isEmpty())
                cells << QVariant();
            else if (text == "6971234567" || text == "42" || text == "6.5")
                cells << text.toDouble();
            else
                cells << text;
        }
        rows << cells;
    }
    return rows;
}

// A failed QCOMPARE returns from this helper only: the test is marked as failed, but the calling
// function goes on with its next line.
void compareTable(const SheetTable &table, const QList<QStringList> &expected)
{
    QCOMPARE(table.sheetRowCount(), expected.size());
    // Row 0 is the header, so there is one data row fewer than sheet rows. An empty expected list
    // would ask for -1, so an empty sheet has to be checked without this helper.
    QCOMPARE(table.dataRowCount(), expected.size() - 1);
    for (int row = 0; row < expected.size(); ++row) {
        // Six columns are one more than the widest expected row, so a stray cell past the fifth
        // column is noticed. value(col) gives an empty string past the end of a short row, which
        // means that missing cells must read as empty text.
        for (int col = 0; col < 6; ++col)
            QCOMPARE(table.text(row, col), expected[row].value(col));
    }
}

// Never fails by itself: the reason goes to the test log and the table comes back without rows, so
// the row count in compareTable is what fails.
SheetTable readFirstSheet(const QString &path)
{
    AppError error;
    auto workbook = Workbook::open(path, error);
    SheetTable table;
    if (!workbook)
        qWarning() << error.text();
    else if (!workbook->readSheet(0, table, error))
        qWarning() << error.text();
    return table;
}

} // namespace

class TestWorkbook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readingFollowsTheFileName_data();
    void readingFollowsTheFileName();
    void everyReadingGivesTheCellsAsText_data();
    void everyReadingGivesTheCellsAsText();
    void sheetNamesInWorkbookOrder();
    void xlsxDatesReadAsTheSheetShowsThem();
    void numberFormatsGiveTheTextTheSheetShows_data();
    void numberFormatsGiveTheTextTheSheetShows();
    void phoneNumbersKeepTheirDigitsWhateverTheFormat_data();
    void phoneNumbersKeepTheirDigitsWhateverTheFormat();
    void handMadeSheetLayouts_data();
    void handMadeSheetLayouts();
    void damagedOrForeignFilesFailClearly_data();
    void damagedOrForeignFilesFailClearly();
    void workbookSavedUnderTheOtherExtensionOpens();
    void numbersAreWrittenAsTheCellShowsThem_data();
    void numbersAreWrittenAsTheCellShowsThem();
    void zipBombsAreRefusedAsDamaged_data();
    void zipBombsAreRefusedAsDamaged();
    void longestCellReadsAndOneCharacterMoreIsRefused();

private:
    // One directory serves every test of the class and goes with the test object. The files
    // written by a _data slot therefore still exist when its test runs, but names must not clash
    // between tests; none.xlsx in particular has to stay unwritten.
    QTemporaryDir m_dir;
};

void TestWorkbook::readingFollowsTheFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("xlsx");
    QTest::newRow("xls") << "a.xls" << false;
    QTest::newRow("xlsx") << "a.xlsx" << true;
    QTest::newRow("capitals") << "A.XLSX" << true;
    QTest::newRow("mixed") << "a.XlSx" << true;
    // Anything but .xlsx, in capitals or not, gets a reading other than Xlsx; an unknown extension
    // is no error at this point.
    QTest::newRow("other") << "a.csv" << false;
}

void TestWorkbook::readingFollowsTheFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, xlsx);
    QCOMPARE(Workbook::readingFor(name) == Workbook::Reading::Xlsx, xlsx);
}

void TestWorkbook::everyReadingGivesTheCellsAsText_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("xls through freexl") << fixture("phones.xls");
    const QString shared = m_dir.filePath("shared.xlsx");
    const QString inlined = m_dir.filePath("inline.xlsx");
    // A QVERIFY that fails in a data slot ends it early, so the rows below are not added and the
    // test counts as failed.
    QVERIFY(samples::writeXlsx(shared, {{"Πελάτες", phoneRowsAsWritten()}}));
    QVERIFY(samples::writeXlsx(inlined, {{"Πελάτες", phoneRowsAsWritten()}}, true));
    QTest::newRow("xlsx with shared strings") << shared;
    QTest::newRow("xlsx with inline strings") << inlined;
}

void TestWorkbook::everyReadingGivesTheCellsAsText()
{
    QFETCH(QString, path);
    const SheetTable table = readFirstSheet(path);
    compareTable(table, kPhoneRows);
    // The width is that of the widest row, 5, though most rows hold two cells. Columns count from
    // 0, so header(1) is the second cell of the first row.
    QCOMPARE(table.columnCount(), 5);
    QCOMPARE(table.header(1), QStringLiteral("Κινητό"));
}

void TestWorkbook::sheetNamesInWorkbookOrder()
{
    AppError error;
    auto xls = Workbook::open(fixture("phones.xls"), error);
    QVERIFY(xls);
    QCOMPARE(xls->sheetNames(), QStringList({"Πελάτες", "Δεύτερο"}));
    SheetTable second;
    QVERIFY(xls->readSheet(1, second, error));
    compareTable(second, {{"Όνομα", "Κινητό"}, {"Μόνος", "6970000001"}});

    const QString path = m_dir.filePath("order.xlsx");
    // The names are out of alphabetical order, so sorting them would be noticed. The second sheet
    // has two rows and the third none, which matters for the reads below.
    QVERIFY(samples::writeXlsx(path, {{"Ζ", {{"a"}}}, {"Α", {{"b"}, {"c"}}}, {"Μ", {}}}));
    auto xlsx = Workbook::open(path, error);
    QVERIFY(xlsx);
    QCOMPARE(xlsx->sheetNames(), QStringList({"Ζ", "Α", "Μ"}));
    SheetTable table;
    // The same table is filled again and again. After these two rows the empty sheet must bring
    // the count back to 0, so readSheet has to replace old content, not add to it.
    QVERIFY(xlsx->readSheet(1, table, error));
    compareTable(table, {{"b"}, {"c"}});
    QVERIFY(xlsx->readSheet(2, table, error)); // an empty sheet: no header, no rows
    QCOMPARE(table.sheetRowCount(), 0);
    QCOMPARE(table.dataRowCount(), 0);
    // The workbook has sheets 0 to 2, so 3 is the first index past the end.
    QVERIFY(!xlsx->readSheet(3, table, error));
    QCOMPARE(error.number, WorkbookError::NoSuchSheet);
}

void TestWorkbook::xlsxDatesReadAsTheSheetShowsThem()
{
    const QString path = m_dir.filePath("dates.xlsx");
    // The dates lie on both sides of 29 February 1900, a day that Excel counts although it never
    // existed. Serial 1 is 1 January 1900, but from March 1900 on the days count from 30 December
    // 1899; a single starting day would get one of the two wrong.
    QVERIFY(samples::writeXlsx(path, {{"s", {{"Ημέρα"}, {QDate(2024, 3, 1)}, {QDate(1900, 1, 1)}}}}));
    compareTable(readFirstSheet(path), {{"Ημέρα"}, {"01/03/2024"}, {"01/01/1900"}});
}

// Expected texts use Greek separators, dot for thousands and comma for decimals, whereas the
// format codes always write them the other way round.
void TestWorkbook::numberFormatsGiveTheTextTheSheetShows_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shown");
    QTest::newRow("percent") << 0.1 << "0%" << "10%";
    QTest::newRow("percent, decimals") << 0.125 << "0.00%" << "12,50%";
    // The backslash makes the blank literal, and of the bracket only the € sign is shown, not the
    // locale number after the hyphen.
    QTest::newRow("euro after") << 1235.5 << "#,##0.00\\ [$€-408]" << "1.235,50 €";
    QTest::newRow("euro before") << 1235.5 << "[$€-408]\\ #,##0.00" << "€ 1.235,50";
    QTest::newRow("thousands") << 1234567.0 << "#,##0" << "1.234.567";
    QTest::newRow("decimals kept, not grouped") << 2.5 << "0.00" << "2,50";
    // A # place shows a digit only when there is one, so 2.5 has no trailing zero here, while 0.00
    // above gives "2,50".
    QTest::newRow("optional decimals") << 2.5 << "0.##" << "2,5";
    // With a single section the minus sign is added to the text. In the next row the second
    // section brings its own brackets, and adding a minus as well would give "-(5)".
    QTest::newRow("negative, one section") << -5.0 << "#,##0.00" << "-5,00";
    QTest::newRow("negative in brackets") << -5.0 << "0;(0)" << "(5)";
    // The sign has to be decided after rounding: -0.001 becomes 0.00 and must not read "-0,00".
    QTest::newRow("rounds to zero") << -0.001 << "0.00" << "0,00";
    // The third section is for zero and may hold nothing but quoted text, so no digit is shown.
    QTest::newRow("zero section") << 0.0 << "0;-0;\"κανένα\"" << "κανένα";
    QTest::newRow("quoted text") << 5.0 << "\"Πόντοι \"0" << "Πόντοι 5";
    // Day 46143 counted from 30 December 1899 is 1 May 2026.
    QTest::newRow("date") << 46143.0 << "dd/mm/yyyy" << "01/05/2026";
    QTest::newRow("built-in short date") << 46143.0 << builtInNumberFormat(14) << "1/5/2026";
    // The fraction is the part of the day that has passed: 0.75 × 24 = 18 hours.
    QTest::newRow("time") << 0.75 << "hh:mm" << "18:00";
    // The letter m has two meanings in this code: the month between d and y, the minutes after h.
    QTest::newRow("date and time") << 46143.5 << "d/m/yy h:mm" << "1/5/26 12:00";
    // Digits fill the places from the right: the last six go after the blank and 2101 is left
    // before it.
    QTest::newRow("phone with a blank") << 2101234567.0 << "0000 000000" << "2101 234567";
    // Formats that would lose a phone number's digits or carry no shown text of their own.
    QTest::newRow("scientific phone") << 6971234567.0 << "0.00E+00" << "6971234567";
    // General falls back to the plain number with a decimal point, so 2.5 stays "2.5" and does not
    // become "2,5". The fraction format below does the same with 0.5.
    QTest::newRow("general") << 2.5 << "General" << "2.5";
    QTest::newRow("text") << 6971234567.0 << "@" << "6971234567";
    QTest::newRow("fraction") << 0.5 << "# ?/?" << "0.5";
}

void TestWorkbook::phoneNumbersKeepTheirDigitsWhateverTheFormat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("text");
    // The import rules split a cell at its commas: a phone-sized number must not carry one.
    QTest::newRow("grouped with dots") << 6971234567.0 << "6.971.234.567" << "6.971.234.567";
    QTest::newRow("grouped with commas") << 6971234567.0 << "6,971,234,567" << "6971234567";
    // Split at the comma, this cell would give the import a second number, "00". The plain digits
    // are used instead.
    QTest::newRow("decimals after a comma") << 6971234567.0 << "6971234567,00" << "6971234567";
    QTest::newRow("scientific") << 6971234567.0 << "6,97E+09" << "6971234567";
    // The comma may stay in these two, since 1235 and 12.5 are too small to be phone numbers.
    QTest::newRow("an amount stays as shown") << 1235.0 << "1.235,00 €" << "1.235,00 €";
    QTest::newRow("a fraction stays as shown") << 12.5 << "12,50" << "12,50";
    // A cell that shows nothing still has a value, and the plain number stands in for the missing
    // text.
    QTest::newRow("nothing shown") << 2.5 << "" << "2.5";
}

void TestWorkbook::phoneNumbersKeepTheirDigitsWhateverTheFormat()
{
    QFETCH(double, value);
    QFETCH(QString, shown);
    // QTEST fetches the named column of the current row and compares with it, so that column needs
    // no QFETCH.
    QTEST(shownNumberText(value, shown), "text");
}

void TestWorkbook::numberFormatsGiveTheTextTheSheetShows()
{
    QFETCH(double, value);
    QFETCH(QString, code);
    QTEST(formattedNumber(value, code), "shown");
}

void TestWorkbook::handMadeSheetLayouts_data()
{
    QTest::addColumn<QByteArray>("sheetData");
    QTest::addColumn<QByteArray>("shared");
    QTest::addColumn<QList<QStringList>>("expected");
    // The two runs join into one text, and xml:space="preserve" keeps the blank at its end. The
    // rPh part also holds a t element, so collecting every t would add an "x".
    QTest::newRow("rich text, phonetic guide left out")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")
        << QByteArray("<si><r><t>Παπα</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">δόπουλος </t></r>"
                      "<rPh><t>x</t></rPh></si>")
        << QList<QStringList>{{"Παπαδόπουλος "}};
    // Of the formula cell only the stored result in v is read, not the formula in f. The boolean 1
    // becomes "TRUE", and an error keeps its code as text.
    QTest::newRow("inline rich text, formula text, booleans, errors")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>a</t></r><r><t>b</t></r></is></c>"
                      "<c r=\"B1\" t=\"str\"><f>A1</f><v>ab</v></c><c r=\"C1\" t=\"b\"><v>1</v></c>"
                      "<c r=\"D1\" t=\"e\"><v>#N/A</v></c></row>")
        << QByteArray() << QList<QStringList>{{"ab", "ab", "TRUE", "#N/A"}};
    // A cell without a reference follows the one before it: in the second row 3 sits at C2, so 4
    // lands in column D and the first two columns stay empty.
    QTest::newRow("cells and rows without references")
        << QByteArray("<row><c><v>1</v></c><c><v>2</v></c></row><row><c r=\"C2\"><v>3</v></c><c><v>4</v></c></row>")
        << QByteArray() << QList<QStringList>{{"1", "2"}, {"", "", "3", "4"}};
    // Rows 2 and 3 are filled in as empty so that row 4 keeps its place. Row 5 has only a styled
    // cell without a value and row 9 has no cells, so both are dropped and four rows remain.
    QTest::newRow("rows left out are empty rows; trailing empty rows dropped")
        << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"4\"><c r=\"B4\"><v>6971234567</v></c></row>"
                      "<row r=\"5\"><c r=\"A5\" s=\"1\"/></row><row r=\"9\"/>")
        << QByteArray() << QList<QStringList>{{"1"}, {}, {}, {"", "6971234567"}};
    // The reference decides the column, not the order in the file, and the gap at B1 reads as
    // empty text.
    QTest::newRow("cells out of column order")
        << QByteArray("<row r=\"1\"><c r=\"C1\"><v>3</v></c><c r=\"A1\"><v>1</v></c></row>") << QByteArray()
        << QList<QStringList>{{"1", "", "3"}};
    QTest::newRow("number written with an exponent")
        << QByteArray("<row r=\"1\"><c r=\"A1\"><v>6.971234567E9</v></c><c r=\"B1\"><v>1.0</v></c></row>")
        << QByteArray() << QList<QStringList>{{"6971234567", "1"}};
}

void TestWorkbook::handMadeSheetLayouts()
{
    QFETCH(QByteArray, sheetData);
    QFETCH(QByteArray, shared);
    QFETCH(QList<QStringList>, expected);
    // The row's name goes into the file name, so each layout gets a file of its own.
    const QString path = m_dir.filePath(QStringLiteral("made%1.xlsx").arg(QTest::currentDataTag()).remove(' '));
    QVERIFY(samples::writeSheetXml(path, sheetData, shared));
    compareTable(readFirstSheet(path), expected);
}

void TestWorkbook::damagedOrForeignFilesFailClearly_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("number");
    // Tells where the error must appear: true when open itself refuses the file, false when open
    // succeeds and reading the sheet fails.
    QTest::addColumn<bool>("failsOnOpen");
    // Stops the whole run if a sample cannot be written, because the rows built on it would then
    // fail for the wrong reason. The file is closed when the lambda returns, before a test opens
    // it.
    auto write = [this](const QString &name, const QByteArray &bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    };
    auto bytesOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QString good = m_dir.filePath("good.xlsx");
    QVERIFY(samples::writeXlsx(good, {{"s", phoneRowsAsWritten()}}));
    const QByteArray xlsx = bytesOf(good);
    const QByteArray xls = bytesOf(fixture("phones.xls"));

    QTest::newRow("missing file") << m_dir.filePath("none.xlsx") << WorkbookError::CannotOpen << true;
    QTest::newRow("text named xlsx") << write("text.xlsx", "Όνομα,Κινητό\n") << WorkbookError::NotAWorkbook << true;
    QTest::newRow("text named xls") << write("text.xls", "<html></html>") << WorkbookError::NotAWorkbook << true;
    QTest::newRow("empty xlsx") << write("empty.xlsx", "") << WorkbookError::NotAWorkbook << true;
    // A zip keeps its directory at the end, so the first half of the file has none.
    QTest::newRow("truncated xlsx") << write("cut.xlsx", xlsx.left(xlsx.size() / 2)) << WorkbookError::NotAWorkbook
                                    << true;
    QTest::newRow("truncated xls") << write("cut.xls", xls.left(1536)) << WorkbookError::NotAWorkbook << true;
    QTest::newRow("password-protected, xls name")
        << fixture("encrypted.xls") << WorkbookError::PasswordProtected << true;
    // The same bytes as the row above under the other extension: the answer must not depend on the
    // name.
    QTest::newRow("password-protected, xlsx name")
        << write("encrypted.xlsx", bytesOf(fixture("encrypted.xls"))) << WorkbookError::PasswordProtected << true;

    const QString foreign = m_dir.filePath("document.xlsx");
    QVERIFY(samples::writePackage(foreign, {{"content.xml", "<office:document-content/>"},
                                            {"mimetype", "application/vnd.oasis.opendocument.text"}}));
    // A sound zip with OpenDocument parts is told apart from a damaged file and gets
    // ReaderUnavailable, not NotAWorkbook.
    QTest::newRow("zip of another format") << foreign << WorkbookError::ReaderUnavailable << true;

    const QString noSheets = m_dir.filePath("nosheets.xlsx");
    QVERIFY(samples::writePackage(noSheets, {{"xl/workbook.xml", "<workbook><sheets/></workbook>"}}));
    // A workbook without sheets is refused on opening, with the same number that readSheet gives
    // for an index past the end.
    QTest::newRow("no sheets") << noSheets << WorkbookError::NoSuchSheet << true;

    const QString badXml = m_dir.filePath("badxml.xlsx");
    // The c element is never closed. Opening does not notice this; the error comes when the sheet
    // is parsed.
    QVERIFY(samples::writeSheetXml(badXml, "<row r=\"1\"><c r=\"A1\"><v>1</v></row>"));
    QTest::newRow("broken sheet xml") << badXml << WorkbookError::NotAWorkbook << false;

    const QString badIndex = m_dir.filePath("badindex.xlsx");
    // The cell asks for shared string 7, but the table holds only string 0.
    QVERIFY(
        samples::writeSheetXml(badIndex, "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>", "<si><t>a</t></si>"));
    QTest::newRow("shared string out of range") << badIndex << WorkbookError::NotAWorkbook << false;

    const QString hugeColumn = m_dir.filePath("column.xlsx");
    // ZZZZ is column 475,254, while an .xlsx sheet ends at XFD, column 16,384.
    QVERIFY(samples::writeSheetXml(hugeColumn, "<row r=\"1\"><c r=\"ZZZZ1\"><v>1</v></c></row>"));
    QTest::newRow("column beyond any sheet") << hugeColumn << WorkbookError::NotAWorkbook << false;
}

void TestWorkbook::damagedOrForeignFilesFailClearly()
{
    QFETCH(QString, path);
    QFETCH(int, number);
    QFETCH(bool, failsOnOpen);
    AppError error;
    auto workbook = Workbook::open(path, error);
    if (!failsOnOpen) {
        QVERIFY2(workbook, qPrintable(error.text()));
        SheetTable table;
        QVERIFY(!workbook->readSheet(0, table, error));
        QCOMPARE(table.sheetRowCount(), 0); // nothing half-read
    }
    // For the rows that fail on open there must be no workbook at all; the others have been
    // through the block above.
    QVERIFY(!failsOnOpen || !workbook);
    QCOMPARE(error.number, number);
    QVERIFY(!error.description.isEmpty());
    // The messages name the file so that the user knows which one is meant; ReaderUnavailable is
    // exempt from this check.
    if (number != WorkbookError::ReaderUnavailable)
        QVERIFY2(error.description.contains(QFileInfo(path).fileName()), qPrintable(error.description));
}

void TestWorkbook::workbookSavedUnderTheOtherExtensionOpens()
{
    const QString xlsxAsXls = m_dir.filePath("really-xlsx.xls");
    QVERIFY(samples::writeXlsx(xlsxAsXls, {{"Πελάτες", phoneRowsAsWritten()}}));
    // Content decides over the extension when a file is opened, although readingFor looks at the
    // name alone.
    compareTable(readFirstSheet(xlsxAsXls), kPhoneRows);
    const QString xlsAsXlsx = m_dir.filePath("really-xls.xlsx");
    // QFile::copy does not overwrite, so the target name must not be used by another test.
    QVERIFY(QFile::copy(fixture("phones.xls"), xlsAsXlsx));
    compareTable(readFirstSheet(xlsAsXlsx), kPhoneRows);
}

void TestWorkbook::numbersAreWrittenAsTheCellShowsThem_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("ten digits") << 6971234567.0 << "6971234567";
    QTest::newRow("international digits") << 306971234567.0 << "306971234567";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative") << -12.0 << "-12";
    QTest::newRow("fraction") << 6.5 << "6.5";
    // As doubles the sum is 0.30000000000000004, so the text has to be rounded to fewer digits
    // than the value carries.
    QTest::newRow("binary fraction") << 0.1 + 0.2 << "0.3";
}

void TestWorkbook::numbersAreWrittenAsTheCellShowsThem()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(numberCellText(value), text);
}

void TestWorkbook::zipBombsAreRefusedAsDamaged_data()
{
    using samples::Repeated;
    // The four parts of a Repeated are an opening, a piece, how often the piece is repeated, and a
    // closing. That describes tens of megabytes of XML in a few bytes of test data.
    QTest::addColumn<Repeated>("sheetData");
    QTest::addColumn<Repeated>("sharedItems");
    // A text of the greatest length a cell may have. The last row uses it in 1,100 cells: stored
    // once in the file, it would come to about 36 million characters if kept for each cell.
    const QByteArray longest = "<si><t>" + QByteArray(32767, 'x') + "</t></si>";
    // Each of these is a few tens of KB on disk.
    QTest::newRow("rows far beyond the compressed size")
        << Repeated{{}, "<row><c t=\"s\"><v>0</v></c><c><v>6971234567</v></c></row>", 800000, {}}
        << Repeated{"<si><t>a</t></si>", {}, 0, {}};
    QTest::newRow("shared strings far beyond the compressed size")
        << Repeated{"<row><c><v>1</v></c></row>", {}, 0, {}}
        << Repeated{{}, "<si><t>" + QByteArray(100, 'x') + "</t></si>", 400000, {}};
    // 40,000 pieces of 1,000 characters make one string of 40 million, so a limit on the number of
    // strings alone would not catch it.
    QTest::newRow("one endless shared string")
        << Repeated{"<row><c><v>1</v></c></row>", {}, 0, {}}
        << Repeated{"<si><t>", QByteArray(1000, 'x'), 40000, "</t></si>"};
    // The 40 million blanks add no cell and no text, so counting rows or characters kept does not
    // stop this one.
    QTest::newRow("padding between the cells")
        << Repeated{"<row><c><v>1</v></c></row>", QByteArray(1000, ' '), 40000, {}} << Repeated{};
    // Two million elements are opened and none is closed; a reader that calls itself for each
    // level could run out of stack.
    QTest::newRow("endless nesting of text runs")
        << Repeated{"<row><c><v>1</v></c></row>", {}, 0, {}} << Repeated{"<si>", "<r>", 2000000, {}};
    // Small on disk and even inflated, but the sheet repeats the longest text past what is kept.
    QTest::newRow("longest text repeated in every cell")
        << Repeated{{}, "<row><c t=\"s\"><v>0</v></c></row>", 1100, {}} << Repeated{longest, {}, 0, {}};
}

void TestWorkbook::zipBombsAreRefusedAsDamaged()
{
    QFETCH(samples::Repeated, sheetData);
    QFETCH(samples::Repeated, sharedItems);
    const QString path = m_dir.filePath(QStringLiteral("bomb.xlsx"));
    // Every data row uses the same file name, because the message checked below contains it. For
    // the first row there is nothing to remove, so the result is ignored.
    QFile::remove(path);
    QVERIFY(samples::writeSheetBomb(path, sheetData, sharedItems));
    // Makes sure that the sample is small on disk, so the refusal comes from what it unpacks to
    // and not from its file size.
    QVERIFY(QFileInfo(path).size() < 200 * 1024);
    AppError error;
    auto workbook = Workbook::open(path, error);
    // Opening has to succeed: the limits apply while the sheet and its strings are read.
    QVERIFY2(workbook, qPrintable(error.text()));
    SheetTable table;
    QVERIFY(!workbook->readSheet(0, table, error));
    QCOMPARE(table.sheetRowCount(), 0);
    QCOMPARE(error.number, WorkbookError::NotAWorkbook);
    QCOMPARE(error.description, QStringLiteral("Το αρχείο «bomb.xlsx» δεν είναι βιβλίο Excel ή είναι κατεστραμμένο."));
}

void TestWorkbook::longestCellReadsAndOneCharacterMoreIsRefused()
{
    // 32,767 characters is the most an Excel cell can hold. The text is stored both as a shared
    // and as an inline string, so both ways of reading must accept the full length.
    for (const int length : {32767, 32768}) {
        const QString path = m_dir.filePath(QStringLiteral("long%1.xlsx").arg(length));
        const QByteArray text(length, 'x');
        QVERIFY(samples::writeSheetXml(path,
                                       "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                                       "<c r=\"B1\" t=\"inlineStr\"><is><t>" + text + "</t></is></c></row>",
                                       "<si><t>" + text + "</t></si>"));
        AppError error;
        auto workbook = Workbook::open(path, error);
        QVERIFY(workbook);
        SheetTable table;
        const bool read = workbook->readSheet(0, table, error);
        QCOMPARE(read, length <= 32767);
        if (read) {
            QCOMPARE(table.text(0, 0), QString::fromLatin1(text));
            QCOMPARE(table.text(0, 1), QString::fromLatin1(text));
        } else {
            QCOMPARE(error.number, WorkbookError::NotAWorkbook);
        }
    }
}

QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
