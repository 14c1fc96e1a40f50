/*
 * Runs the sign-in window, the main window and the update window against a gateway simulator
 * inside the test process, clicking real buttons and reading back dialogs, settings and state
 * globals. One simulator serves the whole run, so accounts made by a test stay known to later
 * ones. init() puts its switches, the host and the state globals used here back to defaults, and
 * cleanup() deletes the files a test may have written. Message boxes and program starts go to
 * recording objects, which lets a test queue answers beforehand and check afterwards what was
 * shown or launched.
 */
#include "app/gateway/form_request.h"
#include "app/gateway/programstate.h"
#include "app/shell/main_window.h"
#include "app/shell/signin_window.h"
#include "app/shell/taskpanel.h"
#include "app/shell/update_rules.h"
#include "app/shell/update_window.h"
#include "app/storage/database.h"
#include "app/storage/settings.h"
#include "common/folders.h"
#include "common/ui/desktop.h"
#include "common/ui/scripteddialogs.h"
#include "gateway-sim/gateway_sim.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace orv;

// Sign-in, sign-up, balance, portability lookup and program update against the sandbox gateway.
class TestShellGateway : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void signInWithTheDemoAccount();
    void signInRefusals_data();
    void signInRefusals();
    void signUpChecks_data();
    void signUpChecks();
    void signUpPostsTheNewAccount();
    void signUpThatReachesNoServerMakesNoAccount();
    void balanceAndPricesAfterTheTimer();
    void balanceDisplayRules();
    void balanceFailures_data();
    void balanceFailures();
    void updateOfferedOnlyForANewerVersion_data();
    void updateOfferedOnlyForANewerVersion();
    void acceptedUpdateEndsTheLoad();
    void signedInstallerIsStarted();
    void wronglySignedInstallerIsDeleted();
    void signedPackageGoesToThePackageInstaller_data();
    void signedPackageGoesToThePackageInstaller();
    void portabilityLookupMayDeleteTheNumber();

private:
    void pointAt(const QString &host);
    void fillSignIn(codecheck &window, const QString &user, const QString &password);
    void fillSignUp(codecheck &window, const QStringList &values);
    void loadedWindow(frmTaskPanel &window);

    // Created once in initTestCase() and kept until the suite object goes, unlike the two
    // recorders below, which init() fetches again for each test.
    std::unique_ptr<sim::GatewaySim> gateway;
    ScriptedDialogs *dialogs = nullptr;
    RecordingDesktop *desktop = nullptr;
};

void TestShellGateway::initTestCase()
{
    sim::Options options;
    // Written without the plus sign. The portability test asks for +306971111111 and expects the
    // answer for an unknown subscriber because of this entry.
    options.unknownNumbers = {"306971111111"};
    options.log = [](const QString &) {};
    gateway = std::make_unique<sim::GatewaySim>(options);
    // A failure here ends the run before the first test, since init() needs the host of a running
    // simulator.
    QVERIFY2(gateway->start(), qPrintable(gateway->errorString()));
}

void TestShellGateway::init()
{
    // The expected captions use a decimal comma, as in 50,00 €, so the tests must not depend on
    // the locale of the machine.
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    dialogs = ScriptedDialogs::install();
    desktop = RecordingDesktop::install();
    pointAt(gateway->host());
    // cleanup() deletes the settings file, so the key is written again for each test. It is the
    // simulator's own public key, which lets the update window accept what the simulator signs.
    SaveSetting(keys::StartUp, keys::UpdatePublicKey, gateway->publicKeyHex());
    state::Balance = 0;
    state::PriceCosmote = state::PriceWind = state::PriceVodafone = state::PriceQ = 0;
    // An empty version means no update is offered, which keeps the question out of tests that load
    // the main window for other reasons. These four switches live in the shared simulator and
    // would otherwise carry over from the previous test.
    gateway->setPublishedVersion(QString());
    gateway->setBadSignature(false);
    gateway->setInstaller({});
    gateway->setFailRate(0);
}

