/*
 * Checks how numbers get onto the opt-out list, leave it and are exported, and that matching phone
 * book entries are deleted only after a Yes. Before each test a fresh database receives three
 * customers, two of them holding one number in two spellings. A test queues its dialog answers,
 * then calls optout::askAndAdd or works a window through widgets found by object name, and finally
 * compares the messages shown and the rows read through m_db. Answers must be queued first,
 * because the question comes up inside the call or click.
 */
#include "app/phonebook/opt_out_window.h"
#include "app/phonebook/phonebook_window.h"
#include "app/reports/reports_window.h"
#include "app/phonebook/opt_out_asking.h"
#include "phonebook_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using namespace orv;

// QTest::addColumn and QFETCH carry values through Qt's metatype system, so the enum has to be
// declared to it before it can be a data column.
Q_DECLARE_METATYPE(Dialogs::Answer)

class TestOptOut : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void phoneBookEntriesGoOnlyWhenTheUserSays_data();
    void phoneBookEntriesGoOnlyWhenTheUserSays();
    void cancelAddsNothingAndNoNumberIsNotAsked();
    void phoneBookRecordGoesOnTheList();
    void windowAddsTypedListAndReportsBadLinesOnce();
    void windowAddsFromTextFile();
    void windowRemovesAfterTheQuestion();
    void windowExportReadsBack();
    void reportsRowGoesOnTheList();

private:
    // Reads in CustomerID order, so tests can compare exact lists with the order in which init()
    // added the customers.
    QStringList mobiles();
    ScriptedDialogs *m_dialogs = nullptr;
    std::unique_ptr<Database> m_db;
};

// Runs before each test function and each data row. Customers 1 and 2 share a mobile, once with
// +30 and once without, so deleting by number must remove both.
void TestOptOut::init()
{
    fixture::freshDefaultDatabase();
    m_dialogs = ScriptedDialogs::install();
    m_db = std::make_unique<Database>(folders::defaultDatabase());
    const int group = fixture::addGroup(*m_db, "Πελάτες");
    fixture::addCustomer(*m_db, "Άννα", "+306971111111", group);
    fixture::addCustomer(*m_db, "Άννα ξανά", "6971111111", group);
    fixture::addCustomer(*m_db, "Βασίλης", "+306932222222", group);
}

void TestOptOut::cleanup()
{
    // Closes the database before the next init() puts a fresh one in its place.
    m_db.reset();
}

QStringList TestOptOut::mobiles()
{
    QStringList result;
    QSqlQuery query = m_db->query("SELECT mobile FROM customers ORDER BY CustomerID");
    while (query.next())
        result << query.value(0).toString();
    return result;
}

void TestOptOut::phoneBookEntriesGoOnlyWhenTheUserSays_data()
{
    QTest::addColumn<Dialogs::Answer>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("summary");
    QTest::newRow("keep") << Dialogs::Answer::No << QStringList({"+306971111111", "6971111111", "+306932222222"})
                          << "Προστέθηκε 1 αριθμός στη λίστα διαγραφής.";
    // One number added but two entries deleted: +306971111111 matches customers 1 and 2, which
    // leaves only customer 3.
    QTest::newRow("delete") << Dialogs::Answer::Yes << QStringList({"+306932222222"})
                            << "Προστέθηκε 1 αριθμός στη λίστα διαγραφής.\n"
                               "Διαγράφηκαν 2 καταχωρίσεις από τον τηλεφωνικό κατάλογο.";
}

void TestOptOut::phoneBookEntriesGoOnlyWhenTheUserSays()
{
    QFETCH(Dialogs::Answer, answer);
    QFETCH(QStringList, left);
    QFETCH(QString, summary);
    m_dialogs->answer(answer);
    // The 0030 prefix and the blanks are deliberate: the question below must show the number in
    // its normal form, +306971111111.
    QVERIFY(optout::askAndAdd({"0030 697 111 1111"}, "Άννα", nullptr));

    // The question and the summary, nothing more.
    QCOMPARE(m_dialogs->shown().size(), 2);
    const Dialogs::Message &question = m_dialogs->shown().first().message;
    QVERIFY(question.text.startsWith("Ο αριθμός +306971111111 μπαίνει στη λίστα διαγραφής"));
    QCOMPARE(question.buttons, Dialogs::Buttons::YesNoCancel);
    // With No as the default, an answer given without thought keeps the phone book entries.
    QCOMPARE(question.defaultAnswer, std::optional(Dialogs::Answer::No));
    QCOMPARE(m_dialogs->last().message.text, summary);
    QCOMPARE(mobiles(), left);
    OptOutList list(*m_db);
    QCOMPARE(list.entries().size(), 1);
    QCOMPARE(list.entries().first().note, QStringLiteral("Άννα"));
}

