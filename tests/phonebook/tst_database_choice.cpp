#include "app/storage/database_choice_window.h"
#include "app/storage/settings.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace orv;

// The database choice window: what it shows for the stored choice and what OK stores.
class TestDatabaseChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void openingShowsStoredChoice_data();
    void openingShowsStoredChoice();
    void otherDatabaseWithoutFindKeepsStoredPath();
    void findThenPresetStoresPresetPath();
    void typedPresetPathIsStoredAsTyped();
    void copiedOldPhoneBookSelectsDefaultDatabase();
    void editOpensPhoneBook();

private:
    static void store(const QString &selItem, const QString &database);
    static void pressOk(Form1 &window);
    ScriptedDialogs *m_dialogs = nullptr;
};

void TestDatabaseChoice::init()
{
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
    window.findChild<QPushButton *>("cmdNav")->click();
}

void TestDatabaseChoice::openingShowsStoredChoice_data()
{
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
    store(selItem, "/data/old.mdb");
    Form1 window;
    QFETCH(QString, checked);
    for (const QRadioButton *option : window.findChildren<QRadioButton *>())
        QCOMPARE(option->isChecked(), option->objectName() == checked);
    QTEST(window.findChild<QLineEdit *>("Text1")->text(), "pathBox");
    QTEST(window.findChild<QLabel *>("Label2")->text(), "label");
    QTEST(window.findChild<QPushButton *>("Command1")->isEnabled(), "editEnabled");
}

void TestDatabaseChoice::otherDatabaseWithoutFindKeepsStoredPath()
{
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
    m_dialogs->answerFile("/home/u/picked.mdb");
    window.findChild<QPushButton *>("Command2")->click();
    QCOMPARE(window.findChild<QLabel *>("Label2")->text(), QStringLiteral("/home/u/picked.mdb"));
    QVERIFY(!window.option(8)->isChecked());
    QCOMPARE(m_dialogs->last().fileRequest.filter, QStringLiteral("*.mdb (*.mdb)"));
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
    window.findChild<QLineEdit *>("Text1")->setText("/srv/Coinwise O'Brien.mdb");
    pressOk(window);
    QCOMPARE(GetSetting(keys::StartUp, keys::Database), QStringLiteral("/srv/Coinwise O'Brien.mdb"));
    QCOMPARE(window.selItem(), 1);
}

void TestDatabaseChoice::copiedOldPhoneBookSelectsDefaultDatabase()
{
    QString offered;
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
    QCOMPARE(GetSetting(keys::StartUp, keys::Database), folders::defaultDatabase());
}

void TestDatabaseChoice::editOpensPhoneBook()
{
    int opened = 0;
    Form1 window({[&](QWidget *parent) { opened += parent != nullptr; }, {}});
    window.findChild<QPushButton *>("Command1")->click();
    QCOMPARE(opened, 1);
}

QTEST_MAIN(TestDatabaseChoice)
#include "tst_database_choice.moc"
