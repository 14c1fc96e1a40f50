/*
 * Drives the importers for Excel and ODS workbooks, mail-client contacts, text files, CSV and
 * vCard by clicking their widgets or calling their entry functions, then reads the customers table
 * to see what was stored. Each test starts from a new database holding one group and one customer.
 * Answers to dialogs must be prepared before the click or call that needs them, because that call
 * returns only after its dialogs are done: ScriptedDialogs holds the scripted answers and records
 * what was shown, while chooseGroup operates the real group window. The record set of the phone
 * book is passed to most importers, and its count is checked against the table.
 */
#include "app/phonebook/group_chooser_window.h"
#include "app/phonebook/import/csv_import_window.h"
#include "app/phonebook/import/excel_import_window.h"
#include "app/phonebook/import/outlook_window.h"
#include "app/phonebook/import/text_file_import.h"
#include "app/phonebook/import/vcard_import.h"
#include "app/phonebook/phonebook_window.h"
#include "app/storage/recordset.h"
#include "importers/sample_workbooks.h"
#include "phonebook/phonebook_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

using namespace orv;

namespace {

// The folder comes from the environment variable ORVANTA_FIXTURES, which must be set for the run;
// without it the path would start at the root folder.
QString fixtureFile(const QString &name)
{
    return qEnvironmentVariable("ORVANTA_FIXTURES") + QLatin1Char('/') + name;
}

// Answers the group chooser once the next step opens it (other windows may let events run
// before): a new group of that name, the existing group of that name, or "Άκυρο".
void chooseGroup(ScriptedDialogs *dialogs, const QString &how, const QString &name = QString())
{
    // The name is queued now, since the box asking for it comes up inside the click on cmdOK
    // further down.
    if (how == "new")
        dialogs->answerInput(name);
    // The timer has no parent and disposes of itself once it meets the chooser. Until then it goes
    // on polling, so call this only when the step that follows does open the chooser.
    auto *poll = new QTimer;
    // how and name are captured by value, as the lambda runs after chooseGroup has returned.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, how, name] {
        // Another modal window on top makes the cast give null, and the next tick tries again.
        auto *chooser = qobject_cast<frmSelectGroup *>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        // Stopping before any click keeps the lambda from being entered again by events that the
        // click runs. The deletion is deferred because the timer is still sending the signal being
        // handled.
        poll->deleteLater();
        poll->stop();
        if (how == "cancel") {
            chooser->findChild<QPushButton *>("cmdCancel")->click();
            return;
        }
        if (how == "existing") {
            chooser->findChild<QRadioButton *>("optExisting")->setChecked(true);
            auto *list = chooser->findChild<QComboBox *>("cboGroups");
            list->setCurrentIndex(list->findText(name));
        }
        // For "new" no option has been touched, so this relies on the chooser opening with the
        // new-group choice already set.
        chooser->findChild<QPushButton *>("cmdOK")->click();
    });
    // An interval of 0 fires whenever the event loop is free. That includes the loop of the modal
    // chooser, which is what lets the test act while the importer is waiting.
    poll->start(0);
}

// The file is closed when the QFile goes out of scope, so the bytes are complete once this
// returns. A failed QVERIFY leaves just this helper, not the test that called it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Qt Test calls init before and cleanup after each test, and for table-driven tests around each
// row. A _data slot runs ahead of init for its rows, so it may use m_dir but not m_db, m_phoneBook
// or m_dialogs.
class TestImporterWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    // Excel
    void columnImportOfAnXlsSheet();
    void columnImportOfAnXlsxSheetNumbersBySheetRow();
    void columnImportOfAnOdsSheet();
    void otherSheetAndOneRowSheets();
    void fixedLayoutImport_data();
    void fixedLayoutImport();
    void fixedLayoutWithOneDataRow();
    void workbookThatCannotBeOpenedLeavesTheOneShown_data();
    void workbookThatCannotBeOpenedLeavesTheOneShown();
    void cancelledGroupStoresNothing();
    void failedWriteStoresNothingAndSaysSo();
    // Outlook
    void contactsAreListedTickedAndImported();
    void noMailClientSaysNotInstalled();
    void importWithNothingTickedStillMakesTheGroup();
    // Text file
    void textFileImport();
    void textFileCancelledAfterNewGroupKeepsTheGroup();
    void binaryTextFileStoresNothing();
    void phoneBookButtonsRunTheImporters();
    // CSV
    void csvWithAHeaderImportedTwice();
    void csvWithoutAHeaderTakesTheChosenColumns();
    void damagedCsvStoresNothing();
    // vCard
    void phoneContactsImportedTwice();
    void damagedVCardStoresNothing();

private:
    QStringList rows(const QString &fields = "CUSTOMERNAME, mobile");
    int groupId(const QString &name);
    void openWorkbook(frmExcelImport &window, const QString &path);
    void clickCell(QTableView *grid, int row, int column);

    // Set anew by init for each test, so the list of shown dialogs starts fresh; nothing here
    // deletes it.
    ScriptedDialogs *m_dialogs = nullptr;
    std::unique_ptr<Database> m_db;
    // Built on *m_db, so it must go first. It is declared after the database, which gives that
    // order on destruction too.
    std::unique_ptr<RecordSet> m_phoneBook;
    // Lives as long as the test object, so files written by a _data slot are still there when the
    // rows run. All tests share the folder, so each file needs a name of its own.
    QTemporaryDir m_dir;
};

