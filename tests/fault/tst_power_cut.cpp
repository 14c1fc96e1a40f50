// Power cuts in the middle of a send of 1,000 rows, of imports, opt-outs and settings saves, played
// by a SQLite VFS that drops what was not synced (power_cut_vfs.h) and by the settings writer's
// file calls cut the same way (power_cut_files.h). After each cut the program starts again
// and sends on, answering No to the question about rows left in flight. Counted from the
// sandbox's own record of what it received: no row lost, no row posted twice, no opt-out lost,
// no import half there, and settings that still open.
//
// Every commit of the run carries the in-flight mark of the next row together with the reply of
// the row before it, so a cut before or after a mark's commit is also one before or after a
// reply's commit.
#include "app/shell/startup.h"
#include "app/phonebook/import/import_plan.h"
#include "app/sending/send_queue.h"
#include "app/sending/send_run.h"
#include "app/storage/database.h"
#include "app/storage/in_flight_column.h"
#include "app/storage/opt_out_list.h"
#include "app/storage/schema.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"
#include "fault_fixture.h"
#include "gateway/sandbox.h"
#include "power_cut_files.h"
#include "power_cut_vfs.h"
#include "sending/send_run_fixture.h"

#include <QRandomGenerator>
#include <QtTest>

#include <atomic>

using namespace orv;
using namespace orv::fault;

namespace {

constexpr int kRows = 1000;
constexpr int kCuts = 70;
constexpr int kImportRows = 100;

enum class Cut {
    BeforeCommit,     // the commit's pages written, not synced
    BeforeCommitTorn, // the same, its last write torn
    AfterCommit,      // synced, before the program hears of it
    DuringPost,       // the gateway has the message, the program waits for the answer
    ImportBeforeSync,
    ImportBeforeSyncTorn,
    ImportAfterSync,
    OptOutAfterSync,
    AfterOptOut, // the user was told the number is on the list
    SettingsSave, // at one of the calls of a settings save
};
constexpr int kKinds = 10;

const char *nameOf(Cut cut)
{
    static const char *const names[] = {"before a commit",      "before a commit, torn", "after a commit",
                                        "during a post",        "mid-import",            "mid-import, torn",
                                        "after an import's sync", "after an opt-out's sync", "after an opt-out",
                                        "mid-save of the settings"};
    return names[int(cut)];
}

// The last ten digits: the form both the queue and the sandbox's record reduce to.
QString numberKey(const QString &number)
{
    QString digits;
    for (const QChar c : number) {
        if (c.isDigit())
            digits += c;
    }
    return digits.right(10);
}

bool isWal(const QString &path)
{
    return path.endsWith(QLatin1String("-wal"));
}

} // namespace

class TestPowerCut : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void powerCutsLoseNothingAndPostNothingTwice();

private:
    void sendUntilCut(Cut cut, int at);
    void importUntilCut(Cut cut, int batch);
    void optOutUntilCut(Cut cut, int entry);
    void saveSettingsUntilCut(int calls, bool tear, int save);
    void restartAndCheck();

    std::unique_ptr<Sandbox> m_sandbox;
    std::atomic<int> m_postsToCut{0}; // > 0: the power goes at that many more posts
    int m_cutsMade = 0;
    int m_importsReported = 0;           // imports the user was told of
    QList<int> m_importBatches;          // every batch tried
    QStringList m_optOutsReported;       // numbers the user was told are on the list
    QStringList m_settingsSaved{QString()}; // values of QuickNumber saved, the last one reported last
    std::unique_ptr<powercut::CutFileCalls> m_settingsCut;
};

void TestPowerCut::initTestCase()
{
    powercut::install();
    ScriptedDialogs::install();
    QCOMPARE(startup::prepareDefaultDatabase(), 0);
    {
        Database db(folders::defaultDatabase());
        queueRows(db, kRows);
        QVERIFY(inflight::ensureColumn(db));
    }
    OptOutList::upgrade(folders::defaultDatabase());
    powercut::restart(); // what was set up counts as synced from here on
    sim::Options options;
    options.log = [](const QString &) {};
    options.messageStored = [this](const QString &) {
        if (m_postsToCut > 0 && --m_postsToCut == 0)
            powercut::cut();
    };
    m_sandbox = std::make_unique<Sandbox>(options);
    QVERIFY(m_sandbox->started);
    m_sandbox->gateway->setBalance(QStringLiteral("demo"), 1e6);
    prepareAccount();
}

void TestPowerCut::cleanupTestCase()
{
    m_sandbox.reset();
    powercut::setSyncHook({});
    powercut::uninstall();
}

