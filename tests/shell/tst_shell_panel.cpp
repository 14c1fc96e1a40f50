/*
 * Drives the task panel, the login details window and the server window through their widgets and
 * checks what they show, report and store. Each test builds its own window on the stack, and
 * init() first installs the scripted dialogs, so that a message box is recorded and can be
 * counted. The two settings windows are fed through SaveSetting before they are built and checked
 * through GetSetting after they are confirmed. Child widgets are found by object name, so renaming
 * a widget breaks these tests at run time and not at compile time.
 */
#include "app/shell/login_details_window.h"
#include "app/shell/server_window.h"
#include "app/shell/taskpanel.h"
#include "app/storage/settings.h"
#include "common/ui/scripteddialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace orv;

// The task panel widget and the two small settings windows of the main window.
class TestShellPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void groupsAndItemsAreAddressedByPosition();
    void onlyLinkItemsReportClicks();
    void loginDetailsStoreOnEnter();
    void loginDetailsSelectTheWholeText();
    void serverWindowWarnsOnlyOnAChange_data();
    void serverWindowWarnsOnlyOnAChange();

private:
    ScriptedDialogs *dialogs = nullptr;
};

void TestShellPanel::init()
{
    // Runs before each test function and each data row, so counts taken from dialogs->shown()
    // start from a new recorder.
    dialogs = ScriptedDialogs::install();
}

void TestShellPanel::groupsAndItemsAreAddressedByPosition()
{
    TaskPanel panel;
    QCOMPARE(panel.addGroup("Εργασίες"), 1);
    QCOMPARE(panel.addItem(1, "Σύνδεση"), 1);
    QCOMPARE(panel.addItem(1, "Στοιχεία εισόδου"), 2);
    QCOMPARE(panel.addGroup("Λεπτομέρειες"), 2);
    panel.addItem(2, "Υπόλοιπο : 0 €", QIcon(), false);
    // Positions count from 1, so 0 is free to mean that nothing was added: there is no group 7
    // here.
    QCOMPARE(panel.addItem(7, "nowhere"), 0);
    QCOMPARE(panel.groupCount(), 2);
    QCOMPARE(panel.itemCount(1), 2);
    QCOMPARE(panel.groupCaption(2), QStringLiteral("Λεπτομέρειες"));
    QCOMPARE(panel.itemCaption(1, 2), QStringLiteral("Στοιχεία εισόδου"));
    panel.setItemCaption(2, 1, "Υπόλοιπο : 12,50 €");
    // Group 2 has one item; a caption for position 9 is dropped without disturbing item 1, as the
    // next check shows.
    panel.setItemCaption(2, 9, "ignored");
    QCOMPARE(panel.itemCaption(2, 1), QStringLiteral("Υπόλοιπο : 12,50 €"));
    QCOMPARE(panel.itemCaption(3, 1), QString());
    // Item 0 lies below the first position and gives a null widget, so callers must test the
    // pointer.
    QVERIFY(panel.itemWidget(1, 0) == nullptr);
    panel.clear();
    QCOMPARE(panel.groupCount(), 0);
}

void TestShellPanel::onlyLinkItemsReportClicks()
{
    TaskPanel panel;
    panel.addGroup("Αποστολή");
    panel.addItem(1, "Στείλτε SMS");
    panel.addItem(1, "Express SMS");
    panel.addGroup("Λεπτομέρειες");
    panel.addItem(2, "Cosmote : 0,04 €", QIcon(), false);
    panel.show();
    QSignalSpy clicks(&panel, &TaskPanel::itemClicked);
    QTest::mouseClick(panel.itemWidget(1, 2), Qt::LeftButton);
    // The balance line was added with false as its last argument, so this click must add nothing
    // to the spy: two clicks, one signal.
    QTest::mouseClick(panel.itemWidget(2, 1), Qt::LeftButton);
    QCOMPARE(clicks.size(), 1);
    // The signal carries group, item and caption, the positions again counted from 1.
    QCOMPARE(clicks[0], QVariantList({1, 2, QStringLiteral("Express SMS")}));
    QVERIFY(panel.isLink(1, 1));
    QVERIFY(!panel.isLink(2, 1));
}

void TestShellPanel::loginDetailsStoreOnEnter()
{
    // Stored before the window is built, because the boxes are compared before show() is called.
    SaveSetting(keys::StartUp, keys::Username, "demo");
    SaveSetting(keys::StartUp, keys::Password, "old");
    frmLogin window;
    auto *user = window.findChild<QLineEdit *>("Text1");
    auto *password = window.findChild<QLineEdit *>("Text2");
    QCOMPARE(user->text(), QStringLiteral("demo"));
    QCOMPARE(password->text(), QStringLiteral("old"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    window.show();
    user->setText("other");
    password->setText("secret");
    QTest::keyClick(password, Qt::Key_Return);
    QCOMPARE(password->text(), QStringLiteral("secret")); // the key itself is swallowed
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QCOMPARE(GetSetting(keys::StartUp, keys::Username), QStringLiteral("other"));
    QCOMPARE(GetSetting(keys::StartUp, keys::Password), QStringLiteral("secret"));
    QVERIFY(dialogs->shown().isEmpty());
}

void TestShellPanel::loginDetailsSelectTheWholeText()
{
    SaveSetting(keys::StartUp, keys::Username, "demo");
    frmLogin window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *user = window.findChild<QLineEdit *>("Text1");
    // Focus goes to the other box first, so that the next line is a real change of focus for the
    // user name box.
    window.findChild<QLineEdit *>("Text2")->setFocus();
    user->setFocus();
    QTRY_COMPARE(user->selectedText(), QStringLiteral("demo"));
}

void TestShellPanel::serverWindowWarnsOnlyOnAChange_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("warned");
    QTest::newRow("same text") << "Gw.Example"
                               << "Gw.Example" << false;
    // The comparison is exact: a host that differs only in the case of its letters still counts as
    // changed.
    QTest::newRow("letter case differs") << "Gw.Example"
                                         << "gw.example" << true;
    QTest::newRow("new host") << "gw.example"
                              << "127.0.0.1:8080" << true;
}

void TestShellPanel::serverWindowWarnsOnlyOnAChange()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, warned);
    SaveSetting(keys::StartUp, keys::HalberdServer, stored);
    frmServer window;
    auto *box = window.findChild<QLineEdit *>("Text1");
    QCOMPARE(box->text(), stored);
    box->setText(typed);
    window.findChild<QPushButton *>("Command1")->click();
    QCOMPARE(dialogs->shown().size(), warned ? 1 : 0);
    if (warned)
        QCOMPARE(dialogs->last().message.icon, Dialogs::Icon::Critical);
    // The typed text is stored in every row, so the warning informs the user and does not hold the
    // change back.
    QCOMPARE(GetSetting(keys::StartUp, keys::HalberdServer), typed);
}

QTEST_MAIN(TestShellPanel)
#include "tst_shell_panel.moc"