void TestShellGateway::cleanup()
{
    // Qt Test calls this after a failed test too. Later tests rely on it: the refusal tests expect
    // no saved user name, the portability test counts rows in a new database, and the update tests
    // check that no installer file is left.
    QFile::remove(settings::filePath());
    QFile::remove(folders::defaultDatabase());
    QFile::remove(update::installerPath());
    QFile::remove(update::packagePath());
}

void TestShellGateway::pointAt(const QString &host)
{
    // The host is held in two globals and one setting, and all three must agree for normal work.
    // Two tests change just one of them on purpose: signInRefusals() the setting,
    // signUpThatReachesNoServerMakesNoAccount() the GatewayHost global.
    state::GatewayHost = host;
    state::WebBase = QStringLiteral("http://") + host + QStringLiteral("/sms");
    SaveSetting(keys::StartUp, keys::WebHost, host);
}

void TestShellGateway::fillSignIn(codecheck &window, const QString &user, const QString &password)
{
    window.findChild<QLineEdit *>("Text5")->setText(user);
    window.findChild<QLineEdit *>("Text6")->setText(password);
}

void TestShellGateway::fillSignUp(codecheck &window, const QStringList &values)
{
    // The values come as user name, name, address, city, e-mail, phone. Text12 stands before
    // Text11 because the e-mail belongs in Text12 and the phone in Text11. A list that is too
    // short leaves the remaining boxes empty.
    const QStringList boxes{"Text7", "Text8", "Text9", "Text10", "Text12", "Text11"};
    for (int i = 0; i < boxes.size(); ++i)
        window.findChild<QLineEdit *>(boxes[i])->setText(values.value(i));
}

void TestShellGateway::loadedWindow(frmTaskPanel &window)
{
    // Form_Load() returns false when the user accepts an update, and a window in that state is of
    // no use to the callers. The second check catches an unexpected dialog during the load, so
    // that callers can count their own dialogs from zero.
    QVERIFY(window.Form_Load());
    QVERIFY2(dialogs->shown().isEmpty(), qPrintable(dialogs->messageTexts().join(" | ")));
}

void TestShellGateway::signInWithTheDemoAccount()
{
    codecheck window;
    window.show();
    // The spy has to be attached before the click, because the signal is emitted while the click
    // is being handled.
    QSignalSpy opened(&window, &codecheck::mainWindowRequested);
    fillSignIn(window, "demo", "demo");
    window.findChild<QPushButton *>("Command8")->click();
    QCOMPARE(dialogs->messageTexts(), QStringList{"Ο λογαριασμός βρέθηκε. Το υπόλοιπό σας είναι 50 €"});
    QCOMPARE(dialogs->last().message.icon, Dialogs::Icon::Information);
    QCOMPARE(window.findChild<QLabel *>("StatusBar1Panel1")->text(), QStringLiteral("Διαθέσιμο ποσό : 50"));
    QCOMPARE(state::Balance, 50.0f);
    QCOMPARE(GetSetting(keys::StartUp, keys::Username), QStringLiteral("demo"));
    QCOMPARE(GetSetting(keys::StartUp, keys::Password), QStringLiteral("demo"));
    // Command7 is the sign-up button, which must be closed to a user who has just signed in.
    QVERIFY(!window.findChild<QPushButton *>("Command7")->isEnabled());
    QCOMPARE(opened.size(), 1);
    QVERIFY(!window.isVisible());
    QVERIFY(GetSetting(keys::StartUp, keys::FirstTime).isEmpty()); // the main window's load writes it
}

void TestShellGateway::signInRefusals_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << true << "nope"
                                    << "Ο χρήστης ή ο κωδικός δεν υπάρχει. Ελέγξτε τα στοιχεία εισόδου";
    // The text of a connection error depends on the system, so this row looks only for the
    // separator inside the message.
    QTest::newRow("no gateway") << false << "demo"
                                << " - ";
}

