/*
 * Qt Test cases that write, damage and read back the real settings file and the key file beside
 * it. Most of them store through SaveSetting, read through GetSetting, and look at the raw bytes
 * or at QSettings where the file format itself matters. The cases share what is on disk: the
 * settings file goes before each case, but the key file and files set aside earlier stay, so cases
 * that depend on those clear them or allow for them. Damage is made by hand-written files, and
 * power loss by cutting a save after a chosen number of file calls. The password notice handler is
 * also shared, so the cases that install one take it out again at the end.
 */
#include "app/storage/ini_text.h"
#include "app/storage/settings.h"
#include "fault/power_cut_files.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

using namespace orv;

// Qt Test runs the private slots in the order declared. A slot ending in _data is no test: it
// fills the table of rows for the slot of the same name, which then runs once per row.
class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so a row starts
    // without the settings of the row before.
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
    void savedValuesReadBackInQtsOwnReader_data();
    void savedValuesReadBackInQtsOwnReader();
    void filesQtWroteReadTheSame();
    void saveCutByPowerLeavesOldOrNewFile_data();
    void saveCutByPowerLeavesOldOrNewFile();
    void passwordSaveCutByPowerKeepsItsKey();
};

// The key lives in the same folder as the settings file, so the tests find it from that path.
static QString keyFilePath()
{
    return QFileInfo(settings::filePath()).absolutePath() + QStringLiteral("/key");
}