// The order matters: the database file is made new before it is opened, and the group exists
// before the customer that refers to it as group 1. The record set is opened last, so it starts
// with that one customer.
void TestImporterWindows::init()
{
    fixture::freshDefaultDatabase();
    m_dialogs = ScriptedDialogs::install();
    m_db = std::make_unique<Database>(folders::defaultDatabase());
    fixture::addGroup(*m_db, "Πελάτες");
    fixture::addCustomer(*m_db, "Πρώτος", "+306970000000", 1);
    m_phoneBook = std::make_unique<RecordSet>(*m_db, "customers");
}

void TestImporterWindows::cleanup()
{
    m_phoneBook.reset();
    m_db.reset();
}

// Gives one string per customer stored by the test, with the fields joined by "|". The condition
// customerid > 1 leaves out the customer added by init, and ordering by id gives the order of
// storing. NULL reads as an empty string, so a name and number without variables end in "|||".
QStringList TestImporterWindows::rows(const QString &fields)
{
    QStringList found;
    QSqlQuery q = m_db->query("SELECT " + fields + " FROM customers WHERE customerid > 1 ORDER BY customerid");
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        found << values.join('|');
    }
    return found;
}

// The id is looked up because a group made during the test gets its number from the database.
// Tests take a positive result as proof that the group exists.
int TestImporterWindows::groupId(const QString &name)
{
    return m_db->scalar("SELECT groupid FROM groups WHERE groupname = ?", {name}).toInt();
}

// The file answer has to be queued first: click() returns only after the file dialog and the
// loading are over, so the callers can check the window right away.
void TestImporterWindows::openWorkbook(frmExcelImport &window, const QString &path)
{
    m_dialogs->answerFile(path);
    window.findChild<QPushButton *>("Command1")->click();
}

// Sends a true mouse click, so the grid's own handling picks the column. visualRect is in viewport
// coordinates, which is why the viewport gets the click, and the window must be shown before. Rows
// are those of the model, which leaves out the header.
void TestImporterWindows::clickCell(QTableView *grid, int row, int column)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QVERIFY(cell.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Follows the whole path of a column import: open, prompt for the column, click a cell, choose the
// group, store, close. The import button has to stay disabled until a column is chosen, so it is
// checked before opening, after opening and after the click.
void TestImporterWindows::columnImportOfAnXlsSheet()
{
    frmExcelImport window(*m_db, m_phoneBook.get());
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Εισαγωγή απο Excel"));
    auto *import = window.findChild<QPushButton *>("Command2");
    QVERIFY(!import->isEnabled());
    openWorkbook(window, fixtureFile("phones.xls"));
    QCOMPARE(m_dialogs->shown().first().fileRequest.filter, QStringLiteral("*.xls;*.xlsx;*.ods (*.xls *.xlsx *.ods *.XLS *.XLSX *.ODS)"));
    auto *sheets = window.findChild<QListWidget *>("List1");
    QCOMPARE(sheets->count(), 2);
    QCOMPARE(sheets->item(0)->text(), QStringLiteral("Πελάτες"));
    QCOMPARE(window.findChild<QLabel *>("Label1")->text(), QStringLiteral("Υπάρχουν 9 εγγραφές"));
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Επιλέξτε τώρα την στήλη που περιέχει τα κινητά τηλέφωνα"));
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Question);
    auto *grid = window.findChild<QTableView *>("MSFlexGrid1");
    QVERIFY(grid->isVisible());
    QVERIFY(!window.findChild<QTableView *>("MSFlexGrid2")->isVisible());
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Κινητό"));
    // Nine rows are data; the sheet's first row serves as the header and is not counted, neither
    // here nor in the label.
    QCOMPARE(grid->model()->rowCount(), 9);
    QVERIFY(!import->isEnabled());

    clickCell(grid, 0, 1);
    QCOMPARE(window.chosenColumn(), 1);
    QVERIFY(import->isEnabled());
    chooseGroup(m_dialogs, "new", "Από Excel");
    import->click();
    QCOMPARE(m_dialogs->shown()[m_dialogs->shown().size() - 2].message.text, kImportCategoryPrompt);
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Η εισαγωγή τελείωσε"));
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Information);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Accepted));
    const QString group = QString::number(groupId("Από Excel"));
    // Numbers in normal form; "Κενό" and "Ζωή" have no usable mobile and are not stored.
    QCOMPARE(rows("CUSTOMERNAME, mobile, groupid"),
             QStringList({"Γιώργος|+306971234567|" + group, "Μαρία|+306944000000|" + group,
                          "Νίκος|+306932222222|" + group, "Κώστας|+306977777777|" + group,
                          "Άννα|+306988888888|" + group, "Πέτρος|+306912345678|" + group}));
    // The phone book's record set holds them at its end, still on its first record.
    QCOMPARE(m_phoneBook->recordCount(), 7);
    // The count of 7 is the customer from init plus the six stored. Position 0 means that the
    // import did not move the record the phone book is showing.
    QCOMPARE(m_phoneBook->position(), 0);
}

