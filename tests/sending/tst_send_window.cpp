/*
 * Drives the send window Form2 and its preview from outside, through their widgets, and checks the
 * labels, the recorded dialogs, the stored settings and the database rows. Each test starts from
 * emptied tables and a fixed clock, fills the message queue, opens the window and acts on it;
 * tests that really send run against a local Sandbox gateway. Queue rows, settings and hooks have
 * to be in place before the window is made, because it reads them while opening. A press on Send
 * either opens a modal preview, whose answer must be scheduled beforehand, or starts a run that
 * goes on in the event loop until SendRun::finished. The database file is shared by the tests, so
 * leftovers of one are visible to the next unless init clears them.
 */
#include "app/gateway/gateway_outage.h"
#include "app/gateway/programstate.h"
#include "app/sending/notification.h"
#include "app/sending/message_text_edit.h"
#include "app/sending/send_preview_window.h"
#include "app/sending/send_queue.h"
#include "app/sending/send_window.h"
#include "app/storage/opt_out_list.h"
#include "app/storage/schema.h"
#include "app/storage/settings.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"
#include "gateway/sandbox.h"
#include "queue_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace orv;
using namespace orv::testing;

// Qt Test runs the private slots in the order they are declared, with init before and cleanup
// after each test, and for a data-driven test around each of its rows. A slot ending in _data only
// supplies rows to the test of the same name.
class TestSendWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void openingShowsStoredTextsCountsAndQueue();
    void queueComesFromChosenDatabaseFile();
    void sendMomentOptionsEnableScheduleBoxes();
    void placeholderGoesInAtCaretSelected();
    void closingSavesOnlyChangedTextToHistory();
    void escapeClosesTheWindow();
    void deleteSelectedRemovesNamesakesAndEstimatesCost();
    void duplicateRemovalReportsAndCounts();
    void recipientButtonUsesInstalledChooser();
    void sendButtonRunsTheQueue();
    void previewShowsCostMessagesAndWarningsAndCancelSendsNothing();
    void previewCanLeaveOutCustomersWithEmptyPlaceholders();
    void previewChoiceTurnsThePreviewOff();
    void footerIsCountedStoredAndSentUnderEveryMessage();
    void closingDuringRunStopsItAndKeepsTheRowQueued();
    void queueHoldsStillWhileARunSends();
    void longRunEndsWithTheQueueAsItIs_data();
    void longRunEndsWithTheQueueAsItIs();
    void openingAgainBringsBackTheOneWindow();

private:
    int historyRows();
    // When the send preview opens: `inspect` sees it, then "Αποστολή" or "Άκυρο" closes it.
    void answerPreview(std::function<void(SendPreviewWindow *)> inspect, bool send);
    // Raised inside the preview callback, so a test can prove that its checks there really ran: a
    // callback that never fires would otherwise pass unnoticed.
    int previewsShown = 0;
    // Set anew by init for each test; it records the dialogs shown and gives the scripted answers.
    ScriptedDialogs *m_dialogs = nullptr;
    // The test's own connection to the default database, open from init to cleanup. Tests that
    // need to see what a run committed open a fresh Database instead.
    std::unique_ptr<Database> m_db;
};

// Presses Send and waits for the run it started, if any, to end.
static void sendAndWait(Form2 &window)
{
    // The spy exists before the click, so the end of a very short run is recorded too. Waiting
    // depends on isRunning, because wait() looks for a new signal and would sit out the full
    // minute if the run had already ended or a cancelled preview had started none. A failed
    // QVERIFY here returns from this helper only, and the calling test carries on.
    QSignalSpy finished(window.run(), &SendRun::finished);
    window.Command3->click();
    if (window.run()->isRunning())
        QVERIFY(finished.wait(60000));
}

// Runs once before all tests. The Greek locale goes with the decimal commas expected in the cost
// texts, and scripted dialogs are installed before the schema work, so a dialog shown there would
// not wait for a user. The first schema call must yield a false value to pass.
void TestSendWindow::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    ScriptedDialogs::install();
    QVERIFY(!schema::ensureDefaultDatabase());
    schema::runStartUpUpgrade();
}

// Puts back the state that tests change: the queue, history and opt-out tables, several settings,
// the hooks, the prices and the balance. A test that changes anything else has to restore it
// itself.
void TestSendWindow::init()
{
    m_dialogs = ScriptedDialogs::install();
    // This moment, 5 March 2026 at 09:05:07, is what tests expect in the clock label, in the
    // schedule boxes and in the date of a history row.
    Clock::install(new FixedClock(QDateTime(QDate(2026, 3, 5), QTime(9, 5, 7))));
    m_db = std::make_unique<Database>(folders::defaultDatabase());
    QVERIFY(m_db->execute("delete * from messages"));
    QVERIFY(m_db->execute("delete * from history"));
    QVERIFY(m_db->execute("delete * from OptOut"));
    SaveSetting(keys::StartUp, keys::Originator, "");
    SaveSetting(keys::StartUp, keys::MessageText, "");
    SaveSetting(keys::StartUp, keys::SelItem, "");
    // Hooks are global and may hold lambdas that capture a test's locals by reference, as the
    // chooser counting its calls does, so they must not survive into the next test.
    SendWindowHooks::instance() = {};
    state::Balance = 10;
    // The only price known at the start. A price of 0 counts as unknown, and such a recipient is
    // then estimated at the highest known price.
    state::PriceCosmote = 0.03f;
    state::PriceWind = 0;
    state::PriceVodafone = 0;
    state::PriceQ = 0;
    // An empty value means the preview is on. Tests that untick previewChoice store it as off,
    // which would otherwise carry over to the next test.
    SaveSetting(keys::StartUp, "SendPreview", "");
    previewsShown = 0;
}

