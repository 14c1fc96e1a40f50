// The send run killed with SIGKILL half-way and started again: no queued row is lost, the row in
// flight at the kill is marked, it is posted again only after the user says Yes, and the database
// opens cleanly after the kill.
#include "app/shell/startup.h"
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
    static bool startDriver(QProcess &driver, const QString &host, const QString &sendAgain = QString());
};

bool TestKilledRun::startDriver(QProcess &driver, const QString &host, const QString &sendAgain)
{
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{host};
    if (!sendAgain.isEmpty())
        arguments.append(sendAgain);
    driver.start(QStringLiteral(SEND_RUN_DRIVER), arguments);
    return driver.waitForStarted(10000);
}

void TestKilledRun::killedRunLosesNoRowAndResumes()
{
    constexpr int rows = 1000;
    ScriptedDialogs::install();
    QCOMPARE(startup::prepareDefaultDatabase(), 0);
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

    int marked = 0;
    {
        Database db(folders::defaultDatabase());
        QVERIFY(db.isOpen());
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const RunOutcome outcome = outcomeOf(db);
        QCOMPARE(outcome.rows, rows);
        QCOMPARE(outcome.distinctIds, outcome.sent);
        // Every posted row is marked sent, but the one whose reply the kill cut off, which is
        // marked in flight.
        marked = db.scalar(QStringLiteral("SELECT COUNT(*) FROM MESSAGES WHERE InFlight=TRUE")).toInt();
        QVERIFY2(marked <= 1 && postedBeforeKill - outcome.sent <= marked,
                 qPrintable(QStringLiteral("posted %1, marked sent %2, in flight %3")
                                .arg(postedBeforeKill)
                                .arg(outcome.sent)
                                .arg(marked)));
    }
    // The program's own start-up opens and upgrades the file as usual.
    QCOMPARE(startup::prepareDefaultDatabase(), 0);

    // Started again, the run asks about the row in flight; No leaves it out: nothing goes twice.
    QProcess again;
    QVERIFY(startDriver(again, sandbox.gateway->host(), QStringLiteral("no")));
    QVERIFY(again.waitForFinished(120000));
    QCOMPARE(again.exitCode(), 0);
    QCOMPARE(sandbox.gateway->repeatedMessageCount(), 0);
    {
        Database db(folders::defaultDatabase());
        const RunOutcome outcome = outcomeOf(db);
        QCOMPARE(outcome.rows, rows);
        QCOMPARE(outcome.queued, marked);
    }

    // Yes sends it: the queue is empty, and only that row can have gone twice.
    QProcess last;
    QVERIFY(startDriver(last, sandbox.gateway->host(), QStringLiteral("yes")));
    QVERIFY(last.waitForFinished(120000));
    QCOMPARE(last.exitCode(), 0);
    Database db(folders::defaultDatabase());
    const RunOutcome outcome = outcomeOf(db);
    QCOMPARE(outcome.rows, rows);
    QCOMPARE(outcome.queued, 0);
    QVERIFY(sandbox.gateway->repeatedMessageCount() <= marked);
}

QTEST_MAIN(TestKilledRun)
#include "tst_killed_run.moc"
