// Two desks, two program processes, send one 10,000-row queue on the database server at the same
// time: each row reaches the gateway exactly once and every row ends marked sent.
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
    void twoDesksPostEveryRowOnce();
};

void TestTwoDesks::twoDesksPostEveryRowOnce()
{
    constexpr int rows = 10000;
    testing::ScratchServerDatabase server;
    QVERIFY(server.isValid());
    QVERIFY(serverlocation::store(server.location()));
    SaveSetting(keys::StartUp, keys::SelItem, QString::number(dbchoice::kServerDatabase));
    SaveSetting(keys::StartUp, keys::Database, server.location().text());
    ScriptedDialogs::install();
    QCOMPARE(schema::prepareDefaultDatabase(), 0);
    QCOMPARE(folders::defaultDatabase(), server.location().text());
    {
        Database db(folders::defaultDatabase());
        queueRows(db, rows);
    }
    sim::Options options;
    options.latencyMs = 1;
    Sandbox sandbox(options);
    QVERIFY(sandbox.started);
    sandbox.gateway->setBalance(QStringLiteral("demo"), 1e6);

    // "no": no test message first, and another desk's rows in flight are not sent again.
    QProcess desks[2];
    for (QProcess &desk : desks) {
        desk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        desk.start(QStringLiteral(SEND_RUN_DRIVER), {sandbox.gateway->host(), QStringLiteral("no")});
        QVERIFY(desk.waitForStarted(10000));
    }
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

QTEST_MAIN(TestTwoDesks)
#include "tst_two_desks.moc"