// The connection is closed here so that the next init opens its own.
void TestSendWindow::cleanup()
{
    m_db.reset();
    Clock::install(nullptr);
}

int TestSendWindow::historyRows()
{
    return m_db->scalar("SELECT COUNT(*) FROM history").toInt();
}

// The zero timer fires only once an event loop runs, and in these tests that is the preview's own
// modal loop, entered from the click on Send. So this must be called before the click, with
// nothing that handles events in between. A failed check inside `inspect` leaves only `inspect`:
// the button is still pressed and the modal loop still ends.
void TestSendWindow::answerPreview(std::function<void(SendPreviewWindow *)> inspect, bool send)
{
    QTimer::singleShot(0, this, [this, inspect, send] {
        auto *preview = qobject_cast<SendPreviewWindow *>(QApplication::activeModalWidget());
        QVERIFY(preview);
        ++previewsShown;
        QCOMPARE(preview->windowTitle(), QStringLiteral("Προεπισκόπηση αποστολής"));
        inspect(preview);
        (send ? preview->sendButton : preview->cancelButton)->click();
    });
}

// The queue is filled before the window is made, since the labels and the grid are read on
// opening. An empty text still counts as one SMS, so two recipients make the 2 SMS of the first
// estimate, at 0,03 each.
void TestSendWindow::openingShowsStoredTextsCountsAndQueue()
{
    queue(*m_db, {{QDate(2026, 3, 1), 0, "Άννα", "+306971111111"}, {QDate(2026, 3, 2), 0, "Νίκος", "+306942222222"}});
    Form2 window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Αποστολή μηνύματος"));
    QCOMPARE(window.Text1->text(), QString());
    QCOMPARE(window.Text1->maxLength(), 12);
    QCOMPARE(window.Text2->text(), QString());
    QCOMPARE(window.Label19->text(), QStringLiteral("Χαρακτήρες : 0"));
    QCOMPARE(window.Label21->text(), QStringLiteral("Μηνύματα 1"));
    QCOMPARE(window.Label13->text(), QStringLiteral("Τηλέφωνα : 2"));
    const QFontMetrics metrics = window.MSFlexGrid1->fontMetrics();
    // Strictly wider than the text, so that a full phone number, and below a typical long name, is
    // not cut short in the grid.
    QVERIFY(window.MSFlexGrid1->columnWidth(sendqueue::PhoneColumn) > metrics.horizontalAdvance("+306971111111"));
    QVERIFY(window.MSFlexGrid1->columnWidth(sendqueue::NameColumn) > metrics.horizontalAdvance("Γιώργος Παπαδόπουλος"));
    // The costs are read beside the window. The Vodafone price is not known: that number is
    // counted at the Cosmote price.
    QTRY_COMPARE(window.Label2->text(), QStringLiteral("Κόστος αποστολής : 0,06 € (2 SMS) – 1 παραλήπτης χωρίς γνωστή "
                                                       "τιμή, με την υψηλότερη τιμή"));
    // The estimate follows the text: 161 letters are two SMS per recipient.
    window.Text2->setText(QString(161, u'α'));
    // Two recipients with two SMS each are 4 SMS, and 4 × 0,03 gives 0,12.
    QCOMPARE(window.Label2->text(), QStringLiteral("Κόστος αποστολής : 0,12 € (4 SMS) – 1 παραλήπτης χωρίς γνωστή "
                                                   "τιμή, με την υψηλότερη τιμή"));
    window.Text2->setText(QString());
    QCOMPARE(window.Label16->text(), QStringLiteral("09:05:07"));
    QCOMPARE(window.Combo1->currentText(), QStringLiteral("09"));
    QCOMPARE(window.Combo2->currentText(), QStringLiteral("05"));
    QCOMPARE(window.Combo4->currentText(), QStringLiteral("12"));
    // The hour list runs from 01 to 00, with midnight last at index 23, so an item's index is not
    // its hour.
    QCOMPARE(window.Combo1->itemText(0), QStringLiteral("01"));
    QCOMPARE(window.Combo1->itemText(23), QStringLiteral("00"));
    QCOMPARE(window.Combo5->count(), 5); // the four placeholders and the greeting
    QCOMPARE(window.DTPicker2->date(), QDate(2026, 3, 5));
    QCOMPARE(window.Command2->toolTip(), QStringLiteral("Ελαχιστοποίηση στην Γραμμή Εργασιών"));

    QAbstractItemModel *grid = window.MSFlexGrid1->model();
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Όνομα"));
    QCOMPARE(grid->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Τηλέφωνο"));
    QCOMPARE(grid->index(0, 3).data().toString(), QStringLiteral("Άννα"));
    // The list skips columns 3, 4 and 7, whose widths are checked below, and says nothing about
    // column 8.
    for (int column : {0, 1, 2, 5, 6, 9, 10, 11, 12})
        QVERIFY(window.MSFlexGrid1->isColumnHidden(column));
    // The fields the upgrade adds after the grid's own (the in-flight mark) stay out of sight.
    QVERIFY(grid->columnCount() > sendqueue::ColumnCount);
    // Starts at ColumnCount and goes to the model's end, so it holds however many fields an
    // upgrade appends.
    for (int column = sendqueue::ColumnCount; column < grid->columnCount(); ++column)
        QVERIFY(window.MSFlexGrid1->isColumnHidden(column));
    // Integer division makes this a lower bound of 93 pixels, and the one for column 7 below 133.
    // The columns may be wider, but name and phone must be equally wide.
    QVERIFY(window.MSFlexGrid1->columnWidth(3) >= 1400 / 15);
    QCOMPARE(window.MSFlexGrid1->columnWidth(3), window.MSFlexGrid1->columnWidth(4));
    QVERIFY(window.MSFlexGrid1->columnWidth(7) >= 2000 / 15);

    // The control library is not registered here: the start reports it and goes on.
    QCOMPARE(m_dialogs->shown().size(), 1);
    // init installed a fresh recorder, so the one dialog counted above comes from opening this
    // window. Other tests clear the recorder after opening for the same reason.
    QVERIFY(m_dialogs->last().message.text.startsWith(QStringLiteral("429-")));
}

// The default file holds one row and the other file three, two of them with the same phone, so the
// label shows which file the window reads.
void TestSendWindow::queueComesFromChosenDatabaseFile()
{
    queue(*m_db, {{QDate(2026, 3, 1), 0, "Άννα", "+306971111111"}});
    const QString other = folders::dataDir() + QStringLiteral("/other.mdb");
    createQueueDatabase(other);
    {
        // The inner scope closes this connection before the window opens the same file.
        Database db(other);
        queue(db, {{QDate(2026, 3, 1), 0, "a", "+306971111111"}, {QDate(2026, 3, 1), 0, "b", "+306971111111"},
                   {QDate(2026, 3, 1), 0, "c", "+306971111112"}});
    }
    SaveSetting(keys::StartUp, keys::Database, other);
    SaveSetting(keys::StartUp, keys::SelItem, "8");
    Form2 window;
    QCOMPARE(window.Label13->text(), QStringLiteral("Τηλέφωνα : 3"));
    window.Command6->click();
    // Removing the duplicate takes the chosen file from 3 rows to 2, and the label's caption
    // changes from phones to records after such an action.
    QCOMPARE(window.Label13->text(), QStringLiteral("Εγγραφές : 2"));
    // Still one row in the default file: the removal touched only the chosen one.
    QCOMPARE(sendqueue::count(*m_db), 1);
}

// Option11 is the choice on opening and keeps the date, hour and minute boxes disabled; Option12
// enables all three, and going back disables them again.
void TestSendWindow::sendMomentOptionsEnableScheduleBoxes()
{
    Form2 window;
    QVERIFY(window.Option11->isChecked());
    QVERIFY(!window.DTPicker2->isEnabled() && !window.Combo1->isEnabled() && !window.Combo2->isEnabled());
    window.Option12->click();
    QVERIFY(window.DTPicker2->isEnabled() && window.Combo1->isEnabled() && window.Combo2->isEnabled());
    window.Option11->click();
    QVERIFY(!window.DTPicker2->isEnabled() && !window.Combo1->isEnabled() && !window.Combo2->isEnabled());
}

void TestSendWindow::placeholderGoesInAtCaretSelected()
{
    SaveSetting(keys::StartUp, keys::MessageText, "abcdefghij");
    Form2 window;
    QCOMPARE(window.Label19->text(), QStringLiteral("Χαρακτήρες : 10"));
    // Zero length means a bare caret after the fifth letter, so the insertion splits the text
    // instead of replacing part of it.
    window.Text2->select(5, 0);
    // Emitted by hand because Qt sends activated only for a user's choice, not when the index is
    // set from code.
    Q_EMIT window.Combo5->activated(1);
    QCOMPARE(window.Text2->text(), QStringLiteral("abcde|ΜΕΤΑΒΛΗΤΗ1|fghij"));
    // The inserted placeholder stays selected. The counter then goes from 10 to 22, as the
    // placeholder with its bars is 12 characters.
    QCOMPARE(window.Text2->textCursor().selectedText(), QStringLiteral("|ΜΕΤΑΒΛΗΤΗ1|"));
    QCOMPARE(window.Label19->text(), QStringLiteral("Χαρακτήρες : 22"));

    // Ten characters short of the limit, "|ΜΕΤΑΒΛΗΤΗ1|" (12) does not fit: nothing of it goes in.
    window.Text2->setText(QString(296, u'a'));
    window.Text2->moveCaretToEnd();
    Q_EMIT window.Combo5->activated(1);
    // 296 + 12 would be 308, over the limit of 306. The placeholder is refused whole, since a cut
    // one could not be filled in.
    QCOMPARE(window.Text2->text(), QString(296, u'a'));
    QCOMPARE(window.Label4->text(), QStringLiteral("Η μεταβλητή δεν χωράει: το μήνυμα έχει όριο 306 χαρακτήρες."));
}

void TestSendWindow::closingSavesOnlyChangedTextToHistory()
{
    SaveSetting(keys::StartUp, keys::Originator, "Shop");
    SaveSetting(keys::StartUp, keys::MessageText, "Καλή χρονιά");
    // Made with new because the window deletes itself after closing. The QPointer turns null at
    // that moment, and QTRY_VERIFY keeps handling events until the deletion has happened.
    QPointer<Form2> window = new Form2;
    QCOMPARE(window->Text1->text(), QStringLiteral("Shop"));
    window->close();
    QTRY_VERIFY(window.isNull());
    QCOMPARE(historyRows(), 0);

    window = new Form2;
    window->Text2->moveCaretToEnd();
    // One typed character makes the text differ from the stored one, which is what separates this
    // closing from the first, where no history row was written.
    QTest::keyClick(window->Text2, Qt::Key_Exclam);
    window->close();
    QTRY_VERIFY(window.isNull());
    QCOMPARE(historyRows(), 1);
    QSqlQuery row = m_db->query("SELECT [Αποστολέας], [Μήνυμα], [Title], [Ημερομηνία] FROM history");
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toString(), QStringLiteral("Shop"));
    QCOMPARE(row.value(1).toString(), QStringLiteral("Καλή χρονιά!"));
    QCOMPARE(row.value(2).toString(), QString());
    // The fixed clock's moment, stored as ISO text.
    QCOMPARE(row.value(3).toString(), QStringLiteral("2026-03-05T09:05:07"));
    QCOMPARE(GetSetting(keys::StartUp, keys::MessageText), QStringLiteral("Καλή χρονιά!"));
}