void TestShellGateway::signInRefusals()
{
    QFETCH(bool, reachable);
    QFETCH(QString, password);
    QFETCH(QString, message);
    // init() has already stored the simulator's address, so this overrides it, and it must happen
    // before the window is built. Nothing is expected to listen on port 9 of the local machine.
    if (!reachable)
        SaveSetting(keys::StartUp, keys::WebHost, "127.0.0.1:9");
    codecheck window;
    window.show();
    QSignalSpy opened(&window, &codecheck::mainWindowRequested);
    fillSignIn(window, "demo", password);
    window.findChild<QPushButton *>("Command8")->click();
    QCOMPARE(dialogs->shown().size(), 1);
    QVERIFY2(dialogs->last().message.text.contains(message), qPrintable(dialogs->last().message.text));
    QCOMPARE(dialogs->last().message.icon, Dialogs::Icon::Critical);
    QVERIFY(window.isVisible());
    QCOMPARE(opened.size(), 0);
    // Refused credentials must not be saved, or the next start would take them for a working
    // account.
    QVERIFY(GetSetting(keys::StartUp, keys::Username).isEmpty());
    // The wait cursor must be taken off on the failure paths as well; the same check closes
    // several tests below.
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestShellGateway::signUpChecks_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("message");
    // Each row is valid but for one thing. The name demo is an account the simulator starts with;
    // the city Πά has only two letters; the last row has a new name and phone but the e-mail of an
    // existing account.
    QTest::newRow("name taken") << QStringList{"demo", "Όνομα", "Οδός 2", "Πάτρα", "x@y.gr", "+306971234567"}
                                << "Ο χρήστης demo υπάρχει. Επιλέξτε άλλο Username";
    QTest::newRow("two-letter city") << QStringList{"fresh1", "Όνομα", "Οδός 2", "Πά", "x@y.gr", "+306971234567"}
                                     << "Συμπληρώστε όλα τα στοιχεία της φόρμας εγγραφής";
    QTest::newRow("known e-mail") << QStringList{"fresh2", "Όνομα",           "Οδός 2",
                                                 "Πάτρα",  "demo@example.gr", "+306975550000"}
                                  << "Για τo κινητό τηλέφωνο ή το email που δηλώσατε υπάρχει ήδη λογαριασμός. Αν δεν "
                                     "θυμάστε τα στοιχεία εισόδου επικοινωνήστε με την Vellamo Software";
}

