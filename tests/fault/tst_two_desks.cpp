// Two desks, two program processes, send one 10,000-row queue on the database server at the same
// time: each row reaches the gateway exactly once and every row ends marked sent. And a run whose
// server goes away stops, as when the gateway goes away, with no row lost.
#include "app/storage/database.h"
#include "app/storage/database_choice_presets.h"
#include "app/storage/schema.h"
#include "app/storage/server_location.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"
#include "fault_fixture.h"
#include "gateway/sandbox.h"
#include "server_fixture.h"

#include <QProcess>
#include <QtTest>

using namespace orv;
using namespace orv::fault;

class TestTwoDesks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void twoDesksPostEveryRowOnce();
    void runStopsWhenTheServerGoesAwayAndLosesNoRow();

private:
    static bool startDesk(QProcess &desk, const QString &host);
    std::unique_ptr<testing::ScratchServerDatabase> m_server;
};

// The program's choice: the scratch database on the test server, made ready as at start-up.
void TestTwoDesks::init()
{
    m_server = std::make_unique<testing::ScratchServerDatabase>();
    QVERIFY(m_server->isValid());
    QVERIFY(serverlocation::store(m_server->location()));
    SaveSetting(keys::StartUp, keys::SelItem, QString::number(dbchoice::kServerDatabase));
    SaveSetting(keys::StartUp, keys::Database, m_server->location().text());
    ScriptedDialogs::install();
    QCOMPARE(schema::prepareDefaultDatabase(), 0);
    QCOMPARE(folders::defaultDatabase(), m_server->location().text());
}

void TestTwoDesks::cleanup()
{
    m_server.reset();
}

// "no": no test message first, and rows another run left in flight are not sent again.
bool TestTwoDesks::startDesk(QProcess &desk, const QString &host)
{
    desk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    desk.start(QStringLiteral(SEND_RUN_DRIVER), {host, QStringLiteral("no")});
    return desk.waitForStarted(10000);
}

void TestTwoDesks::twoDesksPostEveryRowOnce()
{
    constexpr int rows = 10000;
    {
        Database db(folders::defaultDatabase());
        queueRows(db, rows);
    }
    sim::Options options;
    options.latencyMs = 1;
    Sandbox sandbox(options);
    QVERIFY(sandbox.started);
    sandbox.gateway->setBalance(QStringLiteral("demo"), 1e6);

    QProcess desks[2];
    for (QProcess &desk : desks)
        QVERIFY(startDesk(desk, sandbox.gateway->host()));
    for (QProcess &desk : desks) {
        QVERIFY(desk.waitForFinished(240000));
        QCOMPARE(desk.exitCode(), 0);
    }
    QCOMPARE(sandbox.gateway->repeatedMessageCount(), 0);
    QCOMPARE(sandbox.gateway->messageCount(), rows);
    Database db(folders::defaultDatabase());
    const RunOutcome outcome = outcomeOf(db);
    QCOMPARE(outcome.rows, rows);
    QCOMPARE(outcome.sent, rows);
    QCOMPARE(outcome.distinctIds, rows);
}

void TestTwoDesks::runStopsWhenTheServerGoesAwayAndLosesNoRow()
{
    constexpr int rows = 2000;
    {
        Database db(folders::defaultDatabase());
        queueRows(db, rows);
    }
    sim::Options options;
    options.latencyMs = 2;
    Sandbox sandbox(options);
    QVERIFY(sandbox.started);
    sandbox.gateway->setBalance(QStringLiteral("demo"), 1e6);

    QProcess desk;
    QVERIFY(startDesk(desk, sandbox.gateway->host()));
    QVERIFY(QTest::qWaitFor([&] { return sandbox.gateway->messageCount() >= rows / 4; }, 60000));
    // The server drops every session of the database, as when it is stopped.
    QVERIFY(testing::adminExec(
        QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1'")
            .arg(m_server->location().database)));
    QVERIFY(desk.waitForFinished(60000));
    QCOMPARE(desk.exitCode(), 0);
    const int posted = sandbox.gateway->messageCount();
    QVERIFY2(posted < rows, "the run did not stop");
    int marked = 0;
    {
        Database db(folders::defaultDatabase());
        const RunOutcome outcome = outcomeOf(db);
        QCOMPARE(outcome.rows, rows);
        // Every row that went out is marked sent, or marked in flight when its reply was not stored.
        marked = db.scalar(QStringLiteral("SELECT COUNT(*) FROM MESSAGES WHERE InFlight=TRUE AND SENTED=FALSE")).toInt();
        QVERIFY2(posted - outcome.sent <= marked && marked <= 8,
                 qPrintable(QStringLiteral("posted %1, sent %2, in flight %3").arg(posted).arg(outcome.sent).arg(marked)));
    }
    // The next run connects again and sends the rest; the rows in flight are left to the user.
    QProcess again;
    QVERIFY(startDesk(again, sandbox.gateway->host()));
    QVERIFY(again.waitForFinished(120000));
    QCOMPARE(sandbox.gateway->repeatedMessageCount(), 0);
    Database db(folders::defaultDatabase());
    QCOMPARE(outcomeOf(db).queued, marked);
}

QTEST_MAIN(TestTwoDesks)
#include "tst_two_desks.moc"
