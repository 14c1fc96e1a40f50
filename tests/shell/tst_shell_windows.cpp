/*
 * Runs the main window and several of its child windows against an address that does not answer
 * and checks their texts, settings, timers and database effects. Before each test init() sets the
 * Greek locale, new recorders for dialogs and desktop calls, and an empty user name; cleanup()
 * deletes the settings file and the database. The main window does its start work in Form_Load(),
 * which the tests call themselves after preparing settings or data. Time comes from an installed
 * clock, so dates and midnight can be chosen. Modal windows are handled by callbacks queued before
 * the call that opens them.
 */
#include "app/gateway/programstate.h"
#include "app/namedays/celebrants_window.h"
#include "app/phonebook/opt_out_window.h"
#include "app/phonebook/phonebook_window.h"
#include "app/planning/greeting_settings.h"
#include "app/sending/insert_numbers_window.h"
#include "app/sending/quick_send_window.h"
#include "app/shell/guide_window.h"
#include "app/shell/looks.h"
#include "app/shell/main_window.h"
#include "app/shell/signin_window.h"
#include "app/shell/taskpanel.h"
#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "app/storage/settings.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/ui/desktop.h"
#include "common/ui/linklabel.h"
#include "common/ui/scripteddialogs.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QTableWidget>
#include <QtTest>

using namespace orv;

// The main window's load, looks, layout and timer, and the sign-in window's own rules, with no
// gateway to answer (an address nothing listens on).
class TestShellWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void loadDoesTheStartWork();
    void loadEndsOnADecimalPoint();
    void looksCycleAndFallBack();
    void resizingWidensOnlyTheBrowser();
    void timerDoesNothingWithoutAUser();
    void nameDayStripLinksCelebrantsAndTurnsAtMidnight();
    void stripCountsCustomersAddedInThePhoneBook();
    void guideOpensWithItsPictures();
    void plannedWishesShowInTheStripAndOpenTheirWindow();
    void tabLeavesEveryListBox_data();
    void tabLeavesEveryListBox();
    void portabilityLookupWithoutGatewayReportsTheFailure();
    void newUserNameTakesNoBlanks();
    void passwordRecoveryOpensTheDefaultBrowser();

private:
    ScriptedDialogs *dialogs = nullptr;
    RecordingDesktop *desktop = nullptr;
};

void TestShellWindows::initTestCase()
{
    // The common date of the tests: a Sunday, 6 December 2026, the name day of Nikolaos. Tests
    // that install another clock put this date back at their end.
    Clock::install(new FixedClock(QDateTime(QDate(2026, 12, 6), QTime(10, 0))));
}

void TestShellWindows::init()
{
    // Set again for each test, because loadEndsOnADecimalPoint() changes the default locale of the
    // process.
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    dialogs = ScriptedDialogs::install();
    desktop = RecordingDesktop::install();
    state::GatewayHost = QStringLiteral("127.0.0.1:9");
    state::WebBase = QStringLiteral("http://127.0.0.1:9/sms");
    state::Balance = 0;
    SaveSetting(keys::StartUp, keys::WebHost, QStringLiteral("127.0.0.1:9"));
    // With no user name stored, the window starts without a connection, which the status panel
    // checks rely on.
    SaveSetting(keys::StartUp, keys::Username, QString());
}

void TestShellWindows::cleanup()
{
    // Each test then starts from a fresh profile; QtTest calls cleanup() after a failed test too.
    QFile::remove(settings::filePath());
    QFile::remove(folders::defaultDatabase());
}