void TestShellGateway::signUpChecks()
{
    QFETCH(QStringList, values);
    QFETCH(QString, message);
    codecheck window;
    fillSignUp(window, values);
    window.findChild<QPushButton *>("Command7")->click();
    QCOMPARE(dialogs->messageTexts(), QStringList{message});
    QCOMPARE(dialogs->last().message.icon, Dialogs::Icon::Critical);
    // Command5 becomes enabled only once an account exists, as signUpPostsTheNewAccount() shows.
    QVERIFY(!window.findChild<QPushButton *>("Command5")->isEnabled());
    QVERIFY(GetSetting(keys::StartUp, keys::Username).isEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestShellGateway::signUpPostsTheNewAccount()
{
    codecheck window;
    fillSignUp(window, {"newshop", "Νέο Κατάστημα", "Οδός 3", "Βόλος", "new@shop.gr", "+306971239999"});
    window.findChild<QPushButton *>("Command7")->click();
    QCOMPARE(dialogs->shown().size(), 1);
    // Only the start and the end of the message are fixed here; what stands between them is left
    // open.
    QVERIFY(dialogs->last().message.text.startsWith("Ο λογαριασμός δημιουργήθηκε."));
    QVERIFY(dialogs->last().message.text.endsWith("\nΈχετε την δυνατότητα για 5 δοκιμαστικά μηνύματα"));
    QCOMPARE(GetSetting(keys::StartUp, keys::Username), QStringLiteral("newshop"));
    QVERIFY(window.findChild<QPushButton *>("Command5")->isEnabled());
    QVERIFY(!state::SignUpInProgress);
    // The gateway now knows the name: a second sign-up with it is refused.
    dialogs->clear();
    // The boxes still hold the first sign-up, so the e-mail and phone are repeated too. The
    // expected message is the one about the name, which therefore has to be checked first.
    window.findChild<QPushButton *>("Command7")->click();
    QCOMPARE(dialogs->messageTexts(), QStringList{"Ο χρήστης newshop υπάρχει. Επιλέξτε άλλο Username"});
}

void TestShellGateway::signUpThatReachesNoServerMakesNoAccount()
{
    codecheck window;
    // pointAt() is avoided because it would move WebBase and the setting too, and the checks
    // before the post would then fail. The next init() puts the global back.
    state::GatewayHost = QStringLiteral("127.0.0.1:1"); // the checks pass, the post reaches nothing
    fillSignUp(window, {"lostshop", "Άλλο Κατάστημα", "Οδός 4", "Λάρισα", "lost@shop.gr", "+306971238888"});
    window.findChild<QPushButton *>("Command7")->click();
    QCOMPARE(dialogs->messageTexts(), QStringList{kCannotConnectText});
    QCOMPARE(dialogs->last().message.title, kCannotConnectTitle);
    QCOMPARE(GetSetting(keys::StartUp, keys::Username), QString());
    QVERIFY(!state::SignUpInProgress);
}

void TestShellGateway::balanceAndPricesAfterTheTimer()
{
    // The credentials must be saved before the window loads, as the balance request started by the
    // timer uses them.
    SaveSetting(keys::StartUp, keys::Username, "demo");
    SaveSetting(keys::StartUp, keys::Password, "demo");
    frmTaskPanel window;
    loadedWindow(window);
    QVERIFY(window.balanceTimer()->isActive());
    // The wait runs the event loop, so the timer can fire and the balance can be fetched. A
    // stopped timer marks the end of that work, which is why the captions are read only after it.
    QTRY_VERIFY_WITH_TIMEOUT(!window.balanceTimer()->isActive(), 8000);
    QVERIFY2(dialogs->shown().isEmpty(), qPrintable(dialogs->messageTexts().join(" | ")));
    TaskPanel *panel = window.taskPanel();
    QCOMPARE(panel->itemCaption(5, 1), QStringLiteral("Υπόλοιπο : 50,00 €"));
    // Only the leading part of each price is compared, so the simulator may change its price list
    // as long as prices stay below one euro.
    QVERIFY(panel->itemCaption(5, 2).startsWith("Cosmote : 0,"));
    QVERIFY(panel->itemCaption(5, 3).startsWith("Wind : 0,"));
    QVERIFY(panel->itemCaption(5, 4).startsWith("Vodafone : 0,"));
    // The task panel shows the balance with two decimals and the status bar shows it without
    // padding: 50,00 against 50 here, 12,50 against 12,5 in balanceDisplayRules().
    QCOMPARE(window.panelText(4), QStringLiteral("Υπόλοιπο : 50 €"));
    QCOMPARE(window.panelText(5), QStringLiteral("Username:demo   "));
    QCOMPARE(state::Balance, 50.0f);
    QVERIFY(state::PriceCosmote > 0 && state::PriceQ > 0);
    QCOMPARE(state::CosmoteGr.size(), 3);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestShellGateway::balanceDisplayRules()
{
    QVERIFY(gateway->addAccount("rules", "pw", 12.5));
    // A visible field of 0 must blank the price captions but not the balance. The empty provider
    // and the 1 in tim_gr are there for the last two checks, which expect them as REZ ADE and NAI.
    gateway->setAccountField("rules", "visible", "0");
    gateway->setAccountField("rules", "provider", QString());
    gateway->setAccountField("rules", "tim_gr", "1");
    SaveSetting(keys::StartUp, keys::Username, "rules");
    SaveSetting(keys::StartUp, keys::Password, "pw");
    frmTaskPanel window;
    loadedWindow(window);
    // Called directly, so this test need not wait for the timer.
    window.RefreshBalance();
    QVERIFY(dialogs->shown().isEmpty());
    TaskPanel *panel = window.taskPanel();
    QCOMPARE(panel->itemCaption(5, 1), QStringLiteral("Υπόλοιπο : 12,50 €"));
    QCOMPARE(panel->itemCaption(5, 2), QString());
    QCOMPARE(panel->itemCaption(5, 4), QString());
    QCOMPARE(window.panelText(4), QStringLiteral("Υπόλοιπο : 12,5 €"));
    QVERIFY(state::PriceWind > 0); // hidden, but the send run still needs it
    QCOMPARE(state::AccountProvider, QStringLiteral("REZ ADE"));
    QCOMPARE(state::TimGr, QStringLiteral("NAI"));
}

void TestShellGateway::balanceFailures_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("htmlPage");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("panel");
    // An empty host keeps the simulator, so the first two rows get an answer that cannot be used,
    // while the last gets none. That difference shows in the panel text: with no server it stays
    // at the line saying the check is in progress.
    QTest::newRow("wrong password") << ""
                                    << "bad" << false
                                    << "Αδύνατη η προβολή των διαθεσίμων Credits ή δεν είναι σωστά τα στοιχεία εισόδου"
                                    << "Αδύνατη η προβολή των διαθεσίμων Credits";
    QTest::newRow("html page") << ""
                               << "demo" << true << " - "
                               << "Αδύνατη η προβολή των διαθεσίμων Credits";
    QTest::newRow("no server") << "127.0.0.1:9"
                               << "demo" << false
                               << "Αδύνατη η σύνδεση με τον server. Ελέγξτε την σύνδεσή σας στο Internet"
                               << "Γίνεται έλεγχος για Διαθέσιμο ποσό";
}

void TestShellGateway::balanceFailures()
{
    QFETCH(QString, host);
    QFETCH(QString, password);
    QFETCH(bool, htmlPage);
    QFETCH(QString, message);
    QFETCH(QString, panel);
    SaveSetting(keys::StartUp, keys::Username, "demo");
    SaveSetting(keys::StartUp, keys::Password, password);
    frmTaskPanel window;
    loadedWindow(window);
    // Values other than zero make the outcome visible: a balance reset to 0 can be told from one
    // never touched, and a price still at 0.05 proves that the failure left it alone.
    state::Balance = 7;
    state::PriceCosmote = 0.05f;
    // The host and the fail rate change only after the load, because loadedWindow() accepts no
    // dialog and the load itself contacts the gateway.
    if (!host.isEmpty())
        pointAt(host);
    gateway->setFailRate(htmlPage ? 1 : 0);
    window.RefreshBalance();
    QCOMPARE(dialogs->shown().size(), 1);
    QVERIFY2(dialogs->last().message.text.contains(message), qPrintable(dialogs->last().message.text));
    QCOMPARE(dialogs->last().message.icon, Dialogs::Icon::Critical);
    QCOMPARE(window.panelText(4), panel);
    QVERIFY(!window.balanceTimer()->isActive());
    QCOMPARE(state::PriceCosmote, 0.05f); // prices stay as they were
    // An answer that cannot be used sets the balance to 0. Without a server the balance is not
    // checked here.
    if (host.isEmpty()) {
        QCOMPARE(state::Balance, 0.0f);
        QCOMPARE(window.taskPanel()->itemCaption(5, 1), QStringLiteral("Υπόλοιπο : 0 €"));
    }
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestShellGateway::updateOfferedOnlyForANewerVersion_data()
{
    QTest::addColumn<QString>("published");
    QTest::addColumn<QStringList>("messages");
    const QString question = update::kUpdateQuestion;
    QTest::newRow("same version") << QString() << QStringList();
    // No question for 99 but one for 101 places the program's own version between them. In 1o1 the
    // middle character is a letter, so the value cannot be compared and is reported instead of
    // being taken for an update.
    QTest::newRow("older") << "99" << QStringList();
    QTest::newRow("newer, declined") << "101" << QStringList{question};
    QTest::newRow("letters") << "1o1" << QStringList{"13 Ασυμβατότητα τύπων: η έκδοση \"1o1\" δεν είναι αριθμός"};
}

void TestShellGateway::updateOfferedOnlyForANewerVersion()
{
    QFETCH(QString, published);
    QFETCH(QStringList, messages);
    gateway->setPublishedVersion(published);
    // Queued before the load because the question comes up inside Form_Load(). Rows that raise no
    // question leave the answer unused.
    dialogs->answer(Dialogs::Answer::No);
    frmTaskPanel window;
    // Neither a declined update nor an unreadable version may stop the program from starting.
    QVERIFY(window.Form_Load());
    QCOMPARE(dialogs->messageTexts(), messages);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestShellGateway::acceptedUpdateEndsTheLoad()
{
    gateway->setPublishedVersion("999");
    dialogs->answer(Dialogs::Answer::Yes);
    // The update window comes up modally inside the load; close it from outside once it shows.
    QTimer closer;
    // The visibility test matters because the window may exist before it is shown, and a click on
    // cancel then would not end the modal loop that starts later.
    connect(&closer, &QTimer::timeout, this, [] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *update = qobject_cast<frmWebDownload *>(window); update && update->isVisible())
                update->findChild<QPushButton *>("cmdCancel")->click();
        }
    });
    // Must run before Form_Load(), which does not return while the update window is open. The
    // event loop of that window delivers the ticks, one about every 50 ms, until cancel has been
    // clicked.
    closer.start(50);
    frmTaskPanel window;
    QVERIFY(!window.Form_Load());
    QVERIFY(GetSetting(keys::StartUp, keys::FirstTime).isEmpty()); // nothing after the update check ran
}

void TestShellGateway::signedInstallerIsStarted()
{
    frmWebDownload window;
    QCOMPARE(window.installerAddress(), "http://" + gateway->host() + "/Updates/orvanta/Setup.exe");
    window.show();
    auto *start = window.findChild<QPushButton *>("cmdStart");
    QVERIFY(start->isDefault());
    start->click();
    // Checked straight after the click, before the event loop runs again: a second click must not
    // be able to start another download.
    QVERIFY(!start->isEnabled());
    QVERIFY(window.findChild<QWidget *>("prgDownload")->isVisible());
    // The recorder notes the path and starts nothing. Its entry is the last visible step of the
    // download, so the file's permissions and the dialog result can be checked after it.
    QTRY_COMPARE_WITH_TIMEOUT(desktop->started, QStringList{update::installerPath()}, 10000);
    QVERIFY(dialogs->shown().isEmpty());
    // A downloaded file does not get the execute bit by itself, so the window has to set it before
    // the start.
    QVERIFY(QFile::permissions(update::installerPath()) & QFile::ExeOwner);
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QVERIFY(window.findChild<QLabel *>("lblTotal")->text().endsWith("Kb"));
}

void TestShellGateway::wronglySignedInstallerIsDeleted()
{
    gateway->setBadSignature(true);
    frmWebDownload window;
    window.show();
    window.findChild<QPushButton *>("cmdStart")->click();
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->shown().size(), 1, 10000);
    QCOMPARE(dialogs->last().message.text, QStringLiteral("Η ενημέρωση ακυρώθηκε. Security Problem."));
    QCOMPARE(dialogs->last().message.title, QStringLiteral("WebUpdate"));
    QCOMPARE(dialogs->last().message.icon, Dialogs::Icon::Critical);
    // The download must be gone once its signature has failed, so that it cannot be started by
    // hand later.
    QVERIFY(!QFile::exists(update::installerPath()));
    QVERIFY(desktop->started.isEmpty());
    QVERIFY(window.isVisible());
    // The window stays open after a refusal but offers no retry, which is why the second half of
    // the test opens another one.
    QVERIFY(!window.findChild<QPushButton *>("cmdStart")->isEnabled());
    // A key other than the vendor's refuses a well-signed installer too.
    gateway->setBadSignature(false);
    SaveSetting(keys::StartUp, keys::UpdatePublicKey, QString(64, QLatin1Char('0')));
    frmWebDownload other;
    other.show();
    other.findChild<QPushButton *>("cmdStart")->click();
    // The record was not cleared, so the first refusal still counts and the second brings the
    // total to 2.
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->shown().size(), 2, 10000);
    QVERIFY(!QFile::exists(update::installerPath()));
    QVERIFY(desktop->started.isEmpty());
}

