/*
 * Checks how a grid leaves the program as a fixed-column text report or as an xlsx workbook, and
 * how cell texts are read and shown on the way. Small in-memory models are wrapped in a grid
 * source and exported, and the result is read back: the text as raw bytes, the workbook by
 * unpacking its zip entries and parsing their XML. Recorders stand in for the dialogs and the
 * desktop during a test, so messages and opened files can be compared afterwards. Tests that write
 * to a fixed path share one data folder, so a leftover there could reach the next test.
 */
#include "app/reports/grid_export.h"
#include "app/reports/message_list_model.h"
#include "app/storage/database.h"
#include "common/folders.h"
#include "common/ui/desktop.h"
#include "common/ui/scripteddialogs.h"

#include <QBuffer>
#include <QDir>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QtTest>

#include <unzip.h>

using namespace orv;
using namespace orv::reports;

namespace {

// A message-list shaped model: 13 fields, the phone in field 4, Msgid in 7, Status in 8.
std::unique_ptr<QStandardItemModel> messageModel(const QList<QStringList> &phoneMsgidStatus)
{
    auto model = std::make_unique<QStandardItemModel>(int(phoneMsgidStatus.size()), 13);
    for (int row = 0; row < phoneMsgidStatus.size(); ++row) {
        model->setItem(row, 4, new QStandardItem(phoneMsgidStatus[row][0]));
        model->setItem(row, 7, new QStandardItem(phoneMsgidStatus[row][1]));
        model->setItem(row, 8, new QStandardItem(phoneMsgidStatus[row][2]));
    }
    return model;
}

// Unpacks one entry of the zip at path, entry being its full name inside the archive. A file that
// does not open or an entry that is absent gives an empty array, which the caller's own comparison
// then has to catch.
QByteArray zipEntry(const QString &path, const QString &entry)
{
    QByteArray data;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return data;
    // The 1 asks minizip for a case-sensitive name match. The order matters: unzOpenCurrentFile
    // opens the entry that unzLocateFile has just made current.
    if (unzLocateFile(zip, entry.toUtf8().constData(), 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buffer[8192];
        int read = 0;
        // One call unpacks at most 8192 bytes, so an entry of 20000 bytes comes as 8192, 8192 and
        // 3616 before the 0 that marks its end. A negative value is a read error and ends the loop
        // as well.
        while ((read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            data.append(buffer, read);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return data;
}

// One cell as the sheet stores it. A cell that exists only for its format has a style and an empty
// value, so being in the map and having a value are two different things.
struct SheetCell
{
    bool isText = false;
    QString value; // empty for a blank cell
    QString style; // the cell's format number, "" without one
};

// Cells of the first sheet by reference ("A1"), blank ones with a format included, shared and
// inline strings resolved.
QMap<QString, SheetCell> sheetCells(const QString &path)
{
    // Strings are gathered in document order because a cell refers to one by its position. This
    // holds while a shared entry has a single t element; an entry split into several runs would
    // shift the positions after it.
    QStringList shared;
    QXmlStreamReader strings(zipEntry(path, QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd()) {
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"t")
            shared << strings.readElementText();
    }
    QMap<QString, SheetCell> cells;
    QXmlStreamReader xml(zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    // Both outlive a pass of the loop: a c element sets them, and the v or t inside it, met on a
    // later pass, uses them to find its cell.
    QString ref, type;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"c") {
            ref = xml.attributes().value("r").toString();
            type = xml.attributes().value("t").toString();
            // Entered before any value is seen, so a blank cell with a format still gets into the
            // map, while a reference the sheet does not hold stays out of it.
            cells[ref] = {false, QString(), xml.attributes().value("s").toString()};
        } else if (xml.name() == u"v") {
            const QString value = xml.readElementText();
            cells[ref].isText = type == u"s";
            // For type s the number in v is an index, 0 being the first shared string; one past
            // the end gives an empty string. Otherwise the number's own text is kept, such as
            // 1234.5, and compared as text.
            cells[ref].value = cells[ref].isText ? shared.value(value.toInt()) : value;
        } else if (xml.name() == u"t" && type == u"inlineStr") {
            cells[ref].isText = true;
            cells[ref].value = xml.readElementText();
        }
    }
    return cells;
}

QPair<bool, QString> typed(const SheetCell &cell)
{
    return {cell.isText, cell.value};
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the test of the same name, and init and cleanup run around each row of it.
class TestExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void textReportPlacesColumns_data();
    void textReportPlacesColumns();
    void textReportIsWindows1253WithCrLf();
    void textReportThatCannotBeWrittenKeepsOldFile();
    void textReportWrittenAndOpened();
    void cellNumbersFollowLocale_data();
    void cellNumbersFollowLocale();
    void cellDatesDropTimeOfDay();
    void workbookHoldsWholeGridAsTypedCells();
    void workbookCoversMoreThan26Columns();
    void workbookWithoutSpreadsheetProgramIsKeptAndShown();
    void queryGridReadsRowsInAnyOrder();
    void storedDatesShowAsTheUserWritesThem_data();
    void storedDatesShowAsTheUserWritesThem();

private:
    ScriptedDialogs *m_dialogs = nullptr;
    RecordingDesktop *m_desktop = nullptr;
    // Fixed so that results do not hang on the machine's locale: decimal comma, point between
    // thousands, day before month.
    const QLocale m_greek{QLocale::Greek, QLocale::Greece};
};

void TestExport::init()
{
    m_dialogs = ScriptedDialogs::install();
    m_desktop = RecordingDesktop::install();
}

// Clears report.txt away whatever it is. One test makes a folder of that name and others a file,
// hence two calls: QFile::remove does not take a folder, and removeRecursively does nothing where
// no folder exists.
void TestExport::cleanup()
{
    Desktop::install(nullptr);
    QFile::remove(folders::dataFile(QStringLiteral("report.txt")));
    QDir(folders::dataFile(QStringLiteral("report.txt"))).removeRecursively();
}

// The expected lines start the phone in column 1, the id in column 15 and the status in column 65.
// A text that runs past the start of the next column sends that column to a new line, padded to
// its usual place.
void TestExport::textReportPlacesColumns_data()
{
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QString>("line");
    const QString to15(14, u' ');
    QTest::newRow("short phone") << QStringList{"+306971234567", "1234", "Delivered"}
                                 << "+306971234567 1234" + QString(46, u' ') + "Delivered\r\n";
    // A phone that fills its 14 characters exactly leaves no blank before the id, yet the line
    // does not break: 14 + 1 + 49 = 64.
    QTest::newRow("14 characters reach column 15")
        << QStringList{"+3069712345678", "1", "Sent"} << "+30697123456781" + QString(49, u' ') + "Sent\r\n";
    QTest::newRow("15 characters push the id down")
        << QStringList{"+30697123456789", "77", "Sent"}
        << "+30697123456789\r\n" + to15 + "77" + QString(48, u' ') + "Sent\r\n";
    // The 1, 13 blanks and 51 characters come to 65, one more than the 64 places before the status
    // column, so the status moves down.
    QTest::newRow("long id pushes the status down")
        << QStringList{"1", QString(51, u'x'), "Queued"}
        << "1" + QString(13, u' ') + QString(51, u'x') + "\r\n" + QString(64, u' ') + "Queued\r\n";
    // The id's own line break starts the count again, so the status needs all 64 blanks and no
    // second line break is added.
    QTest::newRow("id ending in a line break")
        << QStringList{"2", "55\r\n", "Sent"} << "2" + QString(13, u' ') + "55\r\n" + QString(64, u' ') + "Sent\r\n";
    QTest::newRow("empty cells") << QStringList{"", "", ""} << QString(64, u' ') + "\r\n";
}

void TestExport::textReportPlacesColumns()
{
    QFETCH(QStringList, row);
    QFETCH(QString, line);
    auto model = messageModel({row});
    QCOMPARE(TextReportExporter::reportText(ModelGridSource(model.get())), line);
}

// The Greek word must come out as one byte per letter, seven for Άγνωστο. The padding follows the
// id's length: 13 + 1 + 1 + 49 = 64 in the first line, and one blank fewer after the two-digit id
// in the second.
void TestExport::textReportIsWindows1253WithCrLf()
{
    auto model = messageModel({{"+306971234567", "9", "Άγνωστο"}, {"+306931111111", "10", "Success"}});
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TextReportExporter exporter;
    QVERIFY(exporter.exportToDevice(ModelGridSource(model.get()), &buffer));
    const QByteArray expected = "+306971234567 9" + QByteArray(49, ' ') + "\xA2\xE3\xED\xF9\xF3\xF4\xEF\r\n" +
                                "+306931111111 10" + QByteArray(48, ' ') + "Success\r\n";
    QCOMPARE(buffer.data(), expected);
}

void TestExport::textReportThatCannotBeWrittenKeepsOldFile()
{
    // A folder in the way of the file: the export cannot write it, whoever runs the test.
    const QString path = folders::dataFile(QStringLiteral("report.txt"));
    QVERIFY(QDir().mkpath(path));
    // A file inside the folder shows that the failed export has not cleared it away. The test's
    // own source is copied because it is sure to exist.
    QVERIFY(QFile::copy(QFINDTESTDATA("tst_export.cpp"), path + "/keep"));
    auto model = messageModel({{"1", "2", "3"}});
    exportTextReport(ModelGridSource(model.get()));
    QCOMPARE(m_dialogs->shown().size(), 1);
    QVERIFY(m_dialogs->last().message.text.startsWith(QStringLiteral("75 - Δεν ήταν δυνατό να γραφτεί το αρχείο")));
    QVERIFY(m_desktop->opened.isEmpty());
    QVERIFY(QFileInfo(path).isDir());
    QVERIFY(QFile::exists(path + "/keep"));
}

void TestExport::textReportWrittenAndOpened()
{
    auto model = messageModel({{"+306971234567", "1", "Sent"}});
    exportTextReport(ModelGridSource(model.get()));
    const QString path = folders::dataFile(QStringLiteral("report.txt"));
    QCOMPARE(m_desktop->opened, QStringList{path});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().endsWith("Sent\r\n"));
    QVERIFY(m_dialogs->shown().isEmpty());
}

// A text counts as a number only when written the Greek way; anything else must stay text, or a
// phone number would lose its plus or its leading zeros. The value column matters only where
// isNumber is true.
void TestExport::cellNumbersFollowLocale_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");
    QTest::newRow("decimal comma") << "12,5" << true << 12.5;
    QTest::newRow("thousands point") << "1.234,5" << true << 1234.5;
    QTest::newRow("integer id") << "4711" << true << 4711.0;
    QTest::newRow("zero point five") << "0,5" << true << 0.5;
    QTest::newRow("negative") << "-3" << true << -3.0;
    QTest::newRow("point as decimal") << "12.5" << false << 0.0;
    QTest::newRow("phone with plus") << "+306971234567" << false << 0.0;
    QTest::newRow("leading zeros") << "00306971234567" << false << 0.0;
    // A double cannot hold these 17 digits exactly: the nearest value is 12345678901234568.
    QTest::newRow("too many digits") << "12345678901234567" << false << 0.0;
    QTest::newRow("word") << "Delivered" << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("groups of three") << "1.234.567" << true << 1234567.0;
    QTest::newRow("group of two") << "1.23,5" << false << 0.0;
    QTest::newRow("zero before a group") << "0.234" << false << 0.0;
    QTest::newRow("no fraction digits") << "12," << true << 12.0;
    QTest::newRow("no whole digits") << ",5" << true << 0.5;
    QTest::newRow("exponent") << "1,5e3" << true << 1500.0;
    QTest::newRow("blanks around") << " 42 " << true << 42.0;
    QTest::newRow("blank inside") << "1 234" << false << 0.0;
    QTest::newRow("huge exponent") << "1e999" << false << 0.0;
    QTest::newRow("very long") << "1" + QString(70, u'0') << false << 0.0;
}

void TestExport::cellNumbersFollowLocale()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    const auto number = CellReader(m_greek).number(text);
    QCOMPARE(number.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*number, value);
}

// A time after the day is accepted, with or without seconds, and dropped. A text with no day, an
// impossible day or hour, a two-digit year or words after the date gives nullopt and not a guess.
void TestExport::cellDatesDropTimeOfDay()
{
    const CellReader greek(m_greek);
    QCOMPARE(greek.date(u"20/12/2026"), QDate(2026, 12, 20));
    QCOMPARE(greek.date(u"5/3/2012 09:05:00"), QDate(2012, 3, 5));
    QCOMPARE(greek.date(u"5/3/2012 9:05"), QDate(2012, 3, 5));
    QCOMPARE(greek.date(u"2026-12-20T10:15:00"), QDate(2026, 12, 20));
    QCOMPARE(greek.date(u"2026-12-20"), QDate(2026, 12, 20));
    QCOMPARE(greek.date(u"10:15:00"), std::nullopt);
    QCOMPARE(greek.date(u"32/12/2026"), std::nullopt);
    QCOMPARE(greek.date(u"29/2/2025"), std::nullopt);
    QCOMPARE(greek.date(u"20/12/26"), std::nullopt);
    QCOMPARE(greek.date(u"20/12/2026 later"), std::nullopt);
    QCOMPARE(greek.date(u"20/12/2026 24:00"), std::nullopt);
    // The day and month follow the locale's order.
    const CellReader american(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(american.date(u"12/20/2026"), QDate(2026, 12, 20));
    QCOMPARE(CellReader(QLocale(QLocale::German, QLocale::Germany)).date(u"20.12.2026"), QDate(2026, 12, 20));
}

void TestExport::workbookHoldsWholeGridAsTypedCells()
{
    // One model row of four fields is a grid of 2 by 5: the source adds a header row on top and a
    // selector column on the left. Field 0 therefore lands in column B.
    QStandardItemModel model(1, 4);
    model.setHorizontalHeaderLabels({"ID", "Ημερομηνία", "Τηλέφωνο", "Status"});
    const QStringList row{"1.234,5", "20/12/2026 10:15:00", "+306971234567", "Delivered"};
    for (int column = 0; column < row.size(); ++column)
        model.setItem(0, column, new QStandardItem(row[column]));
    const QString path = QDir(folders::dataDir()).filePath("grid.xlsx");
    WorkbookExporter exporter(m_greek);
    QVERIFY2(exporter.exportToFile(ModelGridSource(&model), 2, 5, 1, "Λίστα", path),
             qPrintable(exporter.errorString()));

    const auto cells = sheetCells(path);
    // The header row as the grid shows it, the selector column's header left empty.
    QCOMPARE(cells.value("A1").value, QString());
    QCOMPARE(typed(cells.value("B1")), qMakePair(true, QStringLiteral("ID")));
    QCOMPARE(cells.value("C1").value, QStringLiteral("Ημερομηνία"));
    QVERIFY(!cells.contains("A2"));
    QCOMPARE(typed(cells.value("B2")), qMakePair(false, QStringLiteral("1234.5")));
    // 1 January 2026 is serial day 46023 and 20 December comes 353 days later, which gives 46376.
    // The time is dropped; 10:15 would have added a fraction.
    QCOMPARE(typed(cells.value("C2")), qMakePair(false, QStringLiteral("46376"))); // 20 Dec 2026 as a serial day
    QCOMPARE(typed(cells.value("D2")), qMakePair(true, QStringLiteral("+306971234567")));
    QCOMPARE(cells.value("E2").value, QStringLiteral("Delivered"));
    // The grid style sets the whole header row apart, the empty A1 included, and nothing else.
    const QString header = cells.value("A1").style;
    QVERIFY(!header.isEmpty());
    for (const QString &ref : {"B1", "C1", "D1", "E1"})
        QCOMPARE(cells.value(ref).style, header);
    for (const QString &ref : {"B2", "C2", "D2", "E2"})
        QVERIFY(cells.value(ref).style != header);
    const QByteArray workbook = zipEntry(path, "xl/workbook.xml");
    QVERIFY(workbook.contains(QStringLiteral("name=\"Λίστα\"").toUtf8()));
    // Columns fitted to their longest text: the phone number's 13 characters and a margin.
    QVERIFY(zipEntry(path, "xl/worksheets/sheet1.xml").contains("<col min=\"4\" max=\"4\" width=\"15."));
}

void TestExport::workbookCoversMoreThan26Columns()
{
    // 29 fields and the selector column make 30 grid columns. Z is the 26th, so the last one is
    // AD. The headers alternate between empty and one repeated word, so they cannot serve as
    // unique column names.
    QStandardItemModel model(3, 29);
    for (int column = 0; column < 29; ++column) {
        model.setHeaderData(column, Qt::Horizontal, column % 2 ? QStringLiteral("Same") : QString());
        for (int row = 0; row < 3; ++row)
            model.setItem(row, column, new QStandardItem(QStringLiteral("r%1").arg(row)));
    }
    const QString path = QDir(folders::dataDir()).filePath("wide.xlsx");
    WorkbookExporter exporter(m_greek);
    QVERIFY(exporter.exportToFile(ModelGridSource(&model), 4, 30, 1, QString(), path));
    const auto cells = sheetCells(path);
    QCOMPARE(cells.value("AD4").value, QStringLiteral("r2"));
    QCOMPARE(cells.value("AD1").style, cells.value("A1").style);
    QCOMPARE(cells.value("AC1").value, QStringLiteral("Same")); // headers as the grid shows them
    QVERIFY(zipEntry(path, "xl/worksheets/sheet1.xml").contains("<dimension ref=\"A1:AD4\"/>"));
    QVERIFY(zipEntry(path, "xl/workbook.xml").contains("name=\"Sheet1\""));
}

void TestExport::workbookWithoutSpreadsheetProgramIsKeptAndShown()
{
    m_desktop->handlersAvailable = false;
    auto model = messageModel({{"1", "2", "3"}});
    const ModelGridSource grid(model.get());
    FlexGrid_To_Excel(grid, grid.rowCount(), grid.columnCount(), 1, QStringLiteral("Λίστα/1"));
    QCOMPARE(m_dialogs->shown().size(), 1);
    const QString text = m_dialogs->last().message.text;
    QVERIFY2(text.startsWith(QStringLiteral("Δεν βρέθηκε πρόγραμμα λογιστικών φύλλων (όπως το LibreOffice Calc) για "
                                            "να ανοίξει τη λίστα. Η λίστα αποθηκεύτηκε στο αρχείο:\n")),
             qPrintable(text));
    QCOMPARE(m_dialogs->last().message.title, QStringLiteral("Εξαγωγή λίστας"));
    QVERIFY(m_desktop->opened.isEmpty());
    // The workbook is kept where the message says, named without the sheet name's slash.
    const QString kept = text.section(u'\n', 1);
    QVERIFY2(QFileInfo(kept).fileName().startsWith(QStringLiteral("Λίστα_1-")), qPrintable(kept));
    // The phone is field 4, which the selector column shifts to the sixth grid column, F; row 2 is
    // the first below the header.
    QCOMPARE(sheetCells(kept).value("F2").value, QStringLiteral("1"));
    // The cleanup slot removes report.txt only, so the workbook has to go here.
    QFile::remove(kept);

    m_desktop->handlersAvailable = true;
    FlexGrid_To_Excel(grid, grid.rowCount(), grid.columnCount(), 1, QString());
    QCOMPARE(m_desktop->opened.size(), 1);
    QVERIFY(m_desktop->opened[0].endsWith(".xlsx"));
    QCOMPARE(sheetCells(m_desktop->opened[0]).value("F2").value, QStringLiteral("1"));
    QFile::remove(m_desktop->opened[0]);
}

void TestExport::queryGridReadsRowsInAnyOrder()
{
    Database db;
    QVERIFY(db.create(QDir(folders::dataDir()).filePath("list.mdb")));
    QVERIFY(db.execute("CREATE TABLE t ([a] Long, [b] Text)"));
    for (const QVariantList &row : QList<QVariantList>{{1, "x"}, {2, QVariant()}, {3, "2026-12-20"}})
        QVERIFY(db.execute("INSERT INTO t (a, b) VALUES (?, ?)", row));
    // Supplies the header labels and the number of columns. It has no rows, so the cell texts
    // checked below can only come from the query.
    QStandardItemModel shown(0, 2);
    shown.setHorizontalHeaderLabels({"A", "B"});
    // Counted as four rows: one went away after the count.
    const QueryGridSource grid(db, "select * from t where a > ? order by a", {0}, 4, &shown,
                               [](int, const QVariant &value) { return MessageListModel::displayText(value); });
    // The 4 counted rows and the header make 5, and 2 fields with the selector column make 3. The
    // count passed in is taken as it is, although the query returns three rows.
    QCOMPARE(grid.rowCount(), 5);
    QCOMPARE(grid.columnCount(), 3);
    QCOMPARE(grid.text(0, 0), QString());
    QCOMPARE(grid.text(0, 2), QStringLiteral("B"));
    QCOMPARE(grid.text(1, 1), QStringLiteral("1"));
    QCOMPARE(grid.text(2, 2), QString());
    QCOMPARE(grid.text(3, 2), QStringLiteral("20/12/2026")); // as the grid shows it
    QCOMPARE(grid.text(1, 2), QStringLiteral("x"));          // going back
    // Row 4 was counted but the query ends before it, so its text is empty. The next check shows
    // that running past the end does not spoil an earlier row; row 5 lies outside the grid
    // altogether.
    QCOMPARE(grid.text(4, 1), QString());
    QCOMPARE(grid.text(3, 1), QStringLiteral("3"));
    QCOMPARE(grid.text(5, 1), QString());
}

void TestExport::storedDatesShowAsTheUserWritesThem_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("date") << QVariant("2026-12-20") << "20/12/2026";
    QTest::newRow("date and time") << QVariant("2026-01-05T09:07:03") << "05/01/2026 09:07:03";
    QTest::newRow("blank before the time") << QVariant("2026-12-20 23:59:59") << "20/12/2026 23:59:59";
    QTest::newRow("midnight") << QVariant("2026-12-20T00:00:00") << "20/12/2026";
    // 30 December 1899 is day zero of Access dates, so a value on that day with a time stands for
    // the time alone. Without a time, as in the next row, the date itself is shown.
    QTest::newRow("time of day only") << QVariant("1899-12-30T14:05:09") << "14:05:09";
    QTest::newRow("that day at midnight") << QVariant("1899-12-30") << "30/12/1899";
    QTest::newRow("no seconds") << QVariant("2026-12-20T10:15") << "20/12/2026 10:15:00";
    QTest::newRow("fraction of a second") << QVariant("2026-12-20T10:15:00.250") << "20/12/2026 10:15:00";
    // A value that is not a whole, possible date and time is shown exactly as stored, so nothing
    // in it gets lost.
    QTest::newRow("no such day") << QVariant("2026-02-30") << "2026-02-30";
    QTest::newRow("no such hour") << QVariant("2026-12-20T25:00:00") << "2026-12-20T25:00:00";
    QTest::newRow("text after it") << QVariant("2026-12-20 και") << "2026-12-20 και";
    QTest::newRow("number") << QVariant(5000123) << "5000123";
    QTest::newRow("null") << QVariant() << "";
}

void TestExport::storedDatesShowAsTheUserWritesThem()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    QCOMPARE(MessageListModel::displayText(stored), shown);
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