void TestShellWindows::loadDoesTheStartWork()
{
    // No look has the number 9, so the load must store "1" in its place, as checked below.
    SaveSetting(keys::StartUp, keys::Skin, "9");
    // An empty file left in the data folder; the load is expected to remove it.
    QFile numberCheck(folders::dataFile("hlr.txt"));
    QVERIFY(numberCheck.open(QIODevice::WriteOnly));
    numberCheck.close();

    frmTaskPanel window;
    // True means that the start may go on; loadEndsOnADecimalPoint() shows the other answer.
    QVERIFY(window.Form_Load());
    // No gateway: the update check reports the failed fetch, then its warning.
    QCOMPARE(dialogs->shown().size(), 2);
    QCOMPARE(dialogs->shown()[0].message.icon, Dialogs::Icon::None);
    QCOMPARE(dialogs->shown()[1].message.icon, Dialogs::Icon::Warning);
    QVERIFY(dialogs->shown()[1].message.text.startsWith("Η εφαρμογή δεν μπόρεσε να επικοινωνήσει"));

    QVERIFY(!QFile::exists(numberCheck.fileName()));
    QCOMPARE(GetSetting(keys::StartUp, keys::FirstTime), QStringLiteral("OK"));
    QCOMPARE(GetSetting(keys::StartUp, keys::Skin), QStringLiteral("1"));
    QVERIFY(QFile::exists(folders::defaultDatabase()));
    QCOMPARE(window.panelText(1), QStringLiteral("Vellamo Software Orvanta"));
    QCOMPARE(window.panelText(3), QStringLiteral("ver. " ORVANTA_VERSION));
    QCOMPARE(window.panelText(4), QStringLiteral("Δεν υπάρχει σύνδεση"));
    QCOMPARE(window.panelText(6), folders::defaultDatabase());
    // A fresh profile starts with the default database chosen, which the recipients button opens.
    QCOMPARE(GetSetting(keys::StartUp, keys::SelItem), QStringLiteral("7"));
    QCOMPARE(GetSetting(keys::StartUp, keys::Database), folders::defaultDatabase());

    TaskPanel *panel = window.taskPanel();
    QCOMPARE(panel->groupCount(), 5);
    const QStringList groups{"Εργασίες", "Αποστολή", "Προβολές", "Διαχείριση", "Λεπτομέρειες"};
    const QList<int> sizes{5, 4, 4, 3, 4};
    // Panel positions count from 1 and the lists from 0, so group 3 is compared with groups[2].
    for (int g = 1; g <= 5; ++g) {
        QCOMPARE(panel->groupCaption(g), groups[g - 1]);
        QCOMPARE(panel->itemCount(g), sizes[g - 1]);
    }
    QCOMPARE(panel->itemCaption(3, 3), QStringLiteral("Αλλαγή Skin"));
    QCOMPARE(panel->itemCaption(3, 4), QStringLiteral("Οδηγός χρήσης"));
    QCOMPARE(panel->itemCaption(2, 3), QStringLiteral("Γιορτές πελατών"));
    QCOMPARE(panel->itemCaption(2, 4), QStringLiteral("Αυτόματες ευχές"));
    QCOMPARE(panel->itemCaption(4, 2), QStringLiteral("Λίστα διαγραφής"));
    QCOMPARE(panel->itemCaption(5, 1), QStringLiteral("Υπόλοιπο : 0 €"));
    QCOMPARE(panel->itemCaption(5, 4), QStringLiteral("Vodafone : 0 €"));
    QVERIFY(!panel->isLink(5, 1));

    QCOMPARE(window.findChild<QLabel *>("Label11")->text(), QStringLiteral("Δεκέμβριος,2026"));
    // The day is padded to two digits.
    QCOMPARE(window.findChild<QLabel *>("Label10")->text(), QStringLiteral("06"));
    QCOMPARE(window.findChild<QLabel *>("Label8")->text(), QStringLiteral("Κυριακή"));
    QVERIFY(window.findChild<QLabel *>("Label12")->text().startsWith("Νικόλαος"));

    auto *browser = window.findChild<QWebEngineView *>("wb1");
    // The window is never shown in this test, so isVisible() would be false for any child;
    // isHidden() tells whether the widget itself was hidden.
    QVERIFY(!browser->isHidden());
    QCOMPARE(browser->url(), QUrl("http://127.0.0.1:9/sms/rss.asp"));
    // Such a profile keeps its cookies and cache in memory and writes none of them to disk.
    QVERIFY(browser->page()->profile()->isOffTheRecord());
    QVERIFY(window.balanceTimer()->isActive());
    QCOMPARE(window.balanceTimer()->interval(), 4000);
}