// One run of the send window's loop from the queue as it stands, cut at the `at`-th event of
// the kind (or not at all when the queue runs out first).
void TestPowerCut::sendUntilCut(Cut cut, int at)
{
    std::atomic<int> syncs{0};
    // The `at`-th commit of the run comes before its `at`-th post; a run that does not commit
    // before its posts is cut at the post after it all the same.
    m_postsToCut = cut == Cut::DuringPost ? at : at + 1;
    if (cut != Cut::DuringPost) {
        powercut::setSyncHook([&, cut, at](const QString &path, powercut::SyncPoint point) {
            if (!isWal(path))
                return;
            const bool before = point == powercut::SyncPoint::Before;
            if (before && ++syncs != at)
                return;
            if (!before && syncs != at)
                return;
            if (before && (cut == Cut::BeforeCommit || cut == Cut::BeforeCommitTorn))
                powercut::cut(cut == Cut::BeforeCommitTorn);
            else if (!before && cut == Cut::AfterCommit)
                powercut::cut();
        });
    }
    Database db(sendqueue::databasePath());
    QVERIFY(db.isOpen());
    const int marked =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM MESSAGES WHERE SENTED=FALSE AND InFlight=TRUE")).toInt();
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    if (sendqueue::count(db) > SendRun::TestMessageThreshold)
        dialogs->answer(Dialogs::Answer::No); // no test message
    if (marked > 0)
        dialogs->answer(Dialogs::Answer::No); // rows left in flight stay out
    {
        SendRun run(db);
        testing::runToEnd(run, runInputs());
    }
    if (marked > 0) {
        QVERIFY2(dialogs->messageTexts().join(u'\n').contains(QStringLiteral("μπορεί να έχ")),
                 "the run did not ask about the rows left in flight");
    }
    powercut::setSyncHook({});
    m_postsToCut = 0;
}

// An import of kImportRows new customers, cut at its commit's sync.
void TestPowerCut::importUntilCut(Cut cut, int batch)
{
    powercut::setSyncHook([cut](const QString &path, powercut::SyncPoint point) {
        if (!isWal(path))
            return;
        if (point == powercut::SyncPoint::Before && cut != Cut::ImportAfterSync)
            powercut::cut(cut == Cut::ImportBeforeSyncTorn);
        else if (point == powercut::SyncPoint::After && cut == Cut::ImportAfterSync)
            powercut::cut();
    });
    QList<ImportEntry> entries;
    for (int i = 0; i < kImportRows; ++i)
        entries.append({QStringLiteral("Εισαγωγή %1").arg(batch), QStringLiteral("+30698%1").arg(batch * 1000 + i, 7, 10, QLatin1Char('0'))});
    Database db(folders::defaultDatabase());
    QVERIFY(db.isOpen());
    const ImportOutcome outcome = storeImportPlan(ImportPlan(entries, db), ExistingNumbers::Skip, 0, db, nullptr);
    m_importBatches.append(batch);
    if (outcome.stored && !powercut::isCut())
        ++m_importsReported;
    powercut::setSyncHook({});
}

// An opt-out of one number, cut at its sync or right after the user was told.
void TestPowerCut::optOutUntilCut(Cut cut, int entry)
{
    if (cut == Cut::OptOutAfterSync) {
        powercut::setSyncHook([](const QString &path, powercut::SyncPoint point) {
            if (isWal(path) && point == powercut::SyncPoint::After)
                powercut::cut();
        });
    }
    const QString number = QStringLiteral("+30699%1").arg(entry, 7, 10, QLatin1Char('0'));
    {
        Database db(folders::defaultDatabase());
        QVERIFY(db.isOpen());
        const auto added = OptOutList(db).add({number}, QStringLiteral("τηλεφώνησε"));
        if (added && added->added.contains(number) && !powercut::isCut())
            m_optOutsReported.append(number);
        powercut::cut(); // no later sync carries it by chance
    }
    powercut::setSyncHook({});
}

// A save of a setting, cut at one of its file calls.
void TestPowerCut::saveSettingsUntilCut(int calls, bool tear, int save)
{
    m_settingsCut = std::make_unique<powercut::CutFileCalls>(calls, tear);
    const QString text = QStringLiteral("Μήνυμα %1").arg(save);
    const bool saved = SaveSetting(keys::StartUp, keys::QuickNumber, text);
    QCOMPARE(saved, !m_settingsCut->isCut());
    // A save cut short may be there or not; the last one reported stays the one to expect.
    m_settingsSaved.insert(saved ? m_settingsSaved.size() : m_settingsSaved.size() - 1, text);
    powercut::cut();
}

