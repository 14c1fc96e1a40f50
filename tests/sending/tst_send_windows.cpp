/*
 * Drives two dialogs of the send workflow by typing into their boxes and clicking their buttons,
 * then checks the queued rows, the message boxes and the notification state that result. One takes
 * phone numbers into a queue database the test creates; the other takes the sender, text and phone
 * of a notification. Message boxes are recorded by ScriptedDialogs. init() renews that record and
 * blanks the state globals, because the finish window leaves its answer in globals that outlive
 * it.
 */
#include "app/sending/finish_window.h"
#include "app/sending/insert_numbers_window.h"
#include "app/sending/notification.h"
#include "app/sending/quick_send_rules.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"
#include "queue_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace orv;
using namespace orv::testing;

class TestSendWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void insertOtherAddsOneRowPerLine();
    void finishWindowInsistsOnEveryBox_data();
    void finishWindowInsistsOnEveryBox();
    void finishWindowStoresChosenNotification();
    void finishWindowDeclineOnlyMarksAsked();

private:
    ScriptedDialogs *m_dialogs = nullptr;
};

void TestSendWindows::init()
{
    m_dialogs = ScriptedDialogs::install();
    // Qt Test runs init() before each data row too. Without this reset a choice stored by one test
    // would still be there when another checks that nothing was stored.
    state::NotifyAsked = false;
    state::NotifySender.clear();
    state::NotifyText.clear();
    state::NotifyPhone.clear();
}

void TestSendWindows::insertOtherAddsOneRowPerLine()
{
    const QString path = folders::dataDir() + QStringLiteral("/typed.mdb");
    createQueueDatabase(path);
    Database db(path);
    frmInsertOther window(db);
    QCOMPARE(window.windowTitle(), QStringLiteral("Προσθήκη τηλεφώνων"));
    QCOMPARE(window.Text1->toPlainText(), QStringLiteral("+30"));
    // The box opens with +30 and only the ten national digits are typed, so line one becomes
    // +306971111111. The later lines are typed without the prefix as well, yet must be queued with
    // it.
    QTest::keyClicks(window.Text1, "6971111111");
    QTest::keyClick(window.Text1, Qt::Key_Return);
    QTest::keyClicks(window.Text1, "6942222222");
    QTest::keyClick(window.Text1, Qt::Key_Return);
    QTest::keyClicks(window.Text1, "2101234567");
    window.Command1->click();
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QCOMPARE(namesAndPhones(db, "SENTED=FALSE"),
             QStringList({"0|+306971111111", "1|+306942222222", "2|+302101234567"}));
    // A landline is queued, with the warning that it gets no SMS.
    QCOMPARE(m_dialogs->messageTexts(),
             QStringList{"Ο αριθμός 2101234567 είναι σταθερό τηλέφωνο: τα σταθερά τηλέφωνα δεν λαμβάνουν SMS. "
                         "Προστέθηκε στη λίστα αποστολής· η προεπισκόπηση της αποστολής μπορεί να τον αφήσει έξω."});
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Warning);
}

void TestSendWindows::finishWindowInsistsOnEveryBox_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("message");

    // Each row spoils one box and keeps the other two valid, so the message must name that box. In
    // the last two rows the phone is filled in but cannot be used.
    QTest::newRow("sender") << "" << "Τέλος" << "+306971111111" << "Συμπληρώστε τον αποστολέα";
    QTest::newRow("text") << "ORVANTA" << "" << "+306971111111" << "Συμπληρώστε το κείμενο μηνύματος";
    QTest::newRow("phone") << "ORVANTA" << "Τέλος" << "" << "Εισάγετε τους παραλήπτες του μηνύματος";
    QTest::newRow("landline") << "ORVANTA" << "Τέλος" << "2101234567" << quicksend::notPostedMessage("2101234567");
    QTest::newRow("no number") << "ORVANTA" << "Τέλος" << "69 71" << quicksend::notPostedMessage("69 71");
}

void TestSendWindows::finishWindowInsistsOnEveryBox()
{
    QFETCH(QString, sender);
    QFETCH(QString, text);
    QFETCH(QString, phone);
    frmFinish window;
    // Shown first, since isVisible() below would be false for a window that was never opened.
    window.show();
    window.Text1->setText(sender);
    window.Text2->setPlainText(text);
    window.Text3->setText(phone);
    window.Command1->click();
    QTEST(m_dialogs->last().message.text, "message");
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
    QVERIFY(window.isVisible());
    QVERIFY(!state::NotifyAsked);
}

void TestSendWindows::finishWindowStoresChosenNotification()
{
    frmFinish window;
    QCOMPARE(window.Text1->text(), QStringLiteral("ORVANTA"));
    QCOMPARE(window.Text1->maxLength(), 11);
    QCOMPARE(window.Text2->toPlainText(), QStringLiteral("Η ΑΠΟΣΤΟΛΗ ΜΗΝΥΜΑΤΩΝ ΤΕΛΕΙΩΣΕ\n"));
    window.Text3->setText("+306971234567");
    window.Command1->click();
    QVERIFY(state::NotifyAsked);
    QCOMPARE(state::NotifySender, QStringLiteral("ORVANTA"));
    // The box holds a bare \n, while the stored text must end in \r\n.
    QCOMPARE(state::NotifyText, QStringLiteral("Η ΑΠΟΣΤΟΛΗ ΜΗΝΥΜΑΤΩΝ ΤΕΛΕΙΩΣΕ\r\n"));
    QCOMPARE(state::NotifyPhone, QStringLiteral("+306971234567"));
    QVERIFY(m_dialogs->shown().isEmpty());
}

void TestSendWindows::finishWindowDeclineOnlyMarksAsked()
{
    frmFinish window;
    // With the phone filled in, Command1 would accept this form, so the empty sender below comes
    // from declining and not from a missing value.
    window.Text3->setText("+306971234567");
    window.Command2->click();
    QVERIFY(state::NotifyAsked);
    QVERIFY(state::NotifySender.isEmpty());
}

QTEST_MAIN(TestSendWindows)
#include "tst_send_windows.moc"