void TestSendWindow::escapeClosesTheWindow()
{
    QPointer<Form2> window = new Form2;
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The key goes to the message box, not to the window itself, so this also proves that the
    // editor does not keep Escape for itself.
    QTest::keyClick(window->Text2, Qt::Key_Escape);
    QTRY_VERIFY(window.isNull());
}

// Three rows share a name but have different phones. Deleting the selected first one removes all
// three by name and leaves only Άννα, whose single SMS costs 0,03.
void TestSendWindow::deleteSelectedRemovesNamesakesAndEstimatesCost()
{
    queue(*m_db, {{QDate(2026, 3, 1), 0, "Νίκος", "+306971111111"},
                  {QDate(2026, 3, 2), 0, "Άννα", "+306972222222"},
                  {QDate(2026, 3, 3), 0, "Νίκος", "+306973333333"},
                  {QDate(2026, 3, 4), 0, "Νίκος", "+306974444444"}});
    Form2 window;
    window.show();
    QVERIFY(!window.Command1->isEnabled());
    QTableView *grid = window.MSFlexGrid1;
    const QModelIndex first = grid->model()->index(0, 3);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
    QVERIFY(window.Command1->isEnabled());

    // Set after the window has opened, so the click must compare with the balance of that moment:
    // 0,03 is more than 0,02, and Send is disabled.
    state::Balance = 0.02f;
    window.Command1->click();
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->model()->index(0, 3).data().toString(), QStringLiteral("Άννα"));
    QCOMPARE(window.Label2->text(), QStringLiteral("Κόστος αποστολής : 0,03 € (1 SMS)"));
    QVERIFY(!window.Command3->isEnabled());

    // An estimate within the balance enables sending again.
    state::Balance = 0.03f;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 3)).center());
    // Deletes the last row, so the estimate falls to 0,00, which is within the balance, and Send
    // is enabled again although the queue is now empty.
    window.Command1->click();
    QCOMPARE(window.Label2->text(), QStringLiteral("Κόστος αποστολής : 0,00 € (0 SMS)"));
    QVERIFY(window.Command3->isEnabled());
}

