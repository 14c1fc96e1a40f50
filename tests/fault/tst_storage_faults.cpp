// Data and settings that cannot be used as they are: a read-only data folder, a full disk (a
// small tmpfs), an sms.mdb that is not a database and a settings file that is garbage. The
// program says so in Greek, changes nothing it cannot use and loses no queued row.
//
// Tests run as root here, where file modes do not stop writes: the read-only folder is a
// read-only bind mount and the full disk a small tmpfs, both made in a mount namespace of the
// test's own, so they vanish with the process whatever happens. Where no namespace can be made
// (no CAP_SYS_ADMIN) those tests are skipped.
#include "app/shell/startup.h"
#include "app/sending/send_queue.h"
#include "app/sending/send_run.h"
#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "app/storage/settings.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"
#include "fault_fixture.h"
#include "gateway/sandbox.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <sched.h>
#include <sys/mount.h>

using namespace orv;
using namespace orv::fault;

namespace {

bool g_privateMounts = false;

// A mount namespace of this process alone; must run before any thread starts.
bool enterPrivateMountNamespace()
{
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

bool makeReadOnly(const QString &dir)
{
    const QByteArray path = QFile::encodeName(dir);
    return mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool mountTmpfs(const QString &dir, const char *size)
{
    QDir().mkpath(dir);
    return mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, size) == 0;
}

void unmount(const QString &dir)
{
    umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
}

// Writes zeros until the file system is full.
void fillUp(const QString &path)
{
    QFile filler(path);
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, '\0');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    const QByteArray byte(1, '\0');
    while (filler.write(byte) == 1 && filler.flush()) {
    }
}

} // namespace

class TestStorageFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void readOnlyDataFolder_data();
    void readOnlyDataFolder();
    void fullDiskStopsTheRunAndKeepsTheQueue();
    void fullDiskAtStartCreatesNoHalfDatabase();
    void databaseThatIsNotADatabase_data();
    void databaseThatIsNotADatabase();
    void garbageSettingsFile_data();
    void garbageSettingsFile();

private:
    void queueInDefaultDatabase(int rows);
    ScriptedDialogs *m_dialogs = nullptr;
    QString m_mounted;
};

void TestStorageFaults::init()
{
    m_dialogs = ScriptedDialogs::install();
    QDir(folders::dataDir()).removeRecursively();
    QDir().mkpath(folders::dataDir());
}

void TestStorageFaults::cleanup()
{
    if (!m_mounted.isEmpty())
        unmount(m_mounted);
    m_mounted.clear();
    QFile::remove(settings::filePath());
}

void TestStorageFaults::queueInDefaultDatabase(int rows)
{
    QCOMPARE(startup::prepareDefaultDatabase(), 0);
    Database db(folders::defaultDatabase());
    queueRows(db, rows);
}

void TestStorageFaults::readOnlyDataFolder_data()
{
    QTest::addColumn<int>("queued"); // -1: no sms.mdb yet
    QTest::newRow("no database yet") << -1;
    QTest::newRow("database with a queue") << 25;
}

void TestStorageFaults::readOnlyDataFolder()
{
    if (!g_privateMounts)
        QSKIP("no mount namespace of our own (needs CAP_SYS_ADMIN): a read-only folder cannot be made for root");
    QFETCH(int, queued);
    if (queued >= 0)
        queueInDefaultDatabase(queued);
    const QByteArray before = digestOf(folders::defaultDatabase());
    if (!makeReadOnly(folders::dataDir()))
        QSKIP("a read-only bind mount cannot be made here");
    m_mounted = folders::dataDir();
    m_dialogs->clear();

    QCOMPARE(startup::prepareDefaultDatabase(), 1);

    QCOMPARE(m_dialogs->shown().size(), 1);
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
    QVERIFY2(m_dialogs->last().message.text.contains(QDir::toNativeSeparators(folders::dataDir())),
             qPrintable(m_dialogs->last().message.text));
    QCOMPARE(digestOf(folders::defaultDatabase()), before);
    QStringList files = QDir(folders::dataDir()).entryList(QDir::Files | QDir::Hidden);
    files.removeIf([](const QString &name) { return name.contains(QLatin1String(".copy-")); }); // the day's copy
    QCOMPARE(files.size(), queued >= 0 ? 1 : 0);
}

