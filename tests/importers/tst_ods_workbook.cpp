// OpenDocument spreadsheets read as the Excel import window reads workbooks.
#include "app/phonebook/import/workbook.h"
#include "importers/sample_workbooks.h"
#include "importers/sheet_rows.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace orv;

namespace {

// The folder comes from ORVANTA_FIXTURES at each call. With the variable unset the result is
// "/contacts.ods", a path at the root of the disk, so the tests that read fixtures need it set,
// while the ones that write their own files run without it.
QString fixtureFile(const QString &name)
{
    return qEnvironmentVariable("ORVANTA_FIXTURES") + QLatin1Char('/') + name;
}


// Both arguments go into the XML unescaped, so text must already be valid UTF-8 markup. The extra
// attributes follow a closing quote directly and therefore have to begin with a space, as in
// cell("α", " table:number-columns-repeated=\"3\""). The type is fixed to string; cells of other
// types are spelled out where they are needed.
QByteArray cell(const QByteArray &text, const QByteArray &more = {})
{
    return "<table:table-cell office:value-type=\"string\"" + more + "><text:p>" + text + "</text:p></table:table-cell>";
}

using Rows = QList<QStringList>;

} // namespace

// Each _data slot fills the table for the slot of the same name, and Qt Test runs that slot once
// per row. The column names and types given to addColumn must match the QFETCH lines, or the fetch
// fails at run time.
class TestOdsWorkbook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void calcLayoutReadsAsTheSheetShows();
    void repeatedRowsAndColumns_data();
    void repeatedRowsAndColumns();
    void bombsAndDamagedFilesAreRefused_data();
    void bombsAndDamagedFilesAreRefused();
    void calcSheetsOfAnyRealSizeAreRead_data();
    void calcSheetsOfAnyRealSizeAreRead();

private:
    // One folder serves the whole run and goes away with the test object. Files written while a
    // _data slot builds its table are therefore still there when the rows are run.
    QTemporaryDir m_dir;
};

// The fixture has two sheets, and one table and one error object are used for all the reads. Blank
// rows between data stay, short rows are filled with empty strings to three columns, and
// "Νίκος,6932222222" stays a single cell in spite of its comma.
void TestOdsWorkbook::calcLayoutReadsAsTheSheetShows()
{
    AppError error;
    const auto workbook = Workbook::open(fixtureFile("contacts.ods"), error);
    QVERIFY2(workbook, qPrintable(error.text()));
    // The extension is matched without regard to case, and ods files share the Xlsx reading.
    QCOMPARE(Workbook::readingFor("contacts.ODS"), Workbook::Reading::Xlsx);
    QCOMPARE(workbook->sheetNames(), QStringList({"Πελάτες", "Δεύτερο"}));
    SheetTable table;
    QVERIFY2(workbook->readSheet(0, table, error), qPrintable(error.text()));
    // The million empty rows at the end are not rows of the table.
    QCOMPARE(sheetRows(table), (Rows{{"Όνομα", "Κινητό", "Μεταβλητή 1"},
                                  {"Γιώργος", "6.971.234.567", "Κύριε"},
                                  {"Μαρία Π.", "697 444  0000", "Κυρία"},
                                  {"", "", ""},
                                  {"", "", ""},
                                  {"Νίκος,6932222222", "", "x"},
                                  {"Ελένη", "6944000000", ""},
                                  {"Ελένη", "6944000000", ""}}));
    // The table still holds the first sheet here, so a read has to replace the old rows, not
    // append to them.
    QVERIFY(workbook->readSheet(1, table, error));
    QCOMPARE(sheetRows(table), (Rows{{"Όνομα", "Κινητό"}, {"Μόνος", "6970000001"}}));
    // Sheets count from 0, so 2 is the first index past the end.
    QVERIFY(!workbook->readSheet(2, table, error));
    QCOMPARE(error.number, WorkbookError::NoSuchSheet);
}