void TestOptOut::cancelAddsNothingAndNoNumberIsNotAsked()
{
    // Only the first call gets as far as the question. The second has no usable number, so it
    // shows one error and needs no answer; that makes two messages in all.
    m_dialogs->answer(Dialogs::Answer::Cancel);
    QVERIFY(!optout::askAndAdd({"+306971111111"}, QString(), nullptr));
    QVERIFY(!optout::askAndAdd({"Άννα"}, QString(), nullptr));
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Το «Άννα» δεν είναι αριθμός τηλεφώνου."));
    QCOMPARE(m_dialogs->shown().size(), 2);
    QCOMPARE(OptOutList(*m_db).count(), 0);
    QCOMPARE(mobiles().size(), 3);
}

void TestOptOut::phoneBookRecordGoesOnTheList()
{
    frmcust window;
    auto *listed = window.findChild<QLabel *>("lblOptedOut");
    // The window is not shown in this test, so isVisible() would be false either way; isHidden()
    // reports the label's own state.
    QVERIFY(listed->isHidden());
    m_dialogs->answer(Dialogs::Answer::No); // keep the entry
    window.findChild<QPushButton *>("cmdOptOut")->click();
    // The record holds +306971111111, yet the lookup without +30 finds it, so contains() has to
    // compare normal forms.
    QVERIFY(OptOutList(*m_db).contains("6971111111"));
    QCOMPARE(window.findChild<QLineEdit *>("Text3")->text(), QStringLiteral("Άννα"));
    QVERIFY(!listed->isHidden());

    // The third record, deleted with its entry: the phone book shows what is left.
    window.findChild<QToolButton *>("Data1Last")->click();
    m_dialogs->answer(Dialogs::Answer::Yes);
    window.findChild<QPushButton *>("cmdOptOut")->click();
    QCOMPARE(mobiles(), QStringList({"+306971111111", "6971111111"}));
    // With the last record gone, the position falls back to the new last one, 2 of 2, not to the
    // first.
    QCOMPARE(window.findChild<QLabel *>("Data1")->text(), QStringLiteral("Εγγραφή 2 απο 2"));
}

void TestOptOut::windowAddsTypedListAndReportsBadLinesOnce()
{
    frmOptOut window;
    // Six lines give two numbers: the first and last are the same mobile, and 0030 694 4444444
    // becomes +306944444444. The words and 123 are the two bad lines; the blank line is not
    // counted.
    window.findChild<QPlainTextEdit *>("txtNumbers")
        ->setPlainText("6971111111\nόχι αριθμός\n0030 694 4444444\n\n123\n+306971111111\n");
    window.findChild<QLineEdit *>("txtNote")->setText("Τηλεφώνησε");
    m_dialogs->answer(Dialogs::Answer::No);
    window.findChild<QPushButton *>("cmdAdd")->click();

    // Bad lines are gathered into the closing summary, so they add no message of their own.
    QCOMPARE(m_dialogs->shown().size(), 2);
    QVERIFY(m_dialogs->shown().first().message.text.startsWith("2 αριθμοί μπαίνουν στη λίστα διαγραφής"));
    QCOMPARE(m_dialogs->last().message.text,
             QStringLiteral("Προστέθηκαν 2 αριθμοί στη λίστα διαγραφής.\n"
                            "2 γραμμές δεν είναι αριθμοί τηλεφώνου και παραλείφθηκαν."));
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Warning);
    QCOMPARE(window.findChild<QTableView *>("grdList")->model()->rowCount(), 2);
    QCOMPARE(window.findChild<QLabel *>("lblCount")->text(), QStringLiteral("Αριθμοί στη λίστα : 2"));
    QVERIFY(window.findChild<QPlainTextEdit *>("txtNumbers")->toPlainText().isEmpty());

    // 694 occurs only in +306944444444, while 69 further down occurs in both numbers. The two
    // searches also cover the singular and plural captions.
    fixture::type(window.findChild<QLineEdit *>("txtSearch"), "694");
    QCOMPARE(window.findChild<QTableView *>("grdList")->model()->rowCount(), 1);
    QCOMPARE(window.findChild<QLabel *>("lblCount")->text(), QStringLiteral("Βρέθηκε 1 από 2"));
    window.findChild<QLineEdit *>("txtSearch")->setText("69");
    QCOMPARE(window.findChild<QLabel *>("lblCount")->text(), QStringLiteral("Βρέθηκαν 2 από 2"));
}