void TestShellWindows::loadEndsOnADecimalPoint()
{
    // Must come before the load, which checks the decimal separator; init() restores the Greek
    // locale for the next test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    frmTaskPanel window;
    QVERIFY(!window.Form_Load());
    const Dialogs::Message &box = dialogs->last().message;
    QCOMPARE(box.icon, Dialogs::Icon::Critical);
    QCOMPARE(box.text, QStringLiteral("Αλλάξτε τις ρυθμίσεις των δεκαδικών σε κόμμα (,) και της ομαδοποίησης "
                                      "χιλιάδων σε τελεία (.).\nΑνοίξτε τον Πίνακα Ελέγχου - Τοπικές Ρυθμίσεις - "
                                      "Προσαρμογή και αλλάξτε τα στοιχεία."));
    QCOMPARE(GetSetting(keys::StartUp, keys::Skin), QStringLiteral("1")); // the look ran before the check
    QVERIFY(!QFile::exists(folders::defaultDatabase()));                  // the upgrade did not
}

void TestShellWindows::looksCycleAndFallBack()
{
    frmTaskPanel window;
    QVERIFY(window.Form_Load());
    // Changed behind the window's back after the load: the click must read the stored setting
    // again, and 6 wraps to 1.
    SaveSetting(keys::StartUp, keys::Skin, "6");
    // Item 3 of group 3 is the command that changes the look, so this goes the whole way from
    // mouse click to style sheet.
    QTest::mouseClick(window.taskPanel()->itemWidget(3, 3), Qt::LeftButton);
    QCOMPARE(GetSetting(keys::StartUp, keys::Skin), QStringLiteral("1"));
    QCOMPARE(window.panelText(4), QStringLiteral("Theme Vista"));
    QCOMPARE(qApp->styleSheet(), looks::styleSheet(looks::lookFor("1")));
    window.changeLook();
    QCOMPARE(window.panelText(4), QStringLiteral("Theme ITunes"));
    QCOMPARE(qApp->styleSheet(), looks::styleSheet(looks::lookFor("2")));
    // A look without a file falls back to the default sheet, so the two comparisons above could
    // pass with one and the same sheet. This line rules that out.
    QVERIFY(qApp->styleSheet() != looks::styleSheet(looks::lookFor("1")));
}

void TestShellWindows::resizingWidensOnlyTheBrowser()
{
    frmTaskPanel window;
    QVERIFY(window.Form_Load());
    window.show();
    auto *browser = window.findChild<QWebEngineView *>("wb1");
    const QRect before = browser->geometry();
    window.resize(1100, window.height());
    // Integer division makes the margin 206, so a window of 1100 leaves 894 for the browser. The
    // size is polled because the resize may be handled later.
    QTRY_COMPARE(browser->width(), 1100 - 3100 / 15);
    QCOMPARE(browser->pos(), before.topLeft());
    QCOMPARE(browser->height(), before.height());
    window.resize(150, window.height()); // narrower than the margin: no error, no negative width
    // 150 less the margin of 206 would be -56; the width stops at 0.
    QTRY_COMPARE(browser->width(), 0);
}

void TestShellWindows::timerDoesNothingWithoutAUser()
{
    frmTaskPanel window;
    QVERIFY(window.Form_Load());
    // Drops the messages of the failed update check, so that the emptiness check below speaks only
    // of the refresh.
    dialogs->clear();
    QVERIFY(window.balanceTimer()->isActive());
    // Called directly, so the test does not wait for the timer's four seconds. Without a user the
    // refresh stops the timer and shows nothing.
    window.RefreshBalance();
    QVERIFY(!window.balanceTimer()->isActive());
    QVERIFY(dialogs->shown().isEmpty());
    QCOMPARE(window.panelText(4), QStringLiteral("Δεν υπάρχει σύνδεση"));
}