// Gives an empty array both for an empty file and for one that cannot be opened, so a check for
// emptiness also passes when the file does not exist.
static QByteArray settingsFileContents()
{
    QFile file(settings::filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestSettings::init()
{
    // The result is ignored because remove() returns false when there is no file, which is normal
    // for the first case.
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
    // Leaving out the first letter counts "Skin=" and "skin=" alike, so a second entry in either
    // spelling would make this 2.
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
    // 99999999999 is beyond the largest int, 2147483647. Such a number reads as 0, neither cut
    // down to the limit nor wrapped round.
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
    // Looks for the ASCII part alone, because the Greek letters could be written escaped and a
    // search for them would then prove nothing.
    QVERIFY(!settingsFileContents().contains("s3cret"));
    QCOMPARE(GetSetting("startup", "password"), QStringLiteral("s3cret-Λέξη"));
    QCOMPARE(GetSetting("STARTUP", "PASSWORD"), QStringLiteral("s3cret-Λέξη"));
    QFile key(QFileInfo(settings::filePath()).absolutePath() + "/key");
    // The mask keeps the group and other bits, so the comparison with no permissions at all fails
    // if anyone but the owner can read or write the key.
    QCOMPARE(key.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
}

void TestSettings::legacyClearPasswordIsReadThenProtected()
{
    settings::setValue("Other", "StartUp", "Password", "x"); // another application: no protection
    // A value saved for another application must not end up in this file, which is still missing
    // or empty here.
    QVERIFY(settingsFileContents().isEmpty());
    QFile file(settings::filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[StartUp]\nPassword=oldclear\n");
    file.close();
    QCOMPARE(GetSetting("StartUp", "Password"), QStringLiteral("oldclear"));
    // Reading and saving again is what turns a clear password into a protected one. The lower-case
    // name shows that the protection, too, ignores letter case.
    SaveSetting("StartUp", "password", GetSetting("StartUp", "Password"));
    QVERIFY(!settingsFileContents().contains("oldclear"));
    QCOMPARE(GetSetting("StartUp", "Password"), QStringLiteral("oldclear"));
}

void TestSettings::undecryptablePasswordReadsEmpty()
{
    const QString stored = password::protect("abc");
    QVERIFY(password::isProtected(stored));
    QString damaged = stored;
    // Choosing between two letters makes sure the character really changes: an 'A' becomes 'B',
    // and anything else becomes 'A'.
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
    // Goes through Qt's property system by name. Were "Setting" not a declared property,
    // setProperty would just attach a dynamic one to the object and the file would stay unchanged.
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
    // The fixed seed gives the same 4096 bytes on every run, so a failure can be repeated. The top
    // byte is taken because the low bits of such a generator repeat after short periods.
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
    // At least two, not exactly two: init() leaves the files set aside by earlier rows in the
    // folder.
    QVERIFY(aside.size() >= 2);
    // entryList sorts by name, so last() is this row's file as long as the names sort in order of
    // time.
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
    // This key has the right length of 32 bytes, so its size gives nothing away; the trouble shows
    // when the stored password cannot be decrypted with it.
    QTest::newRow("another user's key") << "other key";
}

void TestSettings::damagedKeyFileIsSetAsideAndTheNextSaveStores()
{
    QFETCH(QString, damage);
    const QString keyPath = keyFilePath();
    QDir configDir = QFileInfo(keyPath).dir();
    // Clears the key and whatever earlier rows set aside, so the count at the end belongs to this
    // row alone. The "unreadable" row leaves a folder, which QFile::remove cannot delete.
    for (const QString &name : configDir.entryList({"key*"}, QDir::AllEntries | QDir::Hidden))
        QVERIFY(QFileInfo(configDir.filePath(name)).isDir() ? QDir(configDir.filePath(name)).removeRecursively()
                                                             : QFile::remove(configDir.filePath(name)));
    QVERIFY(SaveSetting("StartUp", "Password", "first"));
    QCOMPARE(GetSetting("StartUp", "Password"), QStringLiteral("first"));
    QStringList notices;
    password::setNoticeHandler([&notices](const QString &text) { notices << text; });

    // The settings file keeps the password protected with the old key, so from here on it can no
    // longer be read.
    QFile::remove(keyPath);
    if (damage == "unreadable") {
        QVERIFY(QDir().mkdir(keyPath)); // a folder where the key file belongs
    } else if (damage != "missing") {
        QFile file(keyPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 10 bytes for "short", 33 for "long", and 32 for "other key".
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
    // The condition groups as (missing or other key) ? 0 : 1. With "missing" there is nothing to
    // set aside, and a key of the right length is not treated as damaged; the other three rows
    // leave one entry.
    QCOMPARE(aside.size(), damage == "missing" || damage == "other key" ? 0 : 1);
    password::setNoticeHandler(nullptr);
}

void TestSettings::savedValuesReadBackInQtsOwnReader_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("greek, two lines") << QStringLiteral("Γεια σου |ΟΝΟΜΑ|\r\nκαλή σας μέρα");
    QTest::newRow("quotes and backslashes") << QStringLiteral("\"a\" \\ b\\");
    QTest::newRow("comma, semicolon, equals") << QStringLiteral("a, b; c = d");
    QTest::newRow("spaces round it") << QStringLiteral("  κείμενο ");
    QTest::newRow("leading at") << QStringLiteral("@home");
    QTest::newRow("control then hex digit") << QStringLiteral("a\x01b\tc");
    QTest::newRow("comment signs") << QStringLiteral("#1 ;x");
    // QString comparison treats null and empty as equal, so this row passes whichever of the two
    // comes back.
    QTest::newRow("empty") << QString();
}

// The file stays one that QSettings (and so an older version of the program) reads.
void TestSettings::savedValuesReadBackInQtsOwnReader()
{
    QFETCH(QString, value);
    QVERIFY(SaveSetting("StartUp", "MessageText", value));
    // QSettings separates group from key with a slash, so a slash and spaces inside the names
    // check that they are escaped the way Qt expects.
    QVERIFY(SaveSetting("My Section", "Key/With Space", QStringLiteral("x")));
    QCOMPARE(GetSetting("startup", "messagetext"), value);
    QSettings qt(settings::filePath(), QSettings::IniFormat);
    QCOMPARE(qt.status(), QSettings::NoError);
    QCOMPARE(qt.value("StartUp/MessageText").toString(), value);
    QCOMPARE(qt.value("My Section/Key/With Space").toString(), QStringLiteral("x"));
}

void TestSettings::filesQtWroteReadTheSame()
{
    const QString text = QStringLiteral("\"Γεια\", σου;\r\n\\ @x");
    {
        // The block matters: the QSettings destructor writes the file, which must have happened
        // before GetSetting reads it.
        QSettings qt(settings::filePath(), QSettings::IniFormat);
        qt.setValue("StartUp/MessageText", text);
        qt.setValue("StartUp/Originator", "@Shop");
        // Qt puts keys without a group, such as Outer below, under [General], and writes a group
        // really named General as [%General]. The reader has to tell the two apart.
        qt.setValue("General/Inner", "g");
        qt.setValue("Outer", "o");
    }
    QCOMPARE(GetSetting("StartUp", "MessageText"), text);
    QCOMPARE(GetSetting("StartUp", "Originator"), QStringLiteral("@Shop"));
    QCOMPARE(settings::value("Orvanta", "General", "Inner"), QStringLiteral("g"));
    // A hand-edited line with a comment after the value, as the README invites.
    QFile file(settings::filePath());
    QVERIFY(file.open(QIODevice::Append));
    // This opens a second [StartUp] section in the same file, and its keys must be found as well.
    // Of "4 ; four at once" the value is "4", without the blank before the comment.
    file.write("\n[StartUp]\nParallelRequests = 4 ; four at once\n");
    file.close();
    QCOMPARE(GetSetting("StartUp", "ParallelRequests"), QStringLiteral("4"));
    QCOMPARE(settings::checkReadable(), QString());

    // Cut short in the middle of a Greek letter, by something else than the program: the rest
    // still reads.
    QVERIFY(file.open(QIODevice::Append));
    // The bytes CE 93 are the letter Γ, and the last CE is the first half of another letter. The
    // half letter is dropped and "Γ" remains.
    file.write("Footer=\xce\x93\xce");
    file.close();
    QCOMPARE(settings::checkReadable(), QString());
    QCOMPARE(GetSetting("StartUp", "Footer"), QStringLiteral("Γ"));
    QCOMPARE(GetSetting("StartUp", "ParallelRequests"), QStringLiteral("4"));
}

void TestSettings::saveCutByPowerLeavesOldOrNewFile_data()
{
    QTest::addColumn<int>("callsBeforeCut");
    QTest::addColumn<bool>("tear");
    // A save is four calls: write the temporary file, sync it, rename it, sync the folder.
    for (int calls = 0; calls <= 4; ++calls) {
        QTest::addRow("cut after %d calls", calls) << calls << false;
        QTest::addRow("cut after %d calls, torn", calls) << calls << true;
    }
}

void TestSettings::saveCutByPowerLeavesOldOrNewFile()
{
    QFETCH(int, callsBeforeCut);
    QFETCH(bool, tear);
    // The old text is far longer than the new one, so a mixture of the two would match neither in
    // the check below.
    const QString old = QStringLiteral("Παλιό κείμενο που πιάνει αρκετό χώρο στο αρχείο");
    QVERIFY(SaveSetting("StartUp", "MessageText", old));
    QVERIFY(SaveSetting("StartUp", "Originator", "Shop"));
    bool saved = false;
    {
        powercut::CutFileCalls cut(callsBeforeCut, tear);
        saved = SaveSetting("StartUp", "MessageText", QStringLiteral("Νέο"));
        // A save may report success exactly when it was not cut.
        QCOMPARE(saved, !cut.isCut());
        cut.restore();
    }
    QCOMPARE(settings::checkReadable(), QString());
    const QString now = GetSetting("StartUp", "MessageText");
    QVERIFY2(now == old || now == QStringLiteral("Νέο"), qPrintable(now));
    // After a reported failure either text is right: cut after 3 calls, the rename is done but the
    // folder is not synced, so the new text may already be there.
    if (saved)
        QCOMPARE(now, QStringLiteral("Νέο"));
    QCOMPARE(GetSetting("StartUp", "Originator"), QStringLiteral("Shop"));
    // Saving goes on as usual; a temporary file left by the cut is in nobody's way.
    QVERIFY(SaveSetting("StartUp", "MessageText", QStringLiteral("Τρίτο")));
    QCOMPARE(GetSetting("StartUp", "MessageText"), QStringLiteral("Τρίτο"));
    // The next start removes what a process that is gone left; a running one's stays.
    const QString dead = settings::filePath() + QStringLiteral(".tmp-2147483646-1");
    // The number after ".tmp-" is a process id. This test's own id stands for a program that is
    // still running, while 2147483646 above stands for one that is gone.
    const QString running = settings::filePath() + QStringLiteral(".tmp-%1-99").arg(QCoreApplication::applicationPid());
    for (const QString &path : {dead, running}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // checkReadable() is also what clears leftover temporary files, so it must run before the two
    // checks below.
    QCOMPARE(settings::checkReadable(), QString());
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(QFileInfo::exists(running));
    QFile::remove(running);
}

// The first password saved makes the key first, then the settings: a cut at any call keeps the
// password with its key or keeps neither, and never needs the notice to retype it.
void TestSettings::passwordSaveCutByPowerKeepsItsKey()
{
    QStringList notices;
    password::setNoticeHandler([&notices](const QString &text) { notices << text; });
    // Four calls for the key and four for the settings make eight: 0 to 3 cut the key's save, 4 to
    // 7 that of the settings, and 8 cuts nothing. Odd counts also tear.
    for (int calls = 0; calls <= 8; ++calls) {
        // init() does not run between rounds of this loop, so both files are removed here to make
        // each round a first save.
        QFile::remove(keyFilePath());
        QFile::remove(settings::filePath());
        {
            powercut::CutFileCalls cut(calls, calls % 2 == 1);
            SaveSetting("StartUp", "Password", "secret");
            cut.restore();
        }
        const QString stored = GetSetting("StartUp", "Password");
        QVERIFY2(stored.isEmpty() || stored == QStringLiteral("secret"), qPrintable(stored));
        if (calls == 8)
            QCOMPARE(stored, QStringLiteral("secret"));
        // The key is either absent or complete. A partly written one would count as damaged and
        // bring up the notice.
        QVERIFY(!QFileInfo::exists(keyFilePath()) || QFileInfo(keyFilePath()).size() == 32);
        QVERIFY(SaveSetting("StartUp", "Password", "again"));
        QCOMPARE(GetSetting("StartUp", "Password"), QStringLiteral("again"));
    }
    QCOMPARE(notices, QStringList());
    // The handler refers to the local list of notices, so it must be gone before that list is.
    password::setNoticeHandler(nullptr);
}

// The class is declared in a .cpp file, so the moc output has to be included below it; without
// that the test does not link.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