// Each body is the inside of one table. In the last row 6.9E9 shown as 6,90E+09 gives
// "6900000000", and 6,971,234,567 loses its commas; the currency cell keeps its shown "1.235,50 €"
// although its value is 1235.5. A cell without text falls back to its value, "2.5". Two paragraphs
// are joined by a line break, a tab element becomes a tab, and the annotation is left out.
void TestOdsWorkbook::repeatedRowsAndColumns_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Rows>("rows");
    // Three copies of α and one β make four columns.
    QTest::newRow("a value repeated over columns")
        << QByteArray("<table:table-row>" + cell("α", " table:number-columns-repeated=\"3\"") + cell("β") +
                      "</table:table-row>")
        << Rows{{"α", "α", "α", "β"}};
    // 2 + 3 + 1 gives six rows: a repeated empty row counts in full as long as data follows it.
    QTest::newRow("a data row repeated, empty rows between")
        << QByteArray("<table:table-row table:number-rows-repeated=\"2\">" + cell("α") +
                      "</table:table-row><table:table-row table:number-rows-repeated=\"3\"><table:table-cell/>"
                      "</table:table-row><table:table-row>" +
                      cell("β") + "</table:table-row>")
        << Rows{{"α"}, {"α"}, {""}, {""}, {""}, {"β"}};
    // Rows inside header and group elements are read in document order like plain ones. The first
    // row has 2 + 1 columns, the second 1 + 1, so the second gets an empty string at its end to
    // reach the width of three. A covered cell takes up a column just as an empty one does.
    QTest::newRow("empty cells repeated before a value, rows in groups")
        << QByteArray("<table:table-header-rows><table:table-row><table:table-cell "
                      "table:number-columns-repeated=\"2\"/>" +
                      cell("γ") + "</table:table-row></table:table-header-rows><table:table-row-group>"
                                  "<table:table-row><table:covered-table-cell table:number-columns-repeated=\"1\"/>" +
                      cell("δ") + "</table:table-row></table:table-row-group>")
        << Rows{{"", "", "γ"}, {"", "δ", ""}};
    // What the sheet shows; only a whole number in scientific form or grouped with commas (which
    // the import rules would split) is read from its value.
    QTest::newRow("cells as the sheet shows them")
        << QByteArray("<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"6.9E9\">"
                      "<text:p>6,90E+09</text:p></table:table-cell><table:table-cell office:value-type=\"date\" "
                      "office:date-value=\"2024-05-01T00:00:00\"><text:p>1/5/24</text:p></table:table-cell>"
                      "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"><text:p>ΑΛΗΘΕΣ"
                      "</text:p></table:table-cell><table:table-cell office:value-type=\"string\"><text:p>α</text:p>"
                      "<text:p>β<text:tab/>γ</text:p><office:annotation><text:p>σημείωση</text:p></office:annotation>"
                      "</table:table-cell><table:table-cell office:value-type=\"percentage\" office:value=\"0.1\">"
                      "<text:p>10%</text:p></table:table-cell><table:table-cell office:value-type=\"currency\" "
                      "office:value=\"1235.5\"><text:p>1.235,50 €</text:p></table:table-cell>"
                      "<table:table-cell office:value-type=\"float\" office:value=\"2.5\"/>"
                      "<table:table-cell office:value-type=\"float\" office:value=\"6971234567\"><text:p>"
                      "6,971,234,567</text:p></table:table-cell></table:table-row>")
        << Rows{{"6900000000", "1/5/24", "ΑΛΗΘΕΣ", "α\nβ\tγ", "10%", "1.235,50 €", "2.5", "6971234567"}};
}

void TestOdsWorkbook::repeatedRowsAndColumns()
{
    QFETCH(QByteArray, body);
    QFETCH(Rows, rows);
    // The same name is used for every data row, so each run overwrites the sheet of the one
    // before.
    const QString path = m_dir.filePath("sheet.ods");
    QVERIFY(samples::writeOds(path, {body, {}, 0, {}}));
    AppError error;
    const auto workbook = Workbook::open(path, error);
    QVERIFY2(workbook, qPrintable(error.text()));
    SheetTable table;
    QVERIFY2(workbook->readSheet(0, table, error), qPrintable(error.text()));
    QCOMPARE(sheetRows(table), rows);
}

void TestOdsWorkbook::bombsAndDamagedFilesAreRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("number");
    const QByteArray row = "<table:table-row>" + cell("6971234567") + "</table:table-row>";
    // The files are made while the table is built. QVERIFY returns without a value and can't be
    // used in a lambda that returns a path, so a failed write gives an empty string, which the
    // test checks first.
    auto write = [this](const char *name, const samples::Repeated &body) {
        const QString path = m_dir.filePath(QLatin1String(name));
        return samples::writeOds(path, body) ? path : QString();
    };
    // A sheet has 1,048,576 rows, and this repeat asks for one more.
    QTest::newRow("a data row repeated past the sheet")
        << write("rows.ods", {"<table:table-row table:number-rows-repeated=\"1048577\">" + cell("x") +
                                  "</table:table-row>",
                              {}, 0, {}})
        << WorkbookError::NotAWorkbook;
    QTest::newRow("a value repeated past the columns")
        << write("columns.ods", {"<table:table-row>" + cell("x", " table:number-columns-repeated=\"20000\"") +
                                     "</table:table-row>",
                                 {}, 0, {}})
        << WorkbookError::NotAWorkbook;
    // Each count fits a sheet on its own, but 1,000,000 × 16,000 is 16,000,000,000 cells. Checking
    // rows and columns separately would let it through; the product has to be limited too.
    QTest::newRow("repeats that multiply past what a reader keeps")
        << write("cells.ods", {"<table:table-row table:number-rows-repeated=\"1000000\">" +
                                   cell("x", " table:number-columns-repeated=\"16000\"") + "</table:table-row>",
                               {}, 0, {}})
        << WorkbookError::NotAWorkbook;
    // These rows really stand in the XML, with no repeat attribute. A million is below the sheet's
    // row limit, so counting rows would not refuse the file, yet the 200,000 customer rows of the
    // size test must still be read.
    QTest::newRow("zip bomb of rows") << write("bomb.ods", {{}, row, 1000000, {}}) << WorkbookError::NotAWorkbook;
    // Twenty characters end at "<table:table-cell of", in the middle of an attribute name.
    QTest::newRow("cut XML") << write("cut.ods", {"<table:table-row>" + cell("x").left(20), {}, 0, {}})
                             << WorkbookError::NotAWorkbook;
    const QString text = m_dir.filePath("letter.odt");
    // The package is a proper one for another kind of document, so the error must differ from the
    // one for a damaged file.
    samples::writePackage(text, {{"mimetype", "application/vnd.oasis.opendocument.text"},
                                 {"content.xml", "<office:document-content/>"}});
    QTest::newRow("a text document") << text << WorkbookError::ReaderUnavailable;
    const QString locked = m_dir.filePath("locked.ods");
    // The content is not XML, as with encrypted data, and only the encryption-data element in the
    // manifest tells why. The user must hear of a password, not of a damaged workbook.
    samples::writePackage(locked, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                   {"content.xml", "\x01\x02"},
                                   {"META-INF/manifest.xml", "<manifest:manifest><manifest:file-entry><manifest:"
                                                             "encryption-data/></manifest:file-entry></manifest:"
                                                             "manifest>"}});
    QTest::newRow("password") << locked << WorkbookError::PasswordProtected;
}