void TestShellWindows::nameDayStripLinksCelebrantsAndTurnsAtMidnight()
{
    // The pointer is kept so that the same clock can be moved past midnight later in the test.
    auto *clock = new FixedClock(QDateTime(QDate(2027, 5, 2), QTime(23, 59, 59)));
    Clock::install(clock);
    // The result converts to false on success. The tables must exist before the customers below
    // are inserted.
    QVERIFY(!schema::ensureDefaultDatabase());
    {
        // The inner block ends this database object before the window loads and does its own work
        // on the file.
        Database db(folders::defaultDatabase());
        // Two customers celebrate on the first date, one of them under a short name in Latin
        // letters; the third must not be counted until the next day.
        for (const char *name : {"Αναστασία Νίκου", "Tasos Nikou", "Γιώργος Νίκου"})
            QVERIFY(db.execute("INSERT INTO customers (CUSTOMERNAME, mobile, groupID) VALUES (?, '+306970000001', 1)",
                               {QString::fromUtf8(name)}));
    }
    frmTaskPanel window;
    QVERIFY(window.Form_Load());
    auto *link = window.findChild<QLabel *>("celebrantsLink");
    QVERIFY(link);
    QVERIFY(window.findChild<QLabel *>("Label12")->text().contains("Αναστάσιος")); // Easter Sunday 2027
    QVERIFY(!link->isHidden());
    QCOMPARE(link->text(), QStringLiteral("Γιορτάζουν 2 πελάτες σας"));
    // The link is a keyboard command: Tab reaches it, Space opens the list, Escape closes that.
    QVERIFY(link->focusPolicy() & Qt::TabFocus);
    bool listed = false;
    // Queued before the key press, because Space opens a modal list and keyClick() returns only
    // after it is closed. The callback runs inside the list's own event loop.
    QTimer::singleShot(0, this, [&listed] {
        auto *celebrants = qobject_cast<namedays::CelebrantsWindow *>(QApplication::activeModalWidget());
        QVERIFY(celebrants);
        listed = true;
        QTest::keyClick(celebrants, Qt::Key_Escape);
    });
    QTest::keyClick(link, Qt::Key_Space);
    // A failed QVERIFY in the callback leaves only the callback, so the flag proves that the list
    // really was open.
    QVERIFY(listed);
    QVERIFY(window.midnightTimer()->isActive());
    // One second is left until midnight, and the timer adds half a second, so it fires just after
    // the date has changed.
    QCOMPARE(window.midnightTimer()->interval(), 1500);

    // Easter Monday 2027: George, moved from 23 April.
    clock->set(QDateTime(QDate(2027, 5, 3), QTime(0, 0, 1)));
    // Runs the connected slots at once instead of waiting. The clock has to be moved first, since
    // the strip is filled from it.
    QMetaObject::invokeMethod(window.midnightTimer(), "timeout");
    QCOMPARE(window.findChild<QLabel *>("Label10")->text(), QStringLiteral("03"));
    QCOMPARE(window.findChild<QLabel *>("Label8")->text(), QStringLiteral("Δευτέρα"));
    QVERIFY(window.findChild<QLabel *>("Label12")->text().contains("Γεώργιος"));
    // One customer takes the singular wording, two the plural above.
    QCOMPARE(link->text(), QStringLiteral("Γιορτάζει 1 πελάτης σας"));
    // At one second past midnight almost 24 hours remain, so the timer must have been set anew and
    // not kept its 1500 ms.
    QVERIFY(window.midnightTimer()->interval() > 23 * 3600 * 1000);
    Clock::install(new FixedClock(QDateTime(QDate(2026, 12, 6), QTime(10, 0))));
}