void TestOptOut::windowAddsFromTextFile()
{
    const QString path = folders::dataDir() + "/numbers.txt";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The third line has a name before the comma, so the number must be found in a later field.
    // Two numbers are added, xx is the one bad line, and only +306932222222 has a phone book entry
    // to delete.
    file.write("+306932222222\r\nxx\r\nΒασίλης,6999999999\r\n");
    // Closing flushes the buffered bytes, which must be on disk before the window reads the file.
    file.close();

    frmOptOut window;
    m_dialogs->answerFile(path);
    m_dialogs->answer(Dialogs::Answer::Yes);
    window.findChild<QPushButton *>("cmdFromFile")->click();
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Προστέθηκαν 2 αριθμοί στη λίστα διαγραφής.\n"
                                                            "Διαγράφηκε 1 καταχώριση από τον τηλεφωνικό κατάλογο.\n"
                                                            "1 γραμμή δεν είναι αριθμός τηλεφώνου και παραλείφθηκε."));
    QCOMPARE(mobiles(), QStringList({"+306971111111", "6971111111"}));
    QCOMPARE(OptOutList(*m_db).count(), 2);
}

void TestOptOut::windowRemovesAfterTheQuestion()
{
    OptOutList list(*m_db);
    QVERIFY(list.add({"+306971111111", "+306932222222"}));
    frmOptOut window;
    auto *grid = window.findChild<QTableView *>("grdList");
    grid->selectRow(0);

    m_dialogs->answer(Dialogs::Answer::No);
    window.findChild<QPushButton *>("cmdRemove")->click();
    QCOMPARE(list.count(), 2);
    QCOMPARE(m_dialogs->last().message.defaultAnswer, std::optional(Dialogs::Answer::No));

    m_dialogs->answer(Dialogs::Answer::Yes);
    // The row is not selected again, so the refused removal must have left the selection in place.
    window.findChild<QPushButton *>("cmdRemove")->click();
    QCOMPARE(list.count(), 1);
    QCOMPARE(grid->model()->rowCount(), 1);
}

void TestOptOut::windowExportReadsBack()
{
    OptOutList list(*m_db);
    // The note holds a semicolon and a line break, the characters that could split one exported
    // record into several fields or lines.
    QVERIFY(list.add({"+306971111111", "+447700900123"}, "σημείωση; με\nδύο γραμμές"));
    const QString path = folders::dataDir() + "/export.txt";
    frmOptOut window;
    m_dialogs->answerFile(path);
    window.findChild<QPushButton *>("cmdExport")->click();
    QCOMPARE(m_dialogs->last().message.text, QStringLiteral("Το αρχείο δημιουργήθηκε"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.count("\r\n"), 2);
    const NumberLines back = parseNumberFile(bytes);
    QCOMPARE(back.numbers.size(), 2);
    QCOMPARE(QSet<QString>(back.numbers.begin(), back.numbers.end()),
             QSet<QString>({"+306971111111", "+447700900123"}));
    // Counting CRLF pairs would miss a bare line feed out of the note. Zero bad lines shows that
    // no piece of the note came back as a line of its own.
    QCOMPARE(back.notNumbers, 0);
}

void TestOptOut::reportsRowGoesOnTheList()
{
    QVERIFY(m_db->execute("INSERT INTO MESSAGES (MDATE, CUSTOMERNAME, PHONE, SENTED, Status) "
                          "VALUES ('2026-12-20', 'Βασίλης', '+306932222222', TRUE, 'Delivered')"));
    frmAnafores window;
    window.show();
    auto *grid = window.findChild<QTableView *>("MSFlexGrid1");
    QTRY_VERIFY(grid->model()->rowCount() == 1);
    // Queued before the signal is emitted, so that it runs once the event loop turns with the menu
    // open. It picks the last action, so the opt-out command has to stay at the end of the menu.
    QTimer::singleShot(0, [] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        menu->actions().last()->trigger();
        // trigger() runs the action but does not close the popup, so that is done here.
        menu->close();
    });
    m_dialogs->answer(Dialogs::Answer::No);
    // visualRect() gives viewport coordinates and needs a laid out grid, hence the show() and the
    // wait for the row above.
    const QRect cell = grid->visualRect(grid->model()->index(0, 4));
    Q_EMIT grid->customContextMenuRequested(cell.center());
    // Polls, since the action may run only after the emit has returned.
    QTRY_VERIFY(OptOutList(*m_db).contains("+306932222222"));
    QCOMPARE(OptOutList(*m_db).entries().first().note, QStringLiteral("Βασίλης"));
    QCOMPARE(mobiles().size(), 3);
}

QTEST_MAIN(TestOptOut)
#include "tst_opt_out.moc"