// The sheet has a number, an empty cell, "Ann,number" and another number below its header. The
// empty row is counted but not stored, so the last number is named "4". The upper-case extension
// checks that the file kind is recognised regardless of case.
void TestImporterWindows::columnImportOfAnXlsxSheetNumbersBySheetRow()
{
    const QString path = m_dir.filePath("numbers.XLSX");
    QVERIFY(samples::writeXlsx(
        path, {{"Φύλλο", {{"Κινητό"}, {6971111111.0}, {QVariant()}, {"Ann,6932222222"}, {"6944444444"}}}}));
    frmExcelImport window(*m_db, m_phoneBook.get());
    window.show();
    openWorkbook(window, path);
    auto *grid = window.findChild<QTableView *>("MSFlexGrid2");
    QVERIFY(grid->isVisible());
    QVERIFY(!window.findChild<QTableView *>("MSFlexGrid1")->isVisible());
    QCOMPARE(window.windowTitle(), QStringLiteral("4")); // the rows read
    QCOMPARE(grid->model()->rowCount(), 4);
    // The cell was written as a floating-point number; it must read as plain digits, without a
    // decimal part or exponent, to be usable as a phone number.
    QCOMPARE(grid->model()->data(grid->model()->index(0, 0)).toString(), QStringLiteral("6971111111"));
    // Just the column of the click counts: row 3 is clicked here, and the rows above it are
    // imported all the same.
    clickCell(grid, 3, 0);
    chooseGroup(m_dialogs, "existing", "Πελάτες");
    window.findChild<QPushButton *>("Command2")->click();
    QVERIFY(!window.findChild<QProgressBar *>("ProgressBar1")->isVisible());
    QCOMPARE(rows("CUSTOMERNAME, mobile, groupid"),
             QStringList({"1|+306971111111|1", "Ann|+306932222222|1", "4|+306944444444|1"}));
}

// An .ods sheet is shown in the same grid as .xlsx, MSFlexGrid2, while .xls uses MSFlexGrid1.
void TestImporterWindows::columnImportOfAnOdsSheet()
{
    frmExcelImport window(*m_db, m_phoneBook.get());
    window.show();
    openWorkbook(window, fixtureFile("contacts.ods"));
    QCOMPARE(window.findChild<QListWidget *>("List1")->count(), 2);
    auto *grid = window.findChild<QTableView *>("MSFlexGrid2");
    QVERIFY(grid->isVisible());
    QCOMPARE(window.findChild<QLabel *>("Label1")->text(), QStringLiteral("Υπάρχουν 7 εγγραφές"));
    clickCell(grid, 0, 1);
    chooseGroup(m_dialogs, "existing", "Πελάτες");
    window.findChild<QPushButton *>("Command2")->click();
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Η εισαγωγή τελείωσε"));
    // The name column beside the phone column names the rows; Ελένη's repeated row counts once.
    QCOMPARE(rows("CUSTOMERNAME, mobile, groupid"),
             QStringList({"Γιώργος|+306971234567|1", "Μαρία Π.|+306974440000|1", "Ελένη|+306944000000|1"}));
}

void TestImporterWindows::otherSheetAndOneRowSheets()
{
    frmExcelImport window(*m_db, m_phoneBook.get());
    window.show();
    openWorkbook(window, fixtureFile("phones.xls"));
    clickCell(window.findChild<QTableView *>("MSFlexGrid1"), 0, 1);
    auto *import = window.findChild<QPushButton *>("Command2");
    QVERIFY(import->isEnabled());
    // Taken after the first sheet's prompt, so that the comparison below notices a box raised by
    // changing the sheet.
    const int boxes = m_dialogs->shown().size();
    window.findChild<QListWidget *>("List1")->setCurrentRow(1);
    QCOMPARE(window.findChild<QLabel *>("Label1")->text(), QStringLiteral("Υπάρχουν 1 εγγραφές"));
    // sheet() counts the header as row 0, so row 1 is the sheet's single data row. The grid's
    // model would call that row 0.
    QCOMPARE(window.sheet()->text(1, 0), QStringLiteral("Μόνος"));
    QCOMPARE(m_dialogs->shown().size(), boxes); // no column prompt for one row
    // Changing the sheet drops the column chosen on the other one; without this an import could
    // run on a column nobody picked for this sheet.
    QVERIFY(!import->isEnabled());
}

