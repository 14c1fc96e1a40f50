/*
 * Drives the database choice window through its child widgets, found by object name, and compares
 * what it shows and what its OK button writes with the stored settings. Each test starts from an
 * empty stored choice, arranges its own state, clicks, and reads the settings back. Message boxes
 * and file pickers are answered by the scripted dialogs, so an answer has to be queued before the
 * click that asks for it. The last two tests also need a PostgreSQL server on which a scratch
 * database can be made.
 */
#include "app/storage/database.h"
#include "app/storage/database_choice_window.h"
#include "app/storage/schema.h"
#include "app/storage/server_location.h"
#include "app/storage/settings.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"
#include "server_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

using namespace orv;

// The database choice window: what it shows for the stored choice and what OK stores.
class TestDatabaseChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so no row sees the
    // settings of the one before.
    void init();
    void openingShowsStoredChoice_data();
    void openingShowsStoredChoice();
    void otherDatabaseWithoutFindKeepsStoredPath();
    void findThenPresetStoresPresetPath();
    void typedPresetPathIsStoredAsTyped();
    void copiedOldPhoneBookSelectsDefaultDatabase();
    void editOpensPhoneBook();
    void serverChoiceTestsConnectsAndStores();
    void moveCopiesThePhoneBookToTheServer();

private:
    // Call this before building the window under test, which is expected to show the stored choice
    // as soon as it is constructed.
    static void store(const QString &selItem, const QString &database);
    static void pressOk(Form1 &window);
    // Set anew by init; tests queue answers on it and read back which dialogs were shown.
    ScriptedDialogs *m_dialogs = nullptr;
};

void TestDatabaseChoice::init()
{
    // The server tests compare the number of dialogs shown with fixed counts, so they rely on this
    // installation for each test.
    m_dialogs = ScriptedDialogs::install();
    store("", "");
}

void TestDatabaseChoice::store(const QString &selItem, const QString &database)
{
    SaveSetting(keys::StartUp, keys::SelItem, selItem);
    SaveSetting(keys::StartUp, keys::Database, database);
}

void TestDatabaseChoice::pressOk(Form1 &window)
{
    // click() runs the connected slots before it returns, so callers can read the settings and the
    // window's result straight away. The window need not be shown for this.
    window.findChild<QPushButton *>("cmdNav")->click();
}

void TestDatabaseChoice::openingShowsStoredChoice_data()
{
    // selItem is the stored number; checked is the object name of the one radio button expected to
    // be on, empty for none. pathBox and label are the texts of Text1 and Label2.
    QTest::addColumn<QString>("selItem");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("pathBox");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("editEnabled");
    QTest::newRow("preset 2") << "2"
                              << "Option2"
                              << "c:\\program files\\sportello\\sport-ello.mdb"
                              << "" << false;
    QTest::newRow("preset 9") << "9"
                              << "Option9"
                              << "c:\\program files\\tillmark\\tillmark.mdb"
                              << "" << false;
    // Choice 7 shows the stored file nowhere: both the box and the label stay empty although the
    // test stores /data/old.mdb.
    QTest::newRow("default keeps empty box") << "7"
                                             << "Option7"
                                             << ""
                                             << "" << true;
    QTest::newRow("other shows stored file") << "8"
                                             << "Option8"
                                             << ""
                                             << "/data/old.mdb" << true;
    // No choice in effect: the window shows none rather than one that OK has not made.
    QTest::newRow("nothing stored") << ""
                                    << ""
                                    << ""
                                    << "" << true;
}

void TestDatabaseChoice::openingShowsStoredChoice()
{
    QFETCH(QString, selItem);
    // Every row stores the same path, which shows when the window ignores it: with "2" the box
    // holds the preset's own path, and with "8" the label holds /data/old.mdb.
    store(selItem, "/data/old.mdb");
    Form1 window;
    QFETCH(QString, checked);
    // Checking all the radio buttons, not just the expected one, also catches a second button left
    // on.
    for (const QRadioButton *option : window.findChildren<QRadioButton *>())
        QCOMPARE(option->isChecked(), option->objectName() == checked);
    QTEST(window.findChild<QLineEdit *>("Text1")->text(), "pathBox");
    QTEST(window.findChild<QLabel *>("Label2")->text(), "label");
    QTEST(window.findChild<QPushButton *>("Command1")->isEnabled(), "editEnabled");
}