// Customers added while the phone book or the database choice is open are counted as it closes.
void TestShellWindows::stripCountsCustomersAddedInThePhoneBook()
{
    // A day on which Themistoklis celebrates; the two customers added below carry the short and
    // the full form of that name.
    Clock::install(new FixedClock(QDateTime(QDate(2026, 12, 21), QTime(9, 0))));
    QVERIFY(!schema::ensureDefaultDatabase());
    frmTaskPanel window;
    QVERIFY(window.Form_Load());
    auto *link = window.findChild<QLabel *>("celebrantsLink");
    // The database has no customers yet, so the strip has nobody to announce.
    QVERIFY(link->isHidden());
    // Queues an insert followed by a close for the next modal window. It has to be called before
    // the window is opened, as the opening call blocks until the close. Only the pointer to the
    // name is captured, so pass string literals, which outlive the timer.
    const auto addAndClose = [](const char *name) {
        QTimer::singleShot(0, [name] {
            QWidget *open = QApplication::activeModalWidget();
            QVERIFY(open);
            Database db(folders::defaultDatabase());
            QVERIFY(db.execute("INSERT INTO customers (CUSTOMERNAME, mobile, groupID) VALUES (?, '+306970000001', 1)",
                               {QString::fromUtf8(name)}));
            open->close();
        });
    };
    addAndClose("Θέμης Παπαδόπουλος");
    // Returns once the callback has closed the phone book; the count must be up to date by then,
    // with no timer involved.
    window.openPhoneBook();
    QVERIFY(!link->isHidden());
    QCOMPARE(link->text(), QStringLiteral("Γιορτάζει 1 πελάτης σας"));
    addAndClose("Θεμιστοκλής Νίκου");
    window.openDatabaseChoice();
    QCOMPARE(link->text(), QStringLiteral("Γιορτάζουν 2 πελάτες σας"));
    Clock::install(new FixedClock(QDateTime(QDate(2026, 12, 6), QTime(10, 0))));
}

// "Οδηγός χρήσης" opens the guide as the package installs it, pictures included, once.
void TestShellWindows::guideOpensWithItsPictures()
{
    frmTaskPanel window;
    QVERIFY(window.Form_Load());
    window.openGuide();
    auto *guide = window.findChild<GuideWindow *>();
    QVERIFY(guide);
    QVERIFY(guide->isVisible());
    QVERIFY(guide->txtGuide->toPlainText().startsWith(QStringLiteral("Orvanta — οδηγός χρήσης")));
    // Asks the document for the picture under the relative name used in the guide, so a wrong
    // search path shows up here as an empty result.
    const QVariant picture =
        guide->txtGuide->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("images/main.png")));
    // The document may hand back a decoded image or the raw bytes; either shows that the picture
    // was found.
    QVERIFY(!picture.value<QImage>().isNull() || !picture.toByteArray().isEmpty());
    // The second call must reuse the open window, hence the single GuideWindow among the children.
    window.openGuide();
    QCOMPARE(window.findChildren<GuideWindow *>().size(), 1);
    guide->close();
}

void TestShellWindows::plannedWishesShowInTheStripAndOpenTheirWindow()
{
    planning::GreetingSettings settings;
    settings.birthday.enabled = true;
    // Saved before the window is built, so that the load already finds birthday wishes switched
    // on.
    QVERIFY(settings.save());
    frmTaskPanel window;
    QVERIFY(window.Form_Load());
    {
        // Opened after the load, which creates the database. The strip was filled before these
        // rows existed and has to count again.
        Database db(folders::defaultDatabase());
        // A birthday may be stored without its year, as in --12-06. On the fixed 6 December the
        // first customer is due today and the other two tomorrow, whatever their years.
        QVERIFY(db.execute("INSERT INTO customers (CUSTOMERNAME, mobile, groupID, BirthDate) VALUES "
                           "('Άννα', '+306971111111', 1, '--12-06'), ('Νίκος', '+306972222222', 1, '1980-12-07'), "
                           "('Ελένη', '+306973333333', 1, '1981-12-07')"));
    }
    QMetaObject::invokeMethod(window.midnightTimer(), "timeout"); // the strip counts afresh
    auto *planned = window.findChild<LinkLabel *>("plannedLink");
    QVERIFY(!planned->isHidden());
    QCOMPARE(planned->text(), QStringLiteral("Προγραμματισμένες ευχές: 1 σήμερα, 2 αύριο"));
    QVERIFY(!window.greetingTimer()->isActive()); // the first look comes once the balance is known

    QTimer::singleShot(0, &window, [] {
        auto *opened = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(opened);
        QCOMPARE(opened->windowTitle(), QStringLiteral("Αυτόματες ευχές"));
        // One wish for today and two for tomorrow make three rows.
        QCOMPARE(opened->findChild<QTableWidget *>("grdComing")->rowCount(), 3);
        // Ends the modal loop; without it openGreetings() would not return.
        opened->reject();
    });
    window.openGreetings();
}