// The .xlsx sample is written here and the .xls one comes from the fixtures, so both readings run
// through the same test.
void TestImporterWindows::fixedLayoutImport_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");
    const QString xlsx = m_dir.filePath("layout.xlsx");
    QVERIFY(samples::writeXlsx(xlsx, {{"s",
                                       {{"Όνομα", "Κινητό", "Μ1", "Μ2", "Μ3"},
                                        {"Γιώργος", 6971234567.0, "Κύριε", QVariant(), 42.0},
                                        {"Ελένη"},
                                        {QVariant(), "Νίκος,6932222222", "x"}}}}));
    // "42 " shows a number cell turned into text without decimals, plus the appended blank.
    // "Ελένη" has no phone and is left out. The "x" beside "Νίκος,6932222222" is not stored, since
    // a "name,number" cell brings no variables.
    QTest::newRow("xlsx") << xlsx << QStringList({"Γιώργος|+306971234567|Κύριε | |42 ", "Νίκος|+306932222222|||"});
    // The .xls reading also puts a blank after names taken from the first column, as in "Γιώργος
    // ". "Νίκος" has none because that name comes from the phone cell.
    QTest::newRow("xls") << fixtureFile("phones.xls")
                         << QStringList({"Γιώργος |+306971234567|Κύριε | |42 ", "Μαρία |+306944000000|Κυρία |β |γ ",
                                         "Νίκος|+306932222222|||", "Κώστας |+306977777777| | | ",
                                         "Άννα |+306988888888| | | ", "Πέτρος |+306912345678| | | "});
    // (the rows "Κενό" and "Ζωή" have no usable mobile and are not stored)
}

void TestImporterWindows::fixedLayoutImport()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    frmExcelImport window(*m_db, m_phoneBook.get());
    window.show();
    auto *fixedLayout = window.findChild<QPushButton *>("Command3");
    QVERIFY(fixedLayout->isDefault());
    m_dialogs->answer(Dialogs::Answer::No);
    fixedLayout->click();
    QCOMPARE(m_dialogs->shown().size(), 1); // No: not even the file dialog
    QVERIFY(m_dialogs->last().message.text.startsWith("Η ενέργεια θα προσθέσει τα δεδομένα απο ένα βιβλίο Excel"));

    // The answers follow the order of the questions: confirmation, file, group. The button is
    // clicked a second time in the same window, so the earlier No must have left it usable.
    m_dialogs->answer(Dialogs::Answer::Yes);
    m_dialogs->answerFile(file);
    chooseGroup(m_dialogs, "new", "Μεταβλητές");
    fixedLayout->click();
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Η εισαγωγή τελείωσε"));
    QVERIFY(!window.isVisible());
    QCOMPARE(rows("CUSTOMERNAME, mobile, Variable1, Variable2, Variable3"), expected);
}

// The two readings differ when there is a single data row: .xlsx is imported as usual, .xls is
// refused. Both runs use the same window, the second after the first was cancelled.
void TestImporterWindows::fixedLayoutWithOneDataRow()
{
    const QString path = m_dir.filePath("one-row.xlsx");
    QVERIFY(samples::writeXlsx(path, {{"s", {{"Όνομα", "Κινητό"}, {"Μόνος", "6970000001"}}}}));
    frmExcelImport window(*m_db, m_phoneBook.get());
    window.show();
    // .xlsx goes on to the group step; cancelling it stores nothing.
    m_dialogs->answer(Dialogs::Answer::Yes);
    m_dialogs->answerFile(path);
    chooseGroup(m_dialogs, "cancel");
    window.findChild<QPushButton *>("Command3")->click();
    QCOMPARE(m_dialogs->last().message.text, kImportCancelled);
    QVERIFY(!window.findChild<QPushButton *>("Command2")->isEnabled());

    // .xls stops with the critical message before any group is asked for.
    m_dialogs->answer(Dialogs::Answer::Yes);
    // No group answer is prepared for this run, because the refusal comes before the group step.
    m_dialogs->answerFile(fixtureFile("one-row.xls"));
    window.findChild<QPushButton *>("Command3")->click();
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Δεν υπάρχουν εγγραφές"));
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
    // The one group is the one from init, so neither run has made another.
    QCOMPARE(m_db->scalar("SELECT count(*) FROM groups").toInt(), 1);
    QCOMPARE(rows(), QStringList());
}

// Three ways to fail, each with its own message: a file that cannot be read, a readable package
// that is no workbook, and a workbook locked with a password.
void TestImporterWindows::workbookThatCannotBeOpenedLeavesTheOneShown_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    const QString corrupt = m_dir.filePath("corrupt.xlsx");
    // The bytes begin with the signature of a zip file, as a real .xlsx does, but no archive
    // follows.
    writeFile(corrupt, "PK\x03\x04 not really a zip");
    QTest::newRow("corrupt") << corrupt
                             << "3274 - Το αρχείο «corrupt.xlsx» δεν είναι βιβλίο Excel ή είναι κατεστραμμένο.";
    // A proper package whose content is a Word document. The .xlsx name alone must not make it
    // count as a workbook.
    const QString foreign = m_dir.filePath("sheet.xlsx");
    QVERIFY(samples::writePackage(foreign, {{"word/document.xml", "<w:document/>"}}));
    QTest::newRow("unsupported kind") << foreign
                                      << "Το Microsoft Excel δείχνει ότι δεν είναι εγκατεστημένο ή αν πιστεύετε οτι "
                                         "το έχετε εγκαταστήσει σωστά, τότε η συγκεκριμένη έκδοση δεν υποστηρίζεται.";
    QTest::newRow("password") << fixtureFile("encrypted.xls")
                              << "3031 - Το βιβλίο «encrypted.xls» προστατεύεται με κωδικό πρόσβασης. Αφαιρέστε τον "
                                 "κωδικό στο Excel και δοκιμάστε ξανά.";
}