void TestSendWindow::duplicateRemovalReportsAndCounts()
{
    // Different names with the same phone: duplicates are judged by number, not by name.
    queue(*m_db, {{QDate(2026, 3, 1), 0, "a", "+306971111111"}, {QDate(2026, 3, 2), 0, "b", "+306971111111"}});
    Form2 window;
    m_dialogs->clear();
    window.Command6->click();
    QCOMPARE(m_dialogs->messageTexts(), QStringList({"Ο έλεγχος για διπλοεγγραφές τελείωσε"}));
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Information);
    QCOMPARE(window.Label13->text(), QStringLiteral("Εγγραφές : 1"));
    QCOMPARE(window.MSFlexGrid1->model()->rowCount(), 1);
    // Looked at again after the removal, because the headings have to outlast the refresh of the
    // grid.
    QCOMPARE(window.MSFlexGrid1->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Τηλέφωνο"));
    // A null override cursor means that each wait cursor set during the work was also taken back.
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestSendWindow::recipientButtonUsesInstalledChooser()
{
    {
        Form2 window;
        // Without a chooser installed there is nothing for the button to open, so it is disabled.
        QVERIFY(!window.Command5->isEnabled());
    }
    int opened = 0;
    // Installed before the window is made. The chooser writes through a connection of its own, and
    // the window has to read the queue again after it returns for the new row to appear.
    SendWindowHooks::instance().chooseRecipients = [&](QWidget *) {
        ++opened;
        Database db(folders::defaultDatabase());
        queue(db, {{QDate(2026, 3, 5), 0, "Νέος", "+306971234567"}});
    };
    Form2 window;
    window.Command5->click();
    QCOMPARE(opened, 1);
    QCOMPARE(window.MSFlexGrid1->model()->rowCount(), 1);
}

void TestSendWindow::sendButtonRunsTheQueue()
{
    Sandbox sandbox;
    SaveSetting(keys::StartUp, keys::Username, "demo");
    SaveSetting(keys::StartUp, keys::Password, "demo");
    queue(*m_db, {{QDate(2026, 3, 1), 0, "Άννα", "+306971111111"}});
    // Not used by the run itself: it supplies the two new rows once the queue has been emptied.
    SendWindowHooks::instance().chooseRecipients = [](QWidget *) {
        Database db(folders::defaultDatabase());
        queue(db, {{QDate(2026, 3, 5), 0, "Νέος", "+306971234567"}, {QDate(2026, 3, 5), 0, "Νέα", "+306971234568"}});
    };
    Form2 window;
    window.Text1->setText("Shop");
    window.Text2->setText("Γεια |ΟΝΟΜΑ|");
    m_dialogs->clear();
    // Scheduled before Send is pressed. The preview must already show the recipient's name in
    // place of the placeholder.
    answerPreview([](SendPreviewWindow *preview) { QCOMPARE(preview->messages.at(0)->toPlainText(), "Γεια Άννα"); },
                  true);
    sendAndWait(window);
    QCOMPARE(previewsShown, 1);
    QCOMPARE(m_dialogs->messageTexts(), QStringList({"Η αποστολή τελείωσε"}));
    // Sent rows leave the grid, and with no rows left Send is disabled until the chooser adds
    // some.
    QCOMPARE(window.MSFlexGrid1->model()->rowCount(), 0);
    QVERIFY(!window.Command3->isEnabled());
    QVERIFY(!window.anmAVI->isVisible());
    QCOMPARE(window.Label4->text(), QString());
    QCOMPARE(sandbox.gateway->messageCount(), 1);
    QCOMPARE(window.Label13->text(), QStringLiteral("Εγγραφές : 0"));

    // Rows added after the run make the button usable again, and the counter follows the queue.
    window.Command5->click();
    QVERIFY(window.Command3->isEnabled());
    QCOMPARE(window.Label13->text(), QStringLiteral("Εγγραφές : 2"));
}

void TestSendWindow::footerIsCountedStoredAndSentUnderEveryMessage()
{
    Sandbox sandbox;
    SaveSetting(keys::StartUp, keys::Username, "demo");
    SaveSetting(keys::StartUp, keys::Password, "demo");
    queue(*m_db, {{QDate(2026, 3, 1), 0, "Άννα", "+306971111111"}});
    {
        Form2 window;
        QVERIFY(!window.chkFooter->isChecked()); // off until the user turns it on
        window.Text1->setText("Shop");
        window.Text2->setText("Γεια |ΟΝΟΜΑ|");
        window.txtFooter->setText("Διαγραφή: 54000");
        QCOMPARE(window.Label19->text(), QStringLiteral("Χαρακτήρες : 12"));
        // The typed text is 12 characters, the line break counts as 3 (two for CR, one for LF) and
        // the footer is 15: 30 together.
        window.chkFooter->setChecked(true);
        // 12, a line break (CR counts two) and 15.
        QCOMPARE(window.Label19->text(), QStringLiteral("Χαρακτήρες : 30"));
        // The room left for typing is 289. Here the break takes 2 places, CR and LF, beside the
        // footer's 15, while the counter above gives it 3.
        QCOMPARE(window.Text2->maxLength(), 306 - 17);
        m_dialogs->clear();
        // The preview shows the message with its footer, as it goes out.
        answerPreview(
            [](SendPreviewWindow *preview) {
                QCOMPARE(preview->messages.at(0)->toPlainText(), QStringLiteral("Γεια Άννα\nΔιαγραφή: 54000"));
            },
            true);
        sendAndWait(window);
        QCOMPARE(previewsShown, 1);
        QCOMPARE(m_dialogs->messageTexts(), QStringList({"Η αποστολή τελείωσε"}));
    }
    QCOMPARE(sandbox.gateway->messageCount(), 1);
    // The row stores the break as CR LF, while the preview's plain text has a bare line feed for
    // the same message.
    QCOMPARE(m_db->scalar("SELECT MESSAGE FROM MESSAGES").toString(), QStringLiteral("Γεια Άννα\r\nΔιαγραφή: 54000"));
    // The box keeps the text without the footer; the footer is a setting of its own.
    QCOMPARE(GetSetting(keys::StartUp, keys::MessageText), QStringLiteral("Γεια |ΟΝΟΜΑ|"));
    Form2 again;
    QVERIFY(again.chkFooter->isChecked());
    QCOMPARE(again.txtFooter->text(), QStringLiteral("Διαγραφή: 54000"));
    QCOMPARE(again.Label19->text(), QStringLiteral("Χαρακτήρες : 30"));
    // Turning the footer off stores an empty value. It also matters to the tests that follow,
    // because init does not reset this setting.
    again.chkFooter->setChecked(false);
    QCOMPARE(GetSetting(keys::StartUp, keys::MessageFooterOn), QString());
}

void TestSendWindow::closingDuringRunStopsItAndKeepsTheRowQueued()
{
    Sandbox sandbox;
    // The gateway accepts the post but does not answer, so the run cannot end by itself before the
    // window is closed.
    sandbox.gateway->setHang(true);
    SaveSetting(keys::StartUp, keys::Username, "demo");
    SaveSetting(keys::StartUp, keys::Password, "demo");
    queue(*m_db, {{QDate(2026, 3, 1), 0, "Άννα", "+306971111111"}});
    Form2 window;
    window.show();
    window.previewChoice->setChecked(false); // straight to the run
    window.Text1->setText("Shop");
    window.Text2->setText("Γεια |ΟΝΟΜΑ|");
    m_dialogs->clear();
    // While the post waits for a gateway that never answers, the window still takes the close
    // and the stop button is there.
    bool stopShown = false;
    // Fires while sendAndWait waits for the run's end, as that wait handles events. The stop
    // button is read before close(), since it is of no use once the window is hidden.
    QTimer::singleShot(300, &window, [&] {
        stopShown = window.cmdStop->isVisible();
        window.close();
    });
    sendAndWait(window);

    QVERIFY(stopShown);
    QVERIFY(!window.isVisible());
    QCOMPARE(m_dialogs->messageTexts().size(), 1);
    QVERIFY(m_dialogs->messageTexts().first().startsWith(QStringLiteral("Η αποστολή διακόπηκε.")));
    // The row cut off in mid-post is still unsent in the table, so stopping loses nothing from the
    // queue.
    QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM MESSAGES WHERE SENTED=FALSE").toInt(), 1);
}

void TestSendWindow::queueHoldsStillWhileARunSends()
{
    Sandbox sandbox;
    sandbox.gateway->setHang(true);
    SaveSetting(keys::StartUp, keys::Username, "demo");
    SaveSetting(keys::StartUp, keys::Password, "demo");
    // An empty chooser is enough to make Command5 usable, so finding it disabled below is due to
    // the run and not to a missing hook.
    SendWindowHooks::instance().chooseRecipients = [](QWidget *) {};
    queue(*m_db, {{QDate(2026, 3, 1), 0, "Άννα", "+306971111111"}, {QDate(2026, 3, 2), 0, "Νίκος", "+306972222222"}});
    QPointer<Form2> window = new Form2;
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->previewChoice->setChecked(false);
    window->Text1->setText("Shop");
    window->Text2->setText("Γεια |ΟΝΟΜΑ|");
    m_dialogs->clear();
    QSignalSpy finished(window->run(), &SendRun::finished);

    window->Command3->click();
    // Send returned while the first post waits for the gateway.
    QCOMPARE(window->run()->state(), SendRun::State::Sending);
    QTableView *grid = window->MSFlexGrid1;
    // Selecting a row would normally enable Command1, so this shows that the run overrides the
    // selection.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 3)).center());
    for (QPushButton *button : {window->Command1, window->Command3, window->Command5, window->Command6,
                                window->Command8, window->Command11})
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    QVERIFY(window->cmdStop->isVisible() && window->cmdStop->isEnabled());
    window->Command3->click(); // a second press does nothing
    QCOMPARE(window->run()->state(), SendRun::State::Sending);
    // The row is marked before its answer arrives. The worker does this beside the test, hence the
    // repeated try, and each try opens a new connection so as to read the latest committed state.
    QTRY_COMPARE(Database(folders::defaultDatabase()).scalar("SELECT COUNT(*) FROM MESSAGES WHERE InFlight=TRUE").toInt(), 1);

    // Escape stops the run; the window closes once it has ended.
    QTest::keyClick(window->Text2, Qt::Key_Escape);
    // Escape only asks the run to stop. The window must stay alive until finished has been sent,
    // because the run belongs to it.
    QCOMPARE(window->run()->state(), SendRun::State::Stopping);
    QVERIFY(finished.wait(30000));
    QTRY_VERIFY(window.isNull());
    // The row whose post was cut off may have gone out: it is counted so and stays marked.
    QCOMPARE(m_dialogs->messageTexts(),
             QStringList({QStringLiteral("Η αποστολή διακόπηκε. ") + runCountsText(0, 1, 1)}));
    QCOMPARE(sendqueue::count(*m_db), 2);
    QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM MESSAGES WHERE InFlight=TRUE").toInt(), 1);
}

// 257 is one more than the 256 rows the grid reads at first, the smallest queue that leaves its
// query unfinished. The last case breaks off in the middle of a long run.
void TestSendWindow::longRunEndsWithTheQueueAsItIs_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("gatewayGoneAt"); // progress value at which the gateway stops; 0: never
    QTest::newRow("257 rows") << 257 << 0;
    QTest::newRow("1000 rows") << 1000 << 0;
    QTest::newRow("gateway gone after 600") << 1000 << 600;
}