// What the disk holds after the cut, as the program finds it when it starts again.
void TestPowerCut::restartAndCheck()
{
    QVERIFY(powercut::isCut());
    ++m_cutsMade;
    if (m_settingsCut) {
        m_settingsCut->restore();
        m_settingsCut.reset();
    }
    powercut::restart();
    // The settings open, holding the last save reported or one cut short after it.
    QCOMPARE(settings::checkReadable(), QString());
    const qsizetype text = m_settingsSaved.indexOf(GetSetting(keys::StartUp, keys::QuickNumber));
    QVERIFY2(text >= m_settingsSaved.size() - 2, qPrintable(GetSetting(keys::StartUp, keys::QuickNumber)));
    QCOMPARE(GetSetting(keys::StartUp, keys::Username), QStringLiteral("demo"));
    QCOMPARE(startup::prepareDefaultDatabase(), 0);
    Database db(folders::defaultDatabase());
    QVERIFY(db.isOpen());
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));

    // Every row the gateway received is recorded as sent or still marked in flight: none is
    // plainly queued, which the next run would post again without asking.
    QHash<QString, int> received;
    for (const QString &recipient : m_sandbox->gateway->messageRecipients())
        ++received[numberKey(recipient)];
    int rows = 0;
    QSqlQuery query = db.query(QStringLiteral("SELECT PHONE, SENTED, InFlight FROM MESSAGES"));
    while (query.next()) {
        ++rows;
        const QString key = numberKey(query.value(0).toString());
        const bool sent = query.value(1).toBool();
        const bool inFlight = query.value(2).toBool();
        QVERIFY2(received.value(key) <= 1, qPrintable(key + QStringLiteral(" posted twice")));
        if (received.contains(key))
            QVERIFY2(sent || inFlight, qPrintable(key + QStringLiteral(" posted but queued as if it never went")));
        else
            QVERIFY2(!sent, qPrintable(key + QStringLiteral(" recorded as sent but never posted")));
    }
    query.finish();
    QCOMPARE(rows, kRows);

    // Imports are all there or not at all, and every one reported is there.
    int imports = 0;
    for (const int batch : std::as_const(m_importBatches)) {
        const int stored = db.scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE CUSTOMERNAME = ?"),
                                     {QStringLiteral("Εισαγωγή %1").arg(batch)})
                               .toInt();
        QVERIFY2(stored == 0 || stored == kImportRows, qPrintable(QStringLiteral("import half there: %1").arg(stored)));
        imports += stored > 0 ? 1 : 0;
    }
    QVERIFY(imports >= m_importsReported);

    OptOutList list(db);
    for (const QString &number : std::as_const(m_optOutsReported))
        QVERIFY2(list.contains(number), qPrintable(number + QStringLiteral(": opt-out lost")));
}

void TestPowerCut::powerCutsLoseNothingAndPostNothingTwice()
{
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    int made[kKinds] = {};
    for (int i = 0; i < kCuts && !QTest::currentTestFailed(); ++i) {
        const Cut cut = Cut(i % kKinds);
        switch (cut) {
        case Cut::BeforeCommit:
        case Cut::BeforeCommitTorn:
        case Cut::AfterCommit:
        case Cut::DuringPost: sendUntilCut(cut, 1 + int(random.bounded(30))); break;
        case Cut::ImportBeforeSync:
        case Cut::ImportBeforeSyncTorn:
        case Cut::ImportAfterSync: importUntilCut(cut, i); break;
        case Cut::OptOutAfterSync:
        case Cut::AfterOptOut: optOutUntilCut(cut, i); break;
        case Cut::SettingsSave: saveSettingsUntilCut(int(random.bounded(4)), random.bounded(2) == 1, i); break;
        }
        if (!powercut::isCut())
            continue; // the queue ran out before the moment came
        ++made[int(cut)];
        restartAndCheck();
    }
    for (int kind = 0; kind < kKinds; ++kind)
        qInfo("%d cuts %s", made[kind], nameOf(Cut(kind)));
    QVERIFY2(m_cutsMade >= 50, qPrintable(QStringLiteral("only %1 cuts").arg(m_cutsMade)));

    // The last run, uncut, sends every row but those left in flight; nothing went twice.
    sendUntilCut(Cut::DuringPost, kRows + 1);
    QVERIFY(!powercut::isCut());
    Database db(folders::defaultDatabase());
    const RunOutcome outcome = outcomeOf(db);
    const int inFlight =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM MESSAGES WHERE SENTED=FALSE AND InFlight=TRUE")).toInt();
    QCOMPARE(outcome.rows, kRows);
    QCOMPARE(outcome.queued, inFlight);
    QCOMPARE(m_sandbox->gateway->repeatedMessageCount(), 0);
    QVERIFY(m_sandbox->gateway->messageCount() >= outcome.sent);
    QVERIFY(m_sandbox->gateway->messageCount() <= outcome.sent + inFlight);
    qInfo("%d sent, %d left in flight, %d posted", outcome.sent, inFlight, m_sandbox->gateway->messageCount());
}

QTEST_MAIN(TestPowerCut)
#include "tst_power_cut.moc"