void TestStorageFaults::fullDiskStopsTheRunAndKeepsTheQueue()
{
    if (!g_privateMounts)
        QSKIP("no mount namespace of our own (needs CAP_SYS_ADMIN): no small tmpfs for a full disk");
    constexpr int rows = 300;
    queueInDefaultDatabase(rows);
    const QString prepared = QDir::tempPath() + QStringLiteral("/orvanta-full-disk.mdb");
    QFile::remove(prepared);
    QVERIFY(QFile::copy(folders::defaultDatabase(), prepared));
    QFile::remove(folders::defaultDatabase());
    if (!mountTmpfs(folders::dataDir(), "size=2m"))
        QSKIP("a small tmpfs cannot be mounted here");
    m_mounted = folders::dataDir();
    QVERIFY(QFile::copy(prepared, folders::defaultDatabase()));
    QFile::remove(prepared);

    Sandbox sandbox;
    QVERIFY(sandbox.started);
    sandbox.gateway->setBalance(QStringLiteral("demo"), 1e6);
    prepareAccount();
    int posted = -1;
    {
        Database db(folders::defaultDatabase());
        QVERIFY(db.isOpen());
        SendRun run(db);
        // The disk fills up once a tenth of the queue has gone.
        bool full = false;
        connect(&run, &SendRun::progressed, this, [&](int value) {
            if (value >= rows / 10 && !full) {
                full = true;
                fillUp(folders::dataDir() + QStringLiteral("/filler"));
            }
        });
        m_dialogs->clear();
        testing::runToEnd(run, runInputs());
        posted = sandbox.gateway->messageCount();
    }
    QVERIFY(QFile::remove(folders::dataDir() + QStringLiteral("/filler")));

    Database db(folders::defaultDatabase());
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    const RunOutcome outcome = outcomeOf(db);
    QCOMPARE(outcome.rows, rows);
    QVERIFY(outcome.queued > 0);
    // The run stops at the row whose outcome could not be stored: that row goes out again next
    // time, no other does.
    QVERIFY2(posted - outcome.sent <= 1,
             qPrintable(QStringLiteral("posted %1, marked %2").arg(posted).arg(outcome.sent)));
    // The store error is shown once, not once for every row left.
    QCOMPARE(m_dialogs->messageTexts().filter(QString::number(ErrorNumber::DiskFull) + QStringLiteral(" - ")).size(),
             1);
}

void TestStorageFaults::fullDiskAtStartCreatesNoHalfDatabase()
{
    if (!g_privateMounts)
        QSKIP("no mount namespace of our own (needs CAP_SYS_ADMIN): no small tmpfs for a full disk");
    if (!mountTmpfs(folders::dataDir(), "size=64k"))
        QSKIP("a small tmpfs cannot be mounted here");
    m_mounted = folders::dataDir();
    fillUp(folders::dataDir() + QStringLiteral("/filler"));

    QCOMPARE(startup::prepareDefaultDatabase(), 1);

    QCOMPARE(m_dialogs->shown().size(), 1);
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
    QVERIFY(!QFileInfo::exists(folders::defaultDatabase()));
    QCOMPARE(QDir(folders::dataDir()).entryList(QDir::Files | QDir::Hidden), QStringList({"filler"}));
}

void TestStorageFaults::databaseThatIsNotADatabase_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text") << QByteArray("Αυτό δεν είναι βάση δεδομένων\r\n");
    QTest::newRow("Access header") << (QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2000, 'x'));
}

void TestStorageFaults::databaseThatIsNotADatabase()
{
    QFETCH(QByteArray, content);
    QFile file(folders::defaultDatabase());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    QCOMPARE(startup::prepareDefaultDatabase(), 1);

    QFile after(folders::defaultDatabase());
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), content);
    QCOMPARE(m_dialogs->shown().size(), 1);
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
    QVERIFY(m_dialogs->last().message.text.contains(QStringLiteral("sms.mdb")));
}

void TestStorageFaults::garbageSettingsFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("binary") << QByteArray("\x7f"
                                          "ELF\x02\x01\x01\x00\x00\xff\xfe[\x00]\n=\x01",
                                          16);
    QTest::newRow("unterminated section") << QByteArray("[StartUp\nUsername=demo\n[\n=\n");
    QTest::newRow("invalid UTF-8") << QByteArray("[StartUp]\nOriginator=\xc3\x28\xa0\xa1\n");
    QTest::newRow("one long line") << QByteArray(200000, '[');
}

void TestStorageFaults::garbageSettingsFile()
{
    QFETCH(QByteArray, content);
    QDir().mkpath(folders::configDir());
    QFile file(settings::filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    settings::checkReadable();

    // The program reads and writes its settings afterwards, and what it writes it reads back.
    GetSetting(keys::StartUp, keys::Username);
    QVERIFY(SaveSetting(keys::StartUp, keys::Originator, QStringLiteral("Κατάστημα")));
    QCOMPARE(GetSetting(keys::StartUp, keys::Originator), QStringLiteral("Κατάστημα"));
    QVERIFY(SaveSetting(keys::StartUp, keys::Password, QStringLiteral("μυστικό")));
    QCOMPARE(GetSetting(keys::StartUp, keys::Password), QStringLiteral("μυστικό"));
    // A file moved aside is kept byte for byte.
    const QStringList aside = QDir(folders::configDir()).entryList({QStringLiteral("*.damaged-*")}, QDir::Files);
    for (const QString &name : aside) {
        QFile kept(folders::configDir() + u'/' + name);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        kept.close();
        kept.remove();
    }
}

int main(int argc, char *argv[])
{
    g_privateMounts = enterPrivateMountNamespace();
    QApplication app(argc, argv);
    TestStorageFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_storage_faults.moc"