// A good workbook is opened first, so that there is something to lose. After the failure the file
// name, the sheet list and the record label must still be those of phones.xls.
void TestImporterWindows::workbookThatCannotBeOpenedLeavesTheOneShown()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    frmExcelImport window(*m_db, m_phoneBook.get());
    window.show();
    openWorkbook(window, fixtureFile("phones.xls"));
    openWorkbook(window, file);
    QCOMPARE(m_dialogs->last().message.text, message);
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
    QCOMPARE(window.fileName(), fixtureFile("phones.xls"));
    QCOMPARE(window.findChild<QListWidget *>("List1")->count(), 2);
    QCOMPARE(window.findChild<QLabel *>("Label1")->text(), QStringLiteral("Υπάρχουν 9 εγγραφές"));
    // The override cursor applies to the whole application, so a wait cursor left behind by the
    // error path would stay on in every window.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestImporterWindows::cancelledGroupStoresNothing()
{
    frmExcelImport window(*m_db, m_phoneBook.get());
    window.show();
    openWorkbook(window, fixtureFile("phones.xls"));
    clickCell(window.findChild<QTableView *>("MSFlexGrid1"), 0, 1);
    chooseGroup(m_dialogs, "cancel");
    window.findChild<QPushButton *>("Command2")->click();
    QCOMPARE(m_dialogs->last().message.text, kImportCancelled);
    // Cancelling the group does not close the window: the workbook and the column stay at hand for
    // another try.
    QVERIFY(window.isVisible());
    QCOMPARE(rows(), QStringList());
}

void TestImporterWindows::failedWriteStoresNothingAndSaysSo()
{
    // A phone book without the variable fields cannot take the fixed layout's variables.
    m_phoneBook.reset();
    // The record set was closed above because it reads this table. It is opened again on the new
    // table, so that the window gets one that matches the reduced columns.
    QVERIFY(m_db->execute("DROP TABLE customers"));
    QVERIFY(m_db->execute("CREATE TABLE customers (CustomerID COUNTER, CUSTOMERNAME Text, mobile Text, groupID Long)"));
    m_phoneBook = std::make_unique<RecordSet>(*m_db, "customers");
    frmExcelImport window(*m_db, m_phoneBook.get());
    window.show();
    m_dialogs->answer(Dialogs::Answer::Yes);
    m_dialogs->answerFile(fixtureFile("phones.xls"));
    chooseGroup(m_dialogs, "existing", "Πελάτες");
    window.findChild<QPushButton *>("Command3")->click();
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
    QVERIFY(m_dialogs->last().message.text.contains(" - "));
    QVERIFY(!m_dialogs->messageTexts().contains("Η εισαγωγή τελείωσε"));
    QVERIFY(window.isVisible());
    // The customer from init went with the old table and the new one starts empty, so 0 means that
    // not a single row was stored.
    QCOMPARE(m_db->scalar("SELECT count(*) FROM customers").toInt(), 0);
    QCOMPARE(m_phoneBook->recordCount(), 0);
}

namespace {

// A Thunderbird folder below `root` whose default profile has these cards (uid, first, last, mobile).
void writeMailClient(const QString &root, const QList<QStringList> &cards)
{
    // The folders have to exist first: neither QFile nor SQLite creates missing ones.
    QDir().mkpath(root + "/p.default");
    // IsRelative=1 makes Path relative to the folder of profiles.ini, so the profile is found
    // inside root wherever the temporary folder lies.
    writeFile(root + "/profiles.ini", "[Profile0]\nIsRelative=1\nPath=p.default\nDefault=1\n");
    {
        // The connection and the query live in a block of their own. Both have to be gone before
        // removeDatabase below, which otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "abook");
        db.setDatabaseName(root + "/p.default/abook.sqlite");
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE properties (card TEXT, name TEXT, value TEXT)"));
        for (const QStringList &card : cards) {
            const QStringList names = {"FirstName", "LastName", "CellularNumber"};
            for (int i = 0; i < 3; ++i) {
                // An empty value gets no row at all, so the reader meets a missing property and
                // not an empty one. The index is shifted by one because card[0] is the uid.
                if (card[i + 1].isEmpty())
                    continue;
                QVERIFY(q.prepare("INSERT INTO properties VALUES (?, ?, ?)"));
                q.addBindValue(card[0]);
                q.addBindValue(names[i]);
                q.addBindValue(card[i + 1]);
                QVERIFY(q.exec());
            }
        }
    }
    QSqlDatabase::removeDatabase("abook");
}

} // namespace

