#include "app/storage/settings.h"

#include <QFile>
#include <QtTest>

using namespace orv;

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void namesIgnoreLetterCase();
    void absentValuesReadEmpty();
    void numericReading_data();
    void numericReading();
    void passwordIsNeverStoredInClear();
    void legacyClearPasswordIsReadThenProtected();
    void undecryptablePasswordReadsEmpty();
    void smartRegistryNeedsItsNames();
    void damagedFileIsMovedAsideNotOverwritten();
};

static QByteArray settingsFileContents()
{
    QFile file(settings::filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestSettings::init()
{
    QFile::remove(settings::filePath());
}

void TestSettings::namesIgnoreLetterCase()
{
    QVERIFY(SaveSetting("StartUp", "Skin", "3"));
    QCOMPARE(GetSetting("startup", "SKIN"), QStringLiteral("3"));
    SaveSetting("Startup", "skin", "4");
    QCOMPARE(GetSetting("StartUp", "Skin"), QStringLiteral("4"));
    // The first spelling stays the one in the file; no second entry appears.
    const QByteArray contents = settingsFileContents();
    QVERIFY(contents.contains("[StartUp]"));
    QCOMPARE(contents.count("kin="), 1);
}

void TestSettings::absentValuesReadEmpty()
{
    QCOMPARE(GetSetting("StartUp", "Username"), QString());
    QCOMPARE(GetSetting("Nowhere", "Nothing"), QString());
}

void TestSettings::numericReading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("plain") << "7" << 7;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("leading number") << "8x" << 8;
    QTest::newRow("blank first") << " 12" << 12;
    QTest::newRow("too large") << "99999999999" << 0;
}

void TestSettings::numericReading()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(settingNumber(text), number);
}

void TestSettings::passwordIsNeverStoredInClear()
{
    SaveSetting("StartUp", "Password", "s3cret-Λέξη");
    QVERIFY(!settingsFileContents().contains("s3cret"));
    QCOMPARE(GetSetting("startup", "password"), QStringLiteral("s3cret-Λέξη"));
    QCOMPARE(GetSetting("STARTUP", "PASSWORD"), QStringLiteral("s3cret-Λέξη"));
    QFile key(QFileInfo(settings::filePath()).absolutePath() + "/key");
    QCOMPARE(key.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
}

void TestSettings::legacyClearPasswordIsReadThenProtected()
{
    settings::setValue("Other", "StartUp", "Password", "x"); // another application: no protection
    QVERIFY(settingsFileContents().isEmpty());
    QFile file(settings::filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[StartUp]\nPassword=oldclear\n");
    file.close();
    QCOMPARE(GetSetting("StartUp", "Password"), QStringLiteral("oldclear"));
    SaveSetting("StartUp", "password", GetSetting("StartUp", "Password"));
    QVERIFY(!settingsFileContents().contains("oldclear"));
    QCOMPARE(GetSetting("StartUp", "Password"), QStringLiteral("oldclear"));
}

void TestSettings::undecryptablePasswordReadsEmpty()
{
    const QString stored = password::protect("abc");
    QVERIFY(password::isProtected(stored));
    QString damaged = stored;
    damaged[10] = damaged[10] == 'A' ? 'B' : 'A'; // inside the nonce
    QCOMPARE(password::reveal(damaged), QString());
    QCOMPARE(password::reveal(stored.left(6)), QString());
}

void TestSettings::smartRegistryNeedsItsNames()
{
    SmartRegistry registry;
    registry.setAppName("Orvanta");
    registry.setSection("StartUp");
    registry.setDefaultValue("d");
    registry.setSetting("ignored"); // no Key: neither reads nor writes
    QCOMPARE(registry.setting(), QString());
    registry.setKey("Originator");
    QCOMPARE(registry.setting(), QStringLiteral("d"));
    registry.setProperty("Setting", "Shop");
    QCOMPARE(GetSetting("startup", "originator"), QStringLiteral("Shop"));
    registry.setNamedSetting("QuickNumber", "6971234567");
    QCOMPARE(registry.NamedSetting("quicknumber"), QStringLiteral("6971234567"));
}

void TestSettings::damagedFileIsMovedAsideNotOverwritten()
{
    QFile file(settings::filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray garbage("[StartUp\n\x01\x02=\xff\xfe[[[\n");
    file.write(garbage);
    file.close();
    const QString message = settings::checkReadable();
    if (message.isEmpty()) // Qt read it as settings after all: it must still be intact
        QCOMPARE(settingsFileContents(), garbage);
    else
        QVERIFY(!QFile::exists(settings::filePath()));
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
