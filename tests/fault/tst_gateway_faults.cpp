// A 1,000-row send run against a gateway that fails a share of its requests, stops answering
// for a while, or goes away half-way: the run always finishes and every row is either marked
// with the gateway's reply or still queued.
#include "app/sending/send_queue.h"
#include "app/sending/send_run.h"
#include "app/storage/settings.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"
#include "fault_fixture.h"
#include "gateway/sandbox.h"
#include "sending/queue_fixture.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace orv;
using namespace orv::fault;

class TestGatewayFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void failedRequestsStayQueued();
    void hangingGatewayTimesOutAndTheRunGoesOn();
    void gatewayGoneHalfWayLeavesTheRestQueued();

private:
    std::unique_ptr<Database> m_db;
    std::unique_ptr<SendRun> m_run;
};

void TestGatewayFaults::init()
{
    ScriptedDialogs::install();
    const QString path = folders::dataDir() + QStringLiteral("/run.mdb");
    testing::createQueueDatabase(path);
    m_db = std::make_unique<Database>(path);
    m_run = std::make_unique<SendRun>(*m_db);
    prepareAccount();
}

void TestGatewayFaults::cleanup()
{
    m_run.reset();
    m_db.reset();
}

void TestGatewayFaults::failedRequestsStayQueued()
{
    sim::Options options;
    options.failRate = 0.3;
    Sandbox sandbox(options);
    QVERIFY(sandbox.started);
    sandbox.gateway->setBalance(QStringLiteral("demo"), 1e6);
    queueRows(*m_db, 1000);

    m_run->run(runInputs());

    const RunOutcome outcome = outcomeOf(*m_db);
    QCOMPARE(outcome.rows, 1000);
    // Exactly the messages the gateway took are marked sent, each with its own id.
    QCOMPARE(outcome.sent, sandbox.gateway->messageCount());
    QCOMPARE(outcome.distinctIds, outcome.sent);
    // About 300 failures; far outside that would mean failures were taken for sends or the reverse.
    QVERIFY2(outcome.queued > 200 && outcome.queued < 400, qPrintable(QString::number(outcome.queued)));
}

void TestGatewayFaults::hangingGatewayTimesOutAndTheRunGoesOn()
{
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    queueRows(*m_db, 200);
    // Rows 50 to 52 meet a gateway that accepts the request and never answers. The short time-out
    // holds only for them, so a slow answer on a loaded machine elsewhere is not taken for a hang.
    connect(m_run.get(), &SendRun::progressed, this, [&](int value) {
        if (value == 50) {
            SaveSetting(keys::StartUp, keys::HttpTimeout, QStringLiteral("1"));
            sandbox.gateway->setHang(true);
        } else if (value == 53) {
            sandbox.gateway->setHang(false);
            SaveSetting(keys::StartUp, keys::HttpTimeout, QString());
        }
    });

    QElapsedTimer clock;
    clock.start();
    m_run->run(runInputs());

    QVERIFY2(clock.elapsed() < 60000, "each hanging request ends at the timeout");
    const RunOutcome outcome = outcomeOf(*m_db);
    QCOMPARE(outcome.rows, 200);
    QCOMPARE(outcome.queued, 3);
    QCOMPARE(outcome.sent, 197);
    QCOMPARE(outcome.distinctIds, 197);
    QCOMPARE(sendqueue::count(*m_db), 3);
}

void TestGatewayFaults::gatewayGoneHalfWayLeavesTheRestQueued()
{
    auto sandbox = std::make_unique<Sandbox>();
    QVERIFY(sandbox->started);
    queueRows(*m_db, 1000);
    int taken = -1;
    connect(m_run.get(), &SendRun::progressed, this, [&](int value) {
        if (value == 500) {
            taken = sandbox->gateway->messageCount();
            sandbox->gateway->stop();
        }
    });

    m_run->run(runInputs());

    const RunOutcome outcome = outcomeOf(*m_db);
    QCOMPARE(outcome.rows, 1000);
    QCOMPARE(outcome.sent, taken);
    QCOMPARE(outcome.distinctIds, taken);
    QCOMPARE(outcome.queued, 1000 - taken);
    QVERIFY(taken > 400);
}

QTEST_MAIN(TestGatewayFaults)
#include "tst_gateway_faults.moc"