void TestDatabaseChoice::otherDatabaseWithoutFindKeepsStoredPath()
{
    // The stored choice differs from the one made below, so the test can tell that SelItem changes
    // to 8 while the path stays.
    store("3", "/data/kept.mdb");
    Form1 window;
    window.option(8)->setChecked(true);
    pressOk(window);
    QCOMPARE(GetSetting(keys::StartUp, keys::SelItem), QStringLiteral("8"));
    QCOMPARE(GetSetting(keys::StartUp, keys::Database), QStringLiteral("/data/kept.mdb"));
    QCOMPARE(window.result(), int(QDialog::Accepted));
}

void TestDatabaseChoice::findThenPresetStoresPresetPath()
{
    Form1 window;
    // The picker opens and is answered inside the click on Command2, so its answer must already be
    // waiting.
    m_dialogs->answerFile("/home/u/picked.mdb");
    window.findChild<QPushButton *>("Command2")->click();
    QCOMPARE(window.findChild<QLabel *>("Label2")->text(), QStringLiteral("/home/u/picked.mdb"));
    // Finding a file fills the label but does not select choice 8 by itself.
    QVERIFY(!window.option(8)->isChecked());
    QCOMPARE(m_dialogs->last().fileRequest.filter, QStringLiteral("*.mdb (*.mdb)"));
    // A preset chosen after the search wins: OK stores the preset's path and drops
    // /home/u/picked.mdb.
    window.option(3)->setChecked(true);
    pressOk(window);
    QCOMPARE(GetSetting(keys::StartUp, keys::SelItem), QStringLiteral("3"));
    QCOMPARE(GetSetting(keys::StartUp, keys::Database),
             QStringLiteral("c:\\program files\\reelboxpro\\reelboxpro.mdb"));
}

void TestDatabaseChoice::typedPresetPathIsStoredAsTyped()
{
    Form1 window;
    window.option(1)->setChecked(true);
    // Text typed over a preset's path replaces it, and the space and apostrophe must come back
    // from the settings unchanged.
    window.findChild<QLineEdit *>("Text1")->setText("/srv/Coinwise O'Brien.mdb");
    pressOk(window);
    QCOMPARE(GetSetting(keys::StartUp, keys::Database), QStringLiteral("/srv/Coinwise O'Brien.mdb"));
    QCOMPARE(window.selItem(), 1);
}

void TestDatabaseChoice::copiedOldPhoneBookSelectsDefaultDatabase()
{
    QString offered;
    // The second callback receives the picked file; returning true reports that it was copied, and
    // the window then moves from choice 8 to 7. It writes to offered by reference, so offered is
    // declared before the window.
    Form1 window({{}, [&](const QString &path, QWidget *) {
                      offered = path;
                      return true;
                  }});
    window.option(8)->setChecked(true);
    m_dialogs->answerFile("/home/u/sms.mdb");
    window.findChild<QPushButton *>("Command2")->click();
    QCOMPARE(offered, QStringLiteral("/home/u/sms.mdb"));
    QVERIFY(window.option(7)->isChecked());
    pressOk(window);
    QCOMPARE(GetSetting(keys::StartUp, keys::SelItem), QStringLiteral("7"));
    // After a copy the program works on its own database, so the picked file's path must not be
    // stored.
    QCOMPARE(GetSetting(keys::StartUp, keys::Database), folders::defaultDatabase());
}

void TestDatabaseChoice::editOpensPhoneBook()
{
    int opened = 0;
    // Counts only calls that pass a parent widget, so a result of 1 proves both the call and its
    // parent.
    Form1 window({[&](QWidget *parent) { opened += parent != nullptr; }, {}});
    window.findChild<QPushButton *>("Command1")->click();
    QCOMPARE(opened, 1);
}