// A file may be refused on opening or only when its sheet is read; both are accepted, and the same
// error object carries the number either way. A refused read must leave no rows behind, so that a
// half-read sheet can't be imported.
void TestOdsWorkbook::bombsAndDamagedFilesAreRefused()
{
    QFETCH(QString, file);
    QFETCH(int, number);
    // Without this check a sample that could not be written might pass as a refused one.
    QVERIFY(!file.isEmpty());
    AppError error;
    auto workbook = Workbook::open(file, error);
    if (workbook) {
        SheetTable table;
        QVERIFY(!workbook->readSheet(0, table, error));
        QCOMPARE(table.sheetRowCount(), 0);
    }
    QCOMPARE(error.number, number);
    QVERIFY(!error.description.isEmpty());
}

void TestOdsWorkbook::calcSheetsOfAnyRealSizeAreRead_data()
{
    QTest::addColumn<QString>("calcTemplate");
    QTest::addColumn<int>("customers");
    // Calc's content.xml packs 26 to 36 times, past the old inflate-ratio rule from 7,000 rows on.
    for (const int customers : {50000, 200000}) {
        QTest::addRow("ods, %d rows", customers) << "calc-template.ods" << customers;
        QTest::addRow("xlsx, %d rows", customers) << "calc-template.xlsx" << customers;
    }
}

void TestOdsWorkbook::calcSheetsOfAnyRealSizeAreRead()
{
    QFETCH(QString, calcTemplate);
    QFETCH(int, customers);
    // The suffix is kept because the file name decides the reading, and the last check below also
    // looks at it. Both sizes of a format share one name, so the larger file replaces the smaller.
    const QString path = m_dir.filePath(QStringLiteral("grown.") + QFileInfo(calcTemplate).suffix());
    QVERIFY(samples::growCalcTemplate(fixtureFile(calcTemplate), path, customers));
    AppError error;
    const auto workbook = Workbook::open(path, error);
    QVERIFY2(workbook, qPrintable(error.text()));
    QCOMPARE(workbook->sheetNames(), QStringList{"Πελάτες"});
    SheetTable table;
    QVERIFY2(workbook->readSheet(0, table, error), qPrintable(error.text()));
    QCOMPARE(table.dataRowCount(), customers);
    // Name, mobile, the discount as a percentage and the balance in euro, as Calc shows them.
    for (const int customer : {1, customers / 2, customers}) {
        // Row numbers equal customer numbers here, starting at 1. For 50,000 customers the rows
        // checked are 1, 25,000 and 50,000, so a row lost or doubled on the way shows up in the
        // middle or at the end.
        const QStringList shown = samples::calcCustomerRow(customer);
        for (int column = 0; column < shown.size(); ++column)
            QCOMPARE(table.text(customer, column), shown.at(column));
    }
    QCOMPARE(table.text(1, 4), QStringLiteral("01/05/2026"));
    // Thousands: Calc's text in the sheet's own language; Excel's format in the Greek one.
    QCOMPARE(table.text(1, 5), path.endsWith(QLatin1String(".ods")) ? QStringLiteral("12,345.50") : QStringLiteral("12.345,50"));
}

// The class with Q_OBJECT is defined in this .cpp, so its moc file has to be included after it.
QTEST_GUILESS_MAIN(TestOdsWorkbook)
#include "tst_ods_workbook.moc"