void TestShellWindows::tabLeavesEveryListBox_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::newRow("phone book note") << "phone book" << "txtNote";
    QTest::newRow("opt-out numbers") << "opt-out list" << "txtNumbers";
    QTest::newRow("added numbers") << "insert numbers" << "Text1";
    QTest::newRow("quick send list") << "quick send" << "Text8";
}

// Tab moves on from a box of lines of text; it never writes a tab character into it.
void TestShellWindows::tabLeavesEveryListBox()
{
    QFETCH(QString, window);
    QFETCH(QString, box);
    // Here success is the number 0, and the windows below need the prepared tables.
    QCOMPARE(schema::prepareDefaultDatabase(), 0);
    // Declared ahead of the window that receives it, so it is destroyed after that window.
    Database queue(folders::defaultDatabase());
    std::unique_ptr<QWidget> shown;
    if (window == "phone book")
        shown = std::make_unique<frmcust>();
    else if (window == "opt-out list")
        shown = std::make_unique<frmOptOut>();
    else if (window == "insert numbers")
        shown = std::make_unique<frmInsertOther>(queue);
    else
        shown = std::make_unique<frmSMS>();
    // The row gives the object name of the box; a renamed box gives null and stops the test at the
    // next line.
    auto *lines = shown->findChild<QPlainTextEdit *>(box);
    QVERIFY(lines);
    const QString before = lines->toPlainText();
    // The key goes straight to the box. A plain text edit with default settings would insert a tab
    // character, which the comparison of the texts would catch.
    QTest::keyClick(lines, Qt::Key_Tab);
    QCOMPARE(lines->toPlainText(), before);
}

void TestShellWindows::portabilityLookupWithoutGatewayReportsTheFailure()
{
    frmTaskPanel window;
    QVERIFY(window.Form_Load());
    dialogs->clear();
    // The answer must be waiting before the call, because the lookup asks for the number in a
    // dialog and blocks until it has one.
    dialogs->answerInput(QStringLiteral("+306971234567"));
    window.lookUpPortability();
    // The recorder lists the question for the number as well as the failure message, hence two
    // entries after the clear.
    QCOMPARE(dialogs->shown().size(), 2);
    QCOMPARE(dialogs->shown()[0].message.title, QStringLiteral("Φορητότητα"));
    QCOMPARE(dialogs->last().message.icon, Dialogs::Icon::Critical);
    QVERIFY(dialogs->last().message.text.contains(" - "));
}

void TestShellWindows::newUserNameTakesNoBlanks()
{
    codecheck window;
    window.show();
    auto *name = window.findChild<QLineEdit *>("Text7");
    // Sent one character at a time: the blank is dropped and the letters after it are still
    // accepted.
    QTest::keyClicks(name, "new user");
    QCOMPARE(name->text(), QStringLiteral("newuser"));
    // Only the user name has been filled in, so the button must still be disabled.
    QVERIFY(!window.findChild<QPushButton *>("Command5")->isEnabled());
    QCOMPARE(window.findChild<QLineEdit *>("Text6")->echoMode(), QLineEdit::Password);
}

void TestShellWindows::passwordRecoveryOpensTheDefaultBrowser()
{
    // Replaces the address from init() before the window is built, so that the expected page shows
    // the host came from the settings.
    SaveSetting(keys::StartUp, keys::WebHost, "vendor.example");
    codecheck window;
    window.show();
    QTest::mouseClick(window.findChild<QLabel *>("Label14"), Qt::LeftButton);
    // The recording desktop notes the address in its list, where the test can compare it.
    QCOMPARE(desktop->opened, QStringList{"http://vendor.example/sms/passwordretr.asp"});
}

// Creates a full QApplication, which the widgets and the browser view in these tests require.
QTEST_MAIN(TestShellWindows)
#include "tst_shell_windows.moc"
