// A 1,000-row send run against a gateway that fails a share of its requests, stops answering,
// or goes away half-way: the run always ends, with one message when the gateway went away, and
// every row is either marked with the gateway's reply or still queued.
#include "app/shell/startup.h"
#include "app/gateway/gateway_outage.h"
#include "app/sending/send_queue.h"
#include "app/sending/send_run.h"
#include "app/storage/schema.h"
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
    void hangingGatewayStopsTheRunOnce();
    void gatewayGoneHalfWayStopsTheRunOnce();

private:
    ScriptedDialogs *m_dialogs = nullptr;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<SendRun> m_run;
};

void TestGatewayFaults::init()
{
    m_dialogs = ScriptedDialogs::install();
    QCOMPARE(startup::prepareDefaultDatabase(), 0); // holds the opt-out list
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

    testing::runToEnd(*m_run, runInputs());

    const RunOutcome outcome = outcomeOf(*m_db);
    QCOMPARE(outcome.rows, 1000);
    // Exactly the messages the gateway took are marked sent, each with its own id.
    QCOMPARE(outcome.sent, sandbox.gateway->messageCount());
    QCOMPARE(outcome.distinctIds, outcome.sent);
    // About 300 failures; far outside that would mean failures were taken for sends or the reverse.
    QVERIFY2(outcome.queued > 200 && outcome.queued < 400, qPrintable(QString::number(outcome.queued)));
}

void TestGatewayFaults::hangingGatewayStopsTheRunOnce()
{
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    queueRows(*m_db, 200);
    // The time-out is read once, when the run starts.
    SaveSetting(keys::StartUp, keys::HttpTimeout, QStringLiteral("1"));
    // From about row 50 on the gateway accepts every request and never answers.
    bool hanging = false;
    connect(m_run.get(), &SendRun::progressed, this, [&](int value) {
        if (value >= 50 && !hanging) {
            hanging = true;
            sandbox.gateway->setHang(true);
        }
    });

    QElapsedTimer clock;
    clock.start();
    testing::runToEnd(*m_run, runInputs());
    SaveSetting(keys::StartUp, keys::HttpTimeout, QString());

    QVERIFY2(clock.elapsed() < 30000, "three time-outs end the run");
    const RunOutcome outcome = outcomeOf(*m_db);
    QCOMPARE(outcome.rows, 200);
    QCOMPARE(outcome.sent, sandbox.gateway->messageCount());
    QCOMPARE(outcome.distinctIds, outcome.sent);
    QCOMPARE(outcome.queued, 200 - outcome.sent);
    QVERIFY(outcome.sent >= 49);
    // After the test-message offer, one box for the whole run; the three rows that timed out may
    // have gone out and are marked.
    const int marked = GatewayOutage::UnansweredInARow;
    QCOMPARE(m_dialogs->messageTexts().mid(1),
             QStringList({gatewayGoneText(outcome.sent, outcome.queued - marked, marked)}));
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM MESSAGES WHERE InFlight=TRUE")).toInt(), marked);
}

void TestGatewayFaults::gatewayGoneHalfWayStopsTheRunOnce()
{
    auto sandbox = std::make_unique<Sandbox>();
    QVERIFY(sandbox->started);
    queueRows(*m_db, 1000);
    int taken = -1;
    connect(m_run.get(), &SendRun::progressed, this, [&](int value) {
        if (value >= 500 && taken < 0) {
            sandbox->gateway->stop();
            taken = sandbox->gateway->messageCount();
        }
    });

    testing::runToEnd(*m_run, runInputs());

    const RunOutcome outcome = outcomeOf(*m_db);
    const int marked = m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM MESSAGES WHERE InFlight=TRUE")).toInt();
    QCOMPARE(outcome.rows, 1000);
    QVERIFY(taken > 400);
    // At most the one post in flight when the gateway went was taken without its reply; its row
    // is marked. Every other row is marked sent with its reply or plainly queued.
    QVERIFY2(taken - outcome.sent >= 0 && taken - outcome.sent <= marked && marked <= 1,
             qPrintable(QStringLiteral("taken %1, sent %2, marked %3").arg(taken).arg(outcome.sent).arg(marked)));
    QCOMPARE(outcome.distinctIds, outcome.sent);
    QCOMPARE(outcome.queued, 1000 - outcome.sent);
    QCOMPARE(m_dialogs->messageTexts().mid(1),
             QStringList({gatewayGoneText(outcome.sent, outcome.queued - marked, marked)}));
}

QTEST_MAIN(TestGatewayFaults)
#include "tst_gateway_faults.moc"
