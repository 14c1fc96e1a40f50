// The program's database on a PostgreSQL server of this machine (a throwaway one the benchmark
// starts with tests/pgserver/pg-test-server):
//  - the phone book opening on 100,000 customers, against plain Qt Sql reading the same rows from
//    the server (target under 1 s);
//  - a send run on a server queue at 20 ms gateway latency, against the line limit 1/latency
//    (target 0.9);
//  - four desks (four program processes) sending one 10,000-row queue at 50 ms, against four
//    times the line limit (target 0.9), with the rows the gateway received twice or never counted.
#include "app/gateway/account_snapshot.h"
#include "app/gateway/programstate.h"
#include "app/phonebook/phonebook_window.h"
#include "app/sending/notification.h"
#include "app/sending/send_run.h"
#include "app/storage/database.h"
#include "app/storage/database_choice_presets.h"
#include "app/storage/schema.h"
#include "app/storage/server_location.h"
#include "app/storage/settings.h"
#include "bench_figures.h"
#include "common/folders.h"
#include "common/net/http.h"
#include "common/ui/scripteddialogs.h"
#include "gateway-sim/gateway_sim.h"
#include "server_fixture.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>

using namespace orv;

namespace {

// The fill, the caption the phone book must show and the row check of the baseline read all use
// this count, so the three stay in step when it changes.
constexpr int kCustomers = 100000;

// Blocks for up to 120 s. A failed start, a timeout, a crash and a nonzero exit code all come back
// as false.
bool runScript(const QString &action, const QString &state)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(QStringLiteral(PG_TEST_SERVER), {action, state});
    return script.waitForFinished(120000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

// All inserts share one transaction, and a failed insert returns before the commit. Every customer
// goes into groupID 1, and phoneBookFigure later expects exactly one group row.
bool fillPhoneBook(Database &db)
{
    Transaction work(db);
    if (!db.execute(QStringLiteral("INSERT INTO groups (GroupName) VALUES ('Πελάτες')")))
        return false;
    // The numbers run from +306970000000 for i = 0 to +306970099999 for the last customer, so no
    // two are alike.
    for (int i = 0; i < kCustomers; ++i) {
        if (!db.execute(QStringLiteral("INSERT INTO customers (CUSTOMERNAME, mobile, groupID, Variable1) "
                                       "VALUES (?, ?, 1, ?)"),
                        {QStringLiteral("Πελάτης %1").arg(i),
                         QStringLiteral("+3069%1").arg(70000000 + i, 8, 10, QLatin1Char('0')),
                         QStringLiteral("Κύριε")}))
            return false;
    }
    return work.commit();
}

// Empties the table first, because sentRows counts the whole of it: rows left by an earlier figure
// would be taken for this one's. The delete and the inserts commit together.
bool queueRows(Database &db, int rows)
{
    Transaction work(db);
    if (!db.execute(QStringLiteral("DELETE FROM MESSAGES")))
        return false;
    // The index is padded to seven digits, so row 42 gets +306970000042 and each row has its own
    // number up to ten million rows.
    for (int i = 0; i < rows; ++i) {
        if (!db.execute(QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, SENTED) "
                                       "VALUES (?, 0, ?, ?, FALSE)"),
                        {QDate::currentDate(), QStringLiteral("Πελάτης %1").arg(i),
                         QStringLiteral("+30697%1").arg(i, 7, 10, QLatin1Char('0'))}))
            return false;
    }
    return work.commit();
}

int sentRows(Database &db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM MESSAGES WHERE SENTED=TRUE")).toInt();
}

// The date is today, the same as the MDATE queueRows gives its rows. Only the single run uses
// these inputs; the four desks get theirs from the driver's command line.
SendRun::Inputs runInputs()
{
    SendRun::Inputs in;
    in.sender = QStringLiteral("Shop");
    in.message = QStringLiteral("Καλημέρα |ΟΝΟΜΑ|, η παραγγελία σας είναι έτοιμη.");
    in.date = QDate::currentDate();
    in.hour = QStringLiteral("09");
    in.minute = QStringLiteral("00");
    return in;
}

