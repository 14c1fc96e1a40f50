#include "app/storage/settings.h"

#include <QDir>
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
    void damagedFileIsMovedAsideNotOverwritten_data();
    void damagedFileIsMovedAsideNotOverwritten();
    void damagedKeyFileIsSetAsideAndTheNextSaveStores_data();
    void damagedKeyFileIsSetAsideAndTheNextSaveStores();
};

static QString keyFilePath()
{
    return QFileInfo(settings::filePath()).absolutePath() + QStringLiteral("/key");
}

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

void TestSettings::damagedFileIsMovedAsideNotOverwritten_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("unclosed section") << QByteArray("[StartUp\n\x01\x02=\xff\xfe[[[\n");
    QByteArray random(4096, Qt::Uninitialized);
    quint32 seed = 12345;
    for (char &c : random) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    QTest::newRow("random bytes") << random;
    QTest::newRow("text that is no settings") << QByteArray("Αυτό δεν είναι αρχείο ρυθμίσεων.\n");
}

void TestSettings::damagedFileIsMovedAsideNotOverwritten()
{
    QFETCH(QByteArray, contents);
    for (int time = 0; time < 2; ++time) { // twice within a second: both are kept
        QFile file(settings::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        const QString message = settings::checkReadable();
        QVERIFY2(message.startsWith(QStringLiteral("Το αρχείο ρυθμίσεων ήταν κατεστραμμένο. Φυλάχτηκε ως")),
                 qPrintable(message));
        QVERIFY(!QFile::exists(settings::filePath()));
    }
    const QDir dir = QFileInfo(settings::filePath()).dir();
    const QStringList aside = dir.entryList({QFileInfo(settings::filePath()).fileName() + ".damaged-*"});
    QVERIFY(aside.size() >= 2);
    QFile kept(dir.filePath(aside.last()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), contents);

    // A file the program wrote is left alone.
    QVERIFY(SaveSetting("StartUp", "Originator", "Κατάστημα"));
    QCOMPARE(settings::checkReadable(), QString());
    QCOMPARE(GetSetting("StartUp", "Originator"), QStringLiteral("Κατάστημα"));
}

void TestSettings::damagedKeyFileIsSetAsideAndTheNextSaveStores_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("missing") << "missing";
    QTest::newRow("short") << "short";
    QTest::newRow("long") << "long";
    QTest::newRow("unreadable") << "unreadable";
    QTest::newRow("another user's key") << "other key";
}

void TestSettings::damagedKeyFileIsSetAsideAndTheNextSaveStores()
{
    QFETCH(QString, damage);
    const QString keyPath = keyFilePath();
    QDir configDir = QFileInfo(keyPath).dir();
    for (const QString &name : configDir.entryList({"key*"}, QDir::AllEntries | QDir::Hidden))
        QVERIFY(QFileInfo(configDir.filePath(name)).isDir() ? QDir(configDir.filePath(name)).removeRecursively()
                                                             : QFile::remove(configDir.filePath(name)));
    QVERIFY(SaveSetting("StartUp", "Password", "first"));
    QCOMPARE(GetSetting("StartUp", "Password"), QStringLiteral("first"));
    QStringList notices;
    password::setNoticeHandler([&notices](const QString &text) { notices << text; });

    QFile::remove(keyPath);
    if (damage == "unreadable") {
        QVERIFY(QDir().mkdir(keyPath)); // a folder where the key file belongs
    } else if (damage != "missing") {
        QFile file(keyPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(damage == "short" ? 10 : damage == "long" ? 33 : 32, 'k'));
    }

    QCOMPARE(GetSetting("StartUp", "Password"), QString());
    QCOMPARE(GetSetting("StartUp", "Password"), QString());
    QCOMPARE(notices, QStringList({password::kRetypeNotice})); // told once

    // The save stores the new password with a fresh key, and says so.
    QVERIFY(SaveSetting("StartUp", "Password", "second"));
    QCOMPARE(GetSetting("StartUp", "Password"), QStringLiteral("second"));
    QVERIFY(QFileInfo(keyPath).isFile());
    QCOMPARE(QFileInfo(keyPath).size(), 32);
    QCOMPARE(notices.size(), 1);
    // A damaged key is set aside under a new name, not overwritten.
    const QStringList aside = configDir.entryList({"key.damaged-*"}, QDir::AllEntries);
    QCOMPARE(aside.size(), damage == "missing" || damage == "other key" ? 0 : 1);
    password::setNoticeHandler(nullptr);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