// More rows than the grid reads at once: the counts after the run see what the worker committed.
void TestSendWindow::longRunEndsWithTheQueueAsItIs()
{
    QFETCH(int, rows);
    QFETCH(int, gatewayGoneAt);
    auto sandbox = std::make_unique<Sandbox>();
    // The account and the program's own balance are both raised, because 1000 messages at 0,03
    // cost 30, more than the 10 that init sets.
    sandbox->gateway->setBalance("demo", 1e6);
    SaveSetting(keys::StartUp, keys::Username, "demo");
    SaveSetting(keys::StartUp, keys::Password, "demo");
    state::Balance = 1e6;
    state::NotifyAsked = true;
    {
        // One transaction for all the rows, committed before the window opens and reads them.
        Transaction work(*m_db);
        // The index is padded to seven digits, so row 5 gets +306970000005 and no two rows share a
        // phone.
        for (int i = 0; i < rows; ++i)
            QVERIFY(m_db->execute("INSERT INTO MESSAGES (MDATE, CUSTOMERNAME, PHONE, SENTED) VALUES (?, ?, ?, FALSE)",
                                  {QDate(2026, 3, 1), QString::number(i), QStringLiteral("+30697%1").arg(i, 7, 10, QLatin1Char('0'))}));
        QVERIFY(work.commit());
    }
    Form2 window;
    window.previewChoice->setChecked(false);
    window.Text1->setText("Shop");
    window.Text2->setText("Γεια |ΟΝΟΜΑ|");
    QCOMPARE(window.MSFlexGrid1->model()->rowCount(), 256); // the grid holds its query open
    bool gone = false;
    if (gatewayGoneAt > 0)
        connect(window.run(), &SendRun::progressed, this, [&](int value) {
            // Compared with >= so that a progress value jumping past the mark still counts; the
            // flag keeps the gateway from being stopped twice.
            if (value >= gatewayGoneAt && !gone) {
                gone = true;
                sandbox->gateway->stop();
            }
        });
    m_dialogs->clear();
    m_dialogs->answer(Dialogs::Answer::No); // no test message

    sendAndWait(window);

    // A new connection reads the committed state, free of anything an older one still holds open.
    Database fresh(folders::defaultDatabase());
    const int left = sendqueue::count(fresh);
    if (gatewayGoneAt == 0) {
        QCOMPARE(left, 0);
        // The first recorded message is the question answered with No above, so it is skipped.
        QCOMPARE(m_dialogs->messageTexts().mid(1), QStringList({"Η αποστολή τελείωσε"}));
        QVERIFY(!window.Command3->isEnabled());
        QCOMPARE(window.Label13->text(), QStringLiteral("Εγγραφές : 0"));
    } else {
        // Rows whose post was under way when the gateway went, so it is unknown whether they were
        // sent.
        const int marked = fresh.scalar("SELECT COUNT(*) FROM MESSAGES WHERE SENTED=FALSE AND InFlight=TRUE").toInt();
        // For 1000 rows and a stop at 600 the bound is 410: at least one row must remain, but more
        // than 590 must have gone out.
        QVERIFY(left > 0 && left < rows - gatewayGoneAt + 10);
        QCOMPARE(m_dialogs->messageTexts().mid(1),
                 QStringList({gatewayGoneText(rows - left, left - marked, marked)}));
        QVERIFY(window.Command3->isEnabled());
        // After a run broken off like this, the label holds the bare number without a caption.
        QCOMPARE(window.Label13->text(), QString::number(left));
    }
    // The grid again loads at most its first 256 rows, even when more are left.
    QCOMPARE(window.MSFlexGrid1->model()->rowCount(), std::min(left, 256));
}