bool phoneBookFigure(const ServerLocation &server)
{
    {
        // The inner scope ends this connection before the clock starts, so the fill is not part of
        // the figure.
        Database db(folders::defaultDatabase());
        if (!fillPhoneBook(db)) {
            std::fprintf(stderr, "bench_server: fill failed: %s\n", qPrintable(db.lastError().text()));
            return false;
        }
    }
    bool shown = false;
    // The time covers building the window, reading its caption and destroying it. A caption naming
    // record 1 of all the customers shows that the load is complete.
    const double program = bench::seconds([&] {
        frmcust window;
        shown = window.findChild<QLabel *>(QStringLiteral("Data1"))->text() ==
                frmcust::navigatorCaption(1, kCustomers);
    });
    // A named connection leaves Qt's default one alone. main removes it by this name after this
    // function has returned, when no handle or query uses it any more.
    QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("baseline"));
    plain.setHostName(server.host);
    plain.setPort(server.port);
    plain.setDatabaseName(server.database);
    plain.setUserName(server.user);
    plain.setPassword(server.password);
    if (!plain.open())
        return false;
    int rows = 0;
    // Each field is fetched as a value, so the baseline pays for converting the data and not just
    // for stepping over rows. A statement that fails adds no rows, which the check below catches.
    const double baseline = bench::seconds([&] {
        for (const char *statement : {"select * from customers", "select * from groups order by groupname"}) {
            QSqlQuery query(plain);
            query.setForwardOnly(true);
            query.exec(QString::fromLatin1(statement));
            const int fields = query.record().count();
            while (query.next()) {
                for (int f = 0; f < fields; ++f)
                    query.value(f);
                ++rows;
            }
        }
    });
    // The baseline reads two tables: 100,000 customers plus one group make 100,001 rows.
    if (!shown || rows != kCustomers + 1) {
        std::fprintf(stderr, "bench_server: the phone book did not show its %d customers\n", kCustomers);
        return false;
    }
    bench::timeFigure("server: phone book open 100k", program, baseline, 1.0);
    return true;
}

bool sendRunFigure(sim::GatewaySim &gateway)
{
    constexpr int rows = 500;
    constexpr int latencyMs = 20;
    gateway.setLatencyMs(latencyMs);
    Database db(folders::defaultDatabase());
    if (!queueRows(db, rows))
        return false;
    SendRun run(db);
    // The run works through the event loop, which turns until finished is signalled. If start
    // refuses, the loop is skipped and the count of sent rows below reports the failure.
    const double elapsed = bench::seconds([&] {
        QEventLoop loop;
        QObject::connect(&run, &SendRun::finished, &loop, &QEventLoop::quit);
        if (run.start(runInputs(), AccountSnapshot::current()))
            loop.exec();
    });
    if (sentRows(db) != rows) {
        std::fprintf(stderr, "bench_server: the run left rows unsent\n");
        return false;
    }
    // At 20 ms a row the limit is 1000 / 20 = 50 rows/s, or 10 s for the 500 rows; 0.9 of it is 45
    // rows/s.
    bench::rateFigure("server: send run, 500 rows, latency 20 ms, vs 1/latency", rows / elapsed,
                      1000.0 / latencyMs, "rows/s", 0.9);
    return true;
}

