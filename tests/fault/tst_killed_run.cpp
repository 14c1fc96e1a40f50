// The send run killed with SIGKILL half-way and started again: no queued row is lost, at most the
// one row in flight is posted twice, and the database opens cleanly after the kill.
#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"
#include "fault_fixture.h"
#include "gateway/sandbox.h"

#include <QProcess>
#include <QtTest>

using namespace orv;
using namespace orv::fault;

class TestKilledRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedRunLosesNoRowAndResumes();

private:
    static bool startDriver(QProcess &driver, const QString &host);
};

bool TestKilledRun::startDriver(QProcess &driver, const QString &host)
{
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QStringLiteral(SEND_RUN_DRIVER), {host});
    return driver.waitForStarted(10000);
}

void TestKilledRun::killedRunLosesNoRowAndResumes()
{
    constexpr int rows = 1000;
    ScriptedDialogs::install();
    QCOMPARE(schema::prepareDefaultDatabase(), 0);
    {
        Database db(folders::defaultDatabase());
        queueRows(db, rows);
    }
    sim::Options options;
    options.latencyMs = 2; // a run of a few seconds, so the kill lands in the middle
    Sandbox sandbox(options);
    QVERIFY(sandbox.started);
    sandbox.gateway->setBalance(QStringLiteral("demo"), 1e6);

    QProcess driver;
    QVERIFY(startDriver(driver, sandbox.gateway->host()));
    QVERIFY(QTest::qWaitFor([&] { return sandbox.gateway->messageCount() >= rows / 3; }, 60000));
    driver.kill();
    QVERIFY(driver.waitForFinished(10000));
    QCOMPARE(driver.exitStatus(), QProcess::CrashExit);
    const int postedBeforeKill = sandbox.gateway->messageCount();
    QVERIFY2(postedBeforeKill < rows, "the run ended before the kill");

    {
        Database db(folders::defaultDatabase());
        QVERIFY(db.isOpen());
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const RunOutcome outcome = outcomeOf(db);
        QCOMPARE(outcome.rows, rows);
        QCOMPARE(outcome.distinctIds, outcome.sent);
        // Every posted row is marked but perhaps the one whose reply the kill cut off.
        QVERIFY2(postedBeforeKill - outcome.sent <= 1,
                 qPrintable(QStringLiteral("posted %1, marked %2").arg(postedBeforeKill).arg(outcome.sent)));
    }
    // The program's own start-up opens and upgrades the file as usual.
    QCOMPARE(schema::prepareDefaultDatabase(), 0);

    QProcess again;
    QVERIFY(startDriver(again, sandbox.gateway->host()));
    QVERIFY(again.waitForFinished(120000));
    QCOMPARE(again.exitCode(), 0);
    Database db(folders::defaultDatabase());
    const RunOutcome outcome = outcomeOf(db);
    QCOMPARE(outcome.rows, rows);
    QCOMPARE(outcome.queued, 0);
    QVERIFY2(sandbox.gateway->messageCount() - rows <= 1,
             qPrintable(QStringLiteral("%1 posts for %2 rows").arg(sandbox.gateway->messageCount()).arg(rows)));
}

QTEST_MAIN(TestKilledRun)
#include "tst_killed_run.moc"