// showModal does not return until the window closes, so everything done to the open window sits in
// a timer set beforehand.
void TestSendWindow::openingAgainBringsBackTheOneWindow()
{
    int windows = 0;
    bool preparedAgain = false;
    QTimer::singleShot(0, this, [&] {
        QPointer<Form2> first = Form2::existing();
        QVERIFY(first);
        first->hide(); // in the tray
        // With a window already open, this call must come back at once instead of starting a
        // second modal loop, or the close below would not be reached. It shows the hidden window
        // again and runs the callback on it.
        Form2::showModal(nullptr, [&](Form2 &) { preparedAgain = true; });
        for (QWidget *widget : QApplication::topLevelWidgets())
            windows += qobject_cast<Form2 *>(widget) && widget != first ? 1 : 0;
        QVERIFY(first->isVisible());
        first->close();
    });
    Form2::showModal(nullptr);
    QCOMPARE(windows, 0); // no second send window
    QVERIFY(preparedAgain);
    // Once closed, the window is no longer reported as existing, so a later call makes a new one.
    QVERIFY(!Form2::existing());
}

// The four rows each bring out something else: a plain message, a blank field with an opted-out
// number, a landline, and a name long enough to need a second SMS.
void TestSendWindow::previewShowsCostMessagesAndWarningsAndCancelSendsNothing()
{
    state::PriceVodafone = 0.05f;
    // Below the estimate of 0,14, to bring up the warning about the balance.
    state::Balance = 0.1f;
    queue(*m_db, {{QDate(2026, 3, 1), 0, "Άννα", "+306971111111", false, "10%"},
                  {QDate(2026, 3, 2), 0, "Νίκος", "+306942222222", false, " "},
                  {QDate(2026, 3, 3), 0, "Γραφείο", "+302101234567", false, "5%"},
                  {QDate(2026, 3, 4), 0, QString(150, u'Ω'), "+306973333333", false, "1%"}});
    // Added without the country code, yet it must match +306942222222 in the queue.
    OptOutList(*m_db).add({"6942222222"});
    Form2 window;
    window.Text1->setText("Shop");
    window.Text2->setText("Γεια |ΟΝΟΜΑ|, έκπτωση |ΜΕΤΑΒΛΗΤΗ1|");
    answerPreview(
        [](SendPreviewWindow *preview) {
            // The cost is 0,03 for Άννα, 0,05 for Νίκος and 2 × 0,03 for the long name, 0,14 in
            // all. That last message has 167 characters (5 + 150 + 10 + 2), over the 160 of one
            // SMS. The landline counts as a recipient but not as an SMS, so the four SMS are 1 + 1
            // + 2.
            QCOMPARE(preview->summary->text(),
                     QStringLiteral("Παραλήπτες : 4\nΜηνύματα SMS : 4\nΕκτιμώμενο κόστος : 0,14 € – Υπόλοιπο : 0,10 €\n"
                                    "Το υπόλοιπο δεν φτάνει για όλη την αποστολή.\n1 σταθερό τηλέφωνο δεν λαμβάνει "
                                    "SMS και δεν υπολογίστηκε στο κόστος.\nΑποστολή τώρα"));
            // Only three messages are shown as samples, although there are four recipients.
            QCOMPARE(preview->messages.size(), 3);
            QCOMPARE(preview->messages.at(0)->toPlainText(), QStringLiteral("Γεια Άννα, έκπτωση 10%"));
            // The field holds a single space, which is treated as empty: the message ends right
            // after the space typed before the placeholder.
            QCOMPARE(preview->messages.at(1)->toPlainText(), QStringLiteral("Γεια Νίκος, έκπτωση "));
            QCOMPARE(preview->warnings->text(),
                     QStringLiteral("1 πελάτης με κενό πεδίο στο μήνυμα: Νίκος\n"
                                    "1 μήνυμα ξεπερνά το ένα SMS μετά τη συμπλήρωση των πεδίων: ") +
                         QString(150, u'Ω') +
                         QStringLiteral("\n1 σταθερό τηλέφωνο, που δεν λαμβάνει SMS: +302101234567\n"
                                        "1 αριθμός είναι στη λίστα όσων δεν θέλουν μηνύματα: +306942222222"));
            QVERIFY(preview->leaveOut->isVisibleTo(preview));
            QVERIFY(preview->leaveOutLandlines->isVisibleTo(preview));
            QVERIFY(preview->leaveOutLandlines->isChecked());
        },
        false);
    m_dialogs->clear();
    // Cancel starts no run, so this returns without waiting. No dialog follows, and all four rows
    // stay queued.
    sendAndWait(window);
    QCOMPARE(previewsShown, 1);
    QCOMPARE(m_dialogs->messageTexts(), QStringList());
    QCOMPARE(sendqueue::count(*m_db), 4);
    // The send id the upgrade appends to the queue's fields is not a column of the grid.
    QVERIFY(window.MSFlexGrid1->isColumnHidden(sendqueue::ColumnCount));
    QVERIFY(window.Command3->isEnabled());
}