bool fourDesksFigure(sim::GatewaySim &gateway)
{
    constexpr int rows = 10000;
    constexpr int desks = 4;
    constexpr int latencyMs = 50;
    gateway.setLatencyMs(latencyMs);
    // The same gateway has already taken the messages of the single run, so only the difference
    // belongs to the desks.
    const int before = gateway.messageCount();
    {
        Database db(folders::defaultDatabase());
        if (!queueRows(db, rows))
            return false;
    }
    QProcess processes[desks];
    // All desks are started before any is waited for, so they compete for the same rows. The time
    // includes their start-up, and the wait has no limit. Their exit codes are not read: the
    // counts below decide.
    const double elapsed = bench::seconds([&] {
        for (QProcess &desk : processes) {
            desk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            desk.setStandardOutputFile(QProcess::nullDevice());
            desk.start(QStringLiteral(SEND_RUN_DRIVER), {gateway.host(), QStringLiteral("no")});
        }
        for (QProcess &desk : processes)
            desk.waitForFinished(-1);
    });
    Database db(folders::defaultDatabase());
    const int received = gateway.messageCount() - before;
    const int twice = gateway.repeatedMessageCount();
    const int sent = sentRows(db);
    // Printed before the check, so the counts are seen even when the figure fails. With 9,998 rows
    // sent it would report 2 lost.
    std::printf("figure: server: 4 desks, one 10,000-row queue, latency 50 ms: %d rows sent, %d received by the "
                "gateway, %d twice, %d lost\n",
                sent, received, twice, rows - sent);
    if (sent != rows || received != rows || twice != 0) {
        std::fprintf(stderr, "bench_server: the desks posted a row twice or left one unsent\n");
        return false;
    }
    // Four desks at 50 ms give 4 * 1000 / 50 = 80 rows/s, or 125 s for the queue; 0.9 of it is 72
    // rows/s.
    bench::rateFigure("server: 4 desks, 10,000 rows, latency 50 ms, vs 4/latency", rows / elapsed,
                      desks * 1000.0 / latencyMs, "rows/s", 0.9);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    bench::useScratchFolders(dir);
    const QString state = dir.filePath(QStringLiteral("pg"));
    // Set before any child process starts, so the script and the desks inherit it.
    qputenv("ORVANTA_TEST_SERVER", (state + QStringLiteral("/server.env")).toUtf8());
    QApplication app(argc, argv);
    ScriptedDialogs::install();
    if (!runScript(QStringLiteral("start"), state))
        return 1;
    // Stays false when the scratch database is not valid, so that case also ends with exit code 1.
    bool ok = false;
    {
        // This scope destroys the scratch database before the script stops the server it lives on.
        testing::ScratchServerDatabase server;
        if (server.isValid()) {
            // The server is stored as the chosen database before the schema is prepared and before
            // any Database is opened on the default path.
            serverlocation::store(server.location());
            SaveSetting(keys::StartUp, keys::SelItem, QString::number(dbchoice::kServerDatabase));
            SaveSetting(keys::StartUp, keys::Database, server.location().text());
            ok = schema::prepareDefaultDatabase() == 0 && phoneBookFigure(server.location());

            sim::Options options;
            options.log = [](const QString &) {};
            sim::GatewaySim gateway(options);
            // Each step runs only if those before it succeeded. The settings below are made either
            // way, but without a started gateway no send figure runs.
            ok = ok && gateway.start();
            // The gateway's account and the program's own state both get a balance far beyond what
            // the 10,500 messages need, so credit does not end a run early.
            gateway.setBalance(QStringLiteral("demo"), 1e9);
            state::GatewayHost = gateway.host();
            state::Balance = 1e9;
            state::PriceCosmote = 0.03f;
            state::TimGr = QStringLiteral("NAI");
            state::NotifyAsked = true;
            SaveSetting(keys::StartUp, keys::Username, QStringLiteral("demo"));
            SaveSetting(keys::StartUp, keys::Password, QStringLiteral("demo"));
            ok = ok && sendRunFigure(gateway) && fourDesksFigure(gateway);
            // The client's idle connections are closed while the gateway at their other end is
            // still running.
            net::closeIdleConnections();
            gateway.stop();
            QSqlDatabase::removeDatabase(QStringLiteral("baseline"));
        }
    }
    // Reached after every successful start, whether or not the figures were met; its own result
    // does not change the exit code.
    runScript(QStringLiteral("stop"), state);
    bench::memoryFigure("bench_server");
    return ok ? 0 : 1;
}