void TestShellGateway::signedPackageGoesToThePackageInstaller_data()
{
    QTest::addColumn<bool>("installerAnswers");
    QTest::newRow("package installer") << true;
    QTest::newRow("no package installer") << false;
}

void TestShellGateway::signedPackageGoesToThePackageInstaller()
{
    QFETCH(bool, installerAnswers);
    // The text is the beginning of a Debian package: 8 bytes of archive mark and a 16-byte member
    // name. With 3000 bytes of filler that makes 3024, enough to be recognised as a package though
    // it could not be installed.
    const QByteArray package = QByteArrayLiteral("!<arch>\ndebian-binary   ") + QByteArray(3000, 'x');
    gateway->setInstaller(package);
    desktop->handlersAvailable = installerAnswers;
    frmWebDownload window;
    window.show();
    window.findChild<QPushButton *>("cmdStart")->click();
    // Both rows end with something opened, either the package or its folder, so one wait serves
    // both.
    QTRY_VERIFY_WITH_TIMEOUT(!desktop->opened.isEmpty(), 10000);

    QVERIFY(desktop->started.isEmpty()); // a package is never run as a program
    QVERIFY(!QFile::exists(update::installerPath()));
    // The signature check must leave the file unchanged, hence the comparison of the whole
    // content.
    QFile handed(update::packagePath());
    QVERIFY(handed.open(QIODevice::ReadOnly));
    QCOMPARE(handed.readAll(), package);
    QCOMPARE(window.result(), int(QDialog::Accepted));
    if (installerAnswers) {
        QCOMPARE(desktop->opened, QStringList{update::packagePath()});
        QVERIFY(dialogs->shown().isEmpty());
    } else {
        // With no program to take the package, the folder holding it is opened and a message gives
        // the path, so the user can install it by hand.
        QCOMPARE(desktop->opened, QStringList{QFileInfo(update::packagePath()).absolutePath()});
        QCOMPARE(dialogs->shown().size(), 1);
        QCOMPARE(dialogs->last().message.text, update::kInstallPackageByHand.arg(update::packagePath()));
    }
}