// Three cards are read but two lines appear, as the card without a mobile gets none. Positions
// count the cards, so the second line starts with 00003.
void TestImporterWindows::contactsAreListedTickedAndImported()
{
    const QString root = m_dir.filePath("thunderbird");
    writeMailClient(root, {{"a", "Γιώργος", "Παπαδόπουλος-Κωνσταντίνου", "+30 697 123 4567"},
                           {"b", "Άννα", "Ζήση", ""},
                           {"c", "", "Νίκος", "6932222222"}});
    frmOutlook window(*m_db, root);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Outlook Import Contacts"));
    auto *list = window.findChild<QListWidget *>("List1");
    window.findChild<QPushButton *>("Command1")->click();
    QCOMPARE(window.findChild<QLabel *>("Label3")->text(), QStringLiteral("Εισαγωγή 3 από 3"));
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Επιλέξτε τις επαφές που θέλετε να εισάγετε στο Orvanta."));
    QCOMPARE(list->count(), 2);
    // "Παπαδόπουλος-" takes 13 characters, which leaves 7 of the 20 for "Κωνσταν"; the first name
    // is cut off altogether. The stored name comes from this line, so it stays cut.
    QCOMPARE(list->item(0)->text(), QStringLiteral("00001 | Παπαδόπουλος-Κωνσταν | +306971234567"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("00003 | Νίκος  | 6932222222"));
    window.findChild<QPushButton *>("Command1")->click(); // listing again adds the lines again
    QCOMPARE(list->count(), 4);
    window.findChild<QPushButton *>("Command3")->click();
    // The four lines are the two contacts listed twice. With item 2 out, the first contact is left
    // with one line and "Νίκος" with two, items 1 and 3, which puts the same number before the
    // import twice.
    list->item(2)->setCheckState(Qt::Unchecked);
    chooseGroup(m_dialogs, "new", "Επαφές");
    window.findChild<QPushButton *>("Command4")->click();
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Οι επαφές προστέθηκαν"));
    QVERIFY(!window.isVisible());
    const QString group = QString::number(groupId("Επαφές"));
    // The second ticked line of the same number counts once; numbers are stored in normal form.
    QCOMPARE(rows("CUSTOMERNAME, mobile, groupid"),
             QStringList({"Παπαδόπουλος-Κωνσταν|+306971234567|" + group, "Νίκος|+306932222222|" + group}));
}

// The folder is never created, so no profile can be found. That must end in exactly one critical
// message, an empty list and a restored cursor.
void TestImporterWindows::noMailClientSaysNotInstalled()
{
    frmOutlook window(*m_db, m_dir.filePath("no-thunderbird"));
    window.show();
    window.findChild<QPushButton *>("Command1")->click();
    QCOMPARE(m_dialogs->shown().size(), 1);
    QCOMPARE(m_dialogs->last().message.text,
             QStringLiteral("Το Microsoft Outlook δείχνει ότι δεν είναι εγκατεστημένο ή αν πιστεύετε οτι το έχετε "
                            "εγκαταστήσει σωστά, τότε η συγκεκριμένη έκδοση δεν υποστηρίζεται."));
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
    QCOMPARE(window.findChild<QListWidget *>("List1")->count(), 0);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// The contacts are never listed here, so there is no line to tick. The group step still runs, and
// the import ends with its usual message.
void TestImporterWindows::importWithNothingTickedStillMakesTheGroup()
{
    frmOutlook window(*m_db, m_dir.filePath("no-thunderbird"));
    window.show();
    chooseGroup(m_dialogs, "new", "Κενή");
    window.findChild<QPushButton *>("Command4")->click();
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Οι επαφές προστέθηκαν"));
    QVERIFY(groupId("Κενή") > 0);
    QCOMPARE(rows(), QStringList());
}

// The importer asks for the group first and for the file second. The chooser is a real window and
// not a scripted dialog, so the file request is still the first entry in shown(). The empty second
// line is counted, which gives the last number the name "4".
void TestImporterWindows::textFileImport()
{
    const QString path = m_dir.filePath("phones.txt");
    writeFile(path, "6971111111\n\nΆννα Π.,6972222222\n306973333333\n");
    chooseGroup(m_dialogs, "existing", "Πελάτες");
    m_dialogs->answerFile(path);
    importTextFile(*m_db, m_phoneBook.get());
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Η εισαγωγή τελείωσε"));
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Information);
    const Dialogs::FileRequest &request = m_dialogs->shown()[0].fileRequest;
    QCOMPARE(request.mode, Dialogs::FileRequest::Mode::Open);
    QCOMPARE(request.filter, QStringLiteral("*.txt (*.txt *.TXT)"));
    QCOMPARE(rows("CUSTOMERNAME, mobile, groupid"),
             QStringList({"1|+306971111111|1", "Άννα Π.|+306972222222|1", "4|+306973333333|1"}));
    // The customer from init plus the three stored: the record set passed in has to hold the new
    // rows as well as the table.
    QCOMPARE(m_phoneBook->recordCount(), 4);
}

// The group is made before the file is asked for, so cancelling the file does not take it back. No
// message follows, which is why the file dialog is the last thing shown.
void TestImporterWindows::textFileCancelledAfterNewGroupKeepsTheGroup()
{
    chooseGroup(m_dialogs, "new", "Νέα από κείμενο");
    importTextFile(*m_db, m_phoneBook.get()); // the file dialog is cancelled
    QVERIFY(groupId("Νέα από κείμενο") > 0);
    QCOMPARE(rows(), QStringList());
    QCOMPARE(m_dialogs->last().kind, ScriptedDialogs::Shown::Kind::File);
}

void TestImporterWindows::binaryTextFileStoresNothing()
{
    const QString path = m_dir.filePath("picture.txt");
    // The length 16 is needed because the bytes contain zeros, at which a plain C string would
    // end.
    writeFile(path, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    chooseGroup(m_dialogs, "existing", "Πελάτες");
    m_dialogs->answerFile(path);
    importTextFile(*m_db, m_phoneBook.get());
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("3274-Το αρχείο δεν είναι αρχείο κειμένου."));
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
    QCOMPARE(rows(), QStringList());
}

void TestImporterWindows::phoneBookButtonsRunTheImporters()
{
    // The phone book window has a record set of its own, reached through customers(), so the one
    // made by init is closed before the window opens.
    m_phoneBook.reset();
    const QString text = m_dir.filePath("book.txt");
    writeFile(text, "Άννα,6971111111\r\nΝίκος,6972222222\r\n");
    frmcust phoneBook;
    phoneBook.show();
    auto *navigator = phoneBook.findChild<QLabel *>("Data1");
    QCOMPARE(navigator->text(), frmcust::navigatorCaption(1, 1));

    chooseGroup(m_dialogs, "existing", "Πελάτες");
    m_dialogs->answerFile(text);
    phoneBook.findChild<QToolButton *>("Command7")->click();
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Η εισαγωγή τελείωσε"));
    // The new entries stand at the end of the phone book's records; it still shows the first.
    QCOMPARE(navigator->text(), frmcust::navigatorCaption(1, 3));
    QCOMPARE(phoneBook.customers().recordCount(), 3);
    // Moving to the end shows that the rows were appended in file order: "Νίκος" is on the second
    // line of the file and is the last record.
    QVERIFY(phoneBook.customers().moveLast());
    QCOMPARE(phoneBook.customers().value("customername").toString(), QStringLiteral("Νίκος"));

    // The Excel and contacts buttons open their windows over the phone book.
    bool sawExcel = false;
    // Has to be set up before the click, which blocks until the window closes; closing it in the
    // callback is what lets the test go on. Capturing sawExcel by reference works because the
    // callback runs during that click, while the variable is alive.
    fixture::onNextModal([&sawExcel](QWidget *window) {
        sawExcel = qobject_cast<frmExcelImport *>(window) != nullptr;
        window->close();
    });
    phoneBook.findChild<QToolButton *>("Command13")->click();
    QVERIFY(sawExcel);
    bool sawContacts = false;
    fixture::onNextModal([&sawContacts](QWidget *window) {
        sawContacts = qobject_cast<frmOutlook *>(window) != nullptr;
        window->close();
    });
    phoneBook.findChild<QToolButton *>("Command6")->click();
    QVERIFY(sawContacts);
}

// Runs the same file twice against one database with a new window each time. The second round must
// report the three contacts as already present and leave the table unchanged. Three usable
// contacts and one with just a landline make up the four records.
void TestImporterWindows::csvWithAHeaderImportedTwice()
{
    for (int round = 0; round < 2; ++round) {
        frmCsvImport window(*m_db, m_phoneBook.get());
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Εισαγωγή από αρχείο CSV"));
        m_dialogs->answerFile(fixtureFile("google-contacts.csv"));
        window.findChild<QPushButton *>("cmdOpen")->click();
        QVERIFY(window.findChild<QCheckBox *>("chkHeader")->isChecked());
        QCOMPARE(window.findChild<QComboBox *>("cboName")->currentText(), QStringLiteral("1: First Name"));
        QCOMPARE(window.findChild<QComboBox *>("cboSurname")->currentText(), QStringLiteral("3: Last Name"));
        // No single phone column is chosen for this file: the mobile is looked for among all phone
        // numbers of a contact.
        QCOMPARE(window.findChild<QComboBox *>("cboMobile")->currentText(),
                 QStringLiteral("Το κινητό από όλα τα τηλέφωνα της επαφής"));
        QVERIFY(window.findChild<QLabel *>("lblStatus")->text().startsWith("Υπάρχουν 4 εγγραφές."));
        chooseGroup(m_dialogs, "existing", "Πελάτες");
        window.findChild<QPushButton *>("cmdImport")->click();
        const auto review = std::find_if(m_dialogs->shown().begin(), m_dialogs->shown().end(),
                                         [](const auto &s) { return s.kind == ScriptedDialogs::Shown::Kind::Choice; });
        // Must come before review is used, since the end iterator points to no dialog.
        QVERIFY(review != m_dialogs->shown().end());
        // The landline-only contact has no usable mobile; the second round finds the rest in the book.
        QVERIFY(review->message.text.startsWith(round == 0 ? "Νέες επαφές: 3\nΥπάρχουν ήδη στον τηλεφωνικό "
                                                             "κατάλογο (ίδιο κινητό): 0\nΧωρίς κινητό που να μπορεί "
                                                             "να χρησιμοποιηθεί: 1"
                                                           : "Νέες επαφές: 0\nΥπάρχουν ήδη στον τηλεφωνικό "
                                                             "κατάλογο (ίδιο κινητό): 3"));
        QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Η εισαγωγή τελείωσε"));
        QVERIFY(!window.isVisible());
        // Without clearing, the search in the second round would stop at the summary of the first.
        m_dialogs->clear();
        QCOMPARE(rows("CUSTOMERNAME, mobile, groupid"),
                 QStringList({"Γιώργος Παπαδόπουλος|+306971234567|1", "Ελένη Νικολάου|+306975556666|1",
                              "Μαρία Ιωάννου|+306932223344|1"}));
    }
}

// The file has semicolons and no header line, so the first line must count as data: two preview
// rows, and columns named by number. The mobile and name columns are proposed from the contents,
// while the variable is chosen by hand. openFile is called directly, so no file answer is needed.
void TestImporterWindows::csvWithoutAHeaderTakesTheChosenColumns()
{
    const QString path = m_dir.filePath("till.csv");
    writeFile(path, "Άννα;Κυρία;6971111111;α\r\nΝίκος;Κύριε;6932222222;β\r\n");
    frmCsvImport window(*m_db, m_phoneBook.get());
    window.show();
    QVERIFY(window.openFile(path));
    QVERIFY(!window.findChild<QCheckBox *>("chkHeader")->isChecked());
    QCOMPARE(window.findChild<QTableView *>("grdPreview")->model()->rowCount(), 2);
    QCOMPARE(window.findChild<QComboBox *>("cboMobile")->currentText(), QStringLiteral("Στήλη 3"));
    QCOMPARE(window.findChild<QComboBox *>("cboName")->currentText(), QStringLiteral("Στήλη 1"));
    auto *variable = window.findChild<QComboBox *>("cboVariable1");
    variable->setCurrentIndex(variable->findText("Στήλη 2"));
    chooseGroup(m_dialogs, "new", "Ταμείο");
    window.findChild<QPushButton *>("cmdImport")->click();
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Η εισαγωγή τελείωσε"));
    const QString group = QString::number(groupId("Ταμείο"));
    QCOMPARE(rows("CUSTOMERNAME, mobile, groupid, Variable1"),
             QStringList({"Άννα|+306971111111|" + group + "|Κυρία", "Νίκος|+306932222222|" + group + "|Κύριε"}));
}

void TestImporterWindows::damagedCsvStoresNothing()
{
    const QString path = m_dir.filePath("cut.csv");
    writeFile(path, "Όνομα,Κινητό\r\nΆννα,6971111111\r\n\"Νίκος,69322");
    frmCsvImport window(*m_db, m_phoneBook.get());
    window.show();
    QVERIFY(!window.openFile(path));
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
    QCOMPARE(m_dialogs->last().message.text,
             QStringLiteral("3274 - Το αρχείο «cut.csv» δεν είναι σωστό αρχείο CSV: στη γραμμή 3 τα εισαγωγικά (\") "
                            "δεν ανοίγουν ή δεν κλείνουν σωστά."));
    QVERIFY(!window.findChild<QPushButton *>("cmdImport")->isEnabled());
    QCOMPARE(rows(), QStringList());
}

void TestImporterWindows::phoneContactsImportedTwice()
{
    for (int round = 0; round < 2; ++round) {
        // Cleared at the start of each round, because the checks below use fixed places in
        // shown(): 0 for the file request and 1 for the summary.
        m_dialogs->clear();
        m_dialogs->answerFile(fixtureFile("android-2.1.vcf"));
        // The file comes before the group here, the reverse of the text import. The order of these
        // two lines does not matter, since chooseGroup waits until the chooser is open.
        chooseGroup(m_dialogs, "existing", "Πελάτες");
        importVCardFile(*m_db, m_phoneBook.get());
        QCOMPARE(m_dialogs->shown()[0].fileRequest.filter, QStringLiteral("Επαφές vCard (*.vcf *.VCF *.vcard)"));
        QCOMPARE(m_dialogs->shown()[1].kind, ScriptedDialogs::Shown::Kind::Choice);
        QVERIFY(m_dialogs->shown()[1].message.text.startsWith(round == 0 ? "Νέες επαφές: 2\n" : "Νέες επαφές: 0\n"));
        QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Η εισαγωγή τελείωσε"));
        QCOMPARE(rows("CUSTOMERNAME, mobile, groupid"),
                 QStringList({"Γιώργος Παπαδόπουλος|+306971234567|1", "Ελένη Νικολάου|+306944555666|1"}));
    }
    // The customer from init plus two contacts. The second round found both numbers in the phone
    // book and added no record.
    QCOMPARE(m_phoneBook->recordCount(), 3);
}

void TestImporterWindows::damagedVCardStoresNothing()
{
    const QString path = m_dir.filePath("cut.vcf");
    QFile whole(fixtureFile("android-2.1.vcf"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray android = whole.readAll();
    // Twenty bytes are more than a closing END:VCARD line takes, 11 with its CR LF, so the last
    // contact is left without its end.
    writeFile(path, android.left(android.size() - 20));
    m_dialogs->answerFile(path);
    // No group answer is prepared: the damage has to be found before the group step, so the
    // critical message is the last dialog and not even the complete contacts are stored.
    importVCardFile(*m_db, m_phoneBook.get());
    QCOMPARE(m_dialogs->last().message.text,
             QStringLiteral("3274 - Το αρχείο «cut.vcf» είναι κομμένο: τελειώνει στη μέση μιας επαφής."));
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
    QCOMPARE(rows(), QStringList());
}

// The windows need a full QApplication, which this macro creates; the rule tests get by without
// one.
QTEST_MAIN(TestImporterWindows)
#include "tst_importer_windows.moc"