void TestDatabaseChoice::serverChoiceTestsConnectsAndStores()
{
    // Declared first so that it is destroyed last, after the windows and the Database that connect
    // to it.
    testing::ScratchServerDatabase server;
    QVERIFY(server.isValid());
    Form1 window;
    auto *option = window.findChild<QRadioButton *>("Option10");
    QVERIFY(option);
    QCOMPARE(option->text(), QStringLiteral("Διακομιστής PostgreSQL"));
    option->setChecked(true);
    // setText replaces the whole field, which lets the password be corrected further down without
    // clearing it first.
    const auto type = [&](const char *name, const QString &text) { window.findChild<QLineEdit *>(name)->setText(text); };
    type("txtHost", server.location().host);
    window.findChild<QSpinBox *>("txtPort")->setValue(server.location().port);
    type("txtDatabase", server.location().database);
    type("txtUser", server.location().user);
    type("txtPassword", QStringLiteral("wrong"));

    // A wrong password: the test says so, and OK keeps the window and the stored choice as they were.
    window.findChild<QPushButton *>("cmdTestConnection")->click();
    QCOMPARE(m_dialogs->shown().size(), 1);
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
    QVERIFY2(m_dialogs->last().message.text.startsWith(QStringLiteral("3029 - Ο διακομιστής δεν δέχτηκε το όνομα "
                                                                      "χρήστη")),
             qPrintable(m_dialogs->last().message.text));
    pressOk(window);
    // OK makes its own connection attempt, hence a second message. SelItem is still empty from
    // init, so nothing was stored.
    QCOMPARE(m_dialogs->shown().size(), 2);
    QVERIFY(GetSetting(keys::StartUp, keys::SelItem).isEmpty());

    // Only the password changes between the failing and the passing attempt.
    type("txtPassword", server.location().password);
    window.findChild<QPushButton *>("cmdTestConnection")->click();
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Information);
    pressOk(window);
    QCOMPARE(m_dialogs->shown().size(), 3); // nothing more: the new database got its tables silently
    QCOMPARE(window.selItem(), 10);
    QCOMPARE(GetSetting(keys::StartUp, keys::SelItem), QStringLiteral("10"));
    QCOMPARE(GetSetting(keys::StartUp, keys::Database), window.databasePath());
    QCOMPARE(folders::defaultDatabase(), window.databasePath());
    // The path goes into the settings as plain text, so the password is kept out of it and read
    // back through serverlocation::stored() instead.
    QVERIFY(!window.databasePath().contains(server.location().password));
    QCOMPARE(serverlocation::stored().password, server.location().password);
    // Opening by the default path alone shows that the stored choice is enough to reach the
    // server, without the window's fields.
    Database db(folders::defaultDatabase());
    QVERIFY2(db.hasTable(QStringLiteral("customers")) && db.hasTable(QStringLiteral("MESSAGES")),
             qPrintable(db.lastError().text()));

    // Opened again, the window shows the server; the default database takes the program back to its file.
    Form1 again;
    QVERIFY(again.findChild<QRadioButton *>("Option10")->isChecked());
    QCOMPARE(again.findChild<QLineEdit *>("txtDatabase")->text(), server.location().database);
    again.findChild<QRadioButton *>("Option7")->setChecked(true);
    pressOk(again);
    QCOMPARE(folders::defaultDatabase(), folders::localDatabase());
}

void TestDatabaseChoice::moveCopiesThePhoneBookToTheServer()
{
    // Drops any default set earlier, so the next line prepares the local file that is filled
    // below.
    folders::setDefaultDatabase(QString());
    QVERIFY(!schema::ensureDefaultDatabase());
    {
        // The inner scope closes this connection before the window starts to copy the file.
        Database file(folders::localDatabase());
        // This is the one customer behind the count of 1 expected in the closing message, so the
        // local phone book must hold no others.
        QVERIFY(file.execute("INSERT INTO customers (CUSTOMERNAME, mobile, groupID) VALUES ('Νίκος', '+306971111111', 1)"));
    }
    testing::ScratchServerDatabase server;
    QVERIFY(server.isValid());
    Form1 window;
    window.findChild<QRadioButton *>("Option10")->setChecked(true);
    const auto type = [&](const char *name, const QString &text) { window.findChild<QLineEdit *>(name)->setText(text); };
    type("txtHost", server.location().host);
    window.findChild<QSpinBox *>("txtPort")->setValue(server.location().port);
    type("txtDatabase", server.location().database);
    type("txtUser", server.location().user);
    type("txtPassword", server.location().password);
    m_dialogs->answer(Dialogs::Answer::Yes);
    window.findChild<QPushButton *>("cmdMoveToServer")->click();
    // Two dialogs: the question answered with Yes and the final report.
    QCOMPARE(m_dialogs->shown().size(), 2);
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Information);
    QVERIFY2(m_dialogs->last().message.text.contains(QStringLiteral("Πελάτες: 1")),
             qPrintable(m_dialogs->last().message.text));
    // The move stores the server as the choice by itself; OK is not pressed here.
    QCOMPARE(GetSetting(keys::StartUp, keys::SelItem), QStringLiteral("10"));
    Database db(folders::defaultDatabase());
    QCOMPARE(db.scalar("SELECT CUSTOMERNAME FROM customers").toString(), QStringLiteral("Νίκος"));
    // Points the default away from the scratch database before that goes out of scope.
    folders::setDefaultDatabase(QString());
}

QTEST_MAIN(TestDatabaseChoice)
#include "tst_database_choice.moc"