void TestShellGateway::portabilityLookupMayDeleteTheNumber()
{
    SaveSetting(keys::StartUp, keys::Username, "demo");
    SaveSetting(keys::StartUp, keys::Password, "demo");
    frmTaskPanel window;
    loadedWindow(window);
    {
        // The block ends the life of this Database object before the look-up works on the same
        // file.
        Database db(window.databasePath());
        QVERIFY(db.isOpen());
        // The first number is stored twice and the other once, so deleting by number must report 2
        // and leave 1 row.
        for (const char *mobile : {"+306971111111", "+306971111111", "+306972222222"})
            QVERIFY(db.execute("INSERT INTO customers (CUSTOMERNAME, mobile) VALUES (?, ?)", {"Πελάτης", mobile}));
    }
    // Answers are queued in the order the dialogs appear: the number, the OK on the result, then
    // Yes to the deletion. The closing count brings the dialogs to four.
    dialogs->answerInput(QStringLiteral("+306971111111"));
    dialogs->answer(Dialogs::Answer::Ok);
    dialogs->answer(Dialogs::Answer::Yes);
    window.lookUpPortability();
    QCOMPARE(dialogs->shown().size(), 4);
    QCOMPARE(dialogs->shown()[0].kind, ScriptedDialogs::Shown::Kind::Input);
    const QString answer = dialogs->shown()[1].message.text;
    QVERIFY2(answer.startsWith("Tηλέφωνο : +306971111111\r\nPorted = Unknown Subscriber\r\n"), qPrintable(answer));
    QCOMPARE(dialogs->shown()[2].message.text, QStringLiteral("Θέλετε ο αριθμός να διαγραφεί απο τις λίστες σας;"));
    QCOMPARE(dialogs->shown()[3].message.text, QStringLiteral("Διαγράφτηκαν 2 εγγραφές"));
    // Counted through a new Database object, so the result is what the look-up really wrote to the
    // file.
    Database db(window.databasePath());
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM customers").toInt(), 1);

    dialogs->clear();
    // No Yes is queued this time, since the number is known and the deletion question must not
    // appear. Only the input and the result are expected.
    dialogs->answerInput(QStringLiteral("+306972222222"));
    window.lookUpPortability();
    QCOMPARE(dialogs->shown().size(), 2); // an answer for a known subscriber asks nothing
    QVERIFY(dialogs->last().message.text.contains("Ported = NO"));
    QCOMPARE(dialogs->last().message.icon, Dialogs::Icon::Information);
}

QTEST_MAIN(TestShellGateway)
#include "tst_shell_gateway.moc"