void TestSendWindow::previewCanLeaveOutCustomersWithEmptyPlaceholders()
{
    Sandbox sandbox;
    SaveSetting(keys::StartUp, keys::Username, "demo");
    SaveSetting(keys::StartUp, keys::Password, "demo");
    queue(*m_db, {{QDate(2026, 3, 1), 0, "Άννα", "+306971111111", false, "10%"},
                  {QDate(2026, 3, 2), 0, "Νίκος", "+306942222222", false, " "}});
    Form2 window;
    window.Text1->setText("Shop");
    window.Text2->setText("Έκπτωση |ΜΕΤΑΒΛΗΤΗ1| σε όλα τα είδη");
    // The box is ticked inside the callback, which runs before the preview's Send button is
    // pressed.
    answerPreview([](SendPreviewWindow *preview) { preview->leaveOut->setChecked(true); }, true);
    sendAndWait(window);
    QCOMPARE(sandbox.gateway->messageCount(), 1);
    // The customer left out is gone from the queue as well, but is not marked as sent: only Άννα
    // has SENTED=TRUE.
    QCOMPARE(sendqueue::count(*m_db), 0);
    QCOMPARE(namesAndPhones(*m_db, "SENTED=TRUE"), QStringList({"Άννα|+306971111111"}));
    // The sent row carries the id of its send, which holds the sender and the text as typed.
    QSqlQuery sent = m_db->query("SELECT s.SMSFrom, s.MESSAGE FROM MESSAGES m JOIN sends s ON s.SendID = m.SendID");
    QVERIFY(sent.next());
    QCOMPARE(sent.value(0).toString(), QStringLiteral("Shop"));
    QCOMPARE(sent.value(1).toString(), QStringLiteral("Έκπτωση |ΜΕΤΑΒΛΗΤΗ1| σε όλα τα είδη"));
}

void TestSendWindow::previewChoiceTurnsThePreviewOff()
{
    queue(*m_db, {{QDate(2026, 3, 1), 0, "Άννα", "+306971111111"}});
    {
        Form2 window;
        QVERIFY(window.previewChoice->isChecked());
        window.Text1->setText("Shop");
        window.Text2->setText("Γεια");
        // "Να μην εμφανίζεται" in the preview turns it off for this and later windows.
        answerPreview([](SendPreviewWindow *preview) { preview->noPreview->setChecked(true); }, false);
        // The preview is cancelled, and still its tick is taken over: the choice does not depend
        // on sending.
        sendAndWait(window);
        QCOMPARE(previewsShown, 1);
        QVERIFY(!window.previewChoice->isChecked());
    }
    Form2 window;
    QVERIFY(!window.previewChoice->isChecked());
    // Ticking the box stores the choice at once, without a send or a close.
    window.previewChoice->setChecked(true);
    QCOMPARE(GetSetting(keys::StartUp, "SendPreview"), QStringLiteral("1"));
}

// Supplies main() with a QApplication, which widgets need. The class is declared in a source file,
// so its moc output has to be included below it.
QTEST_MAIN(TestSendWindow)
#include "tst_send_window.moc"
