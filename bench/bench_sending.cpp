// The send window on a queue of 100,000 rows: opening it until the grid is painted and the duplicate
// removal, each against the sqlite3 shell doing the same reading or the same four statements on the
// same file; and the send run's own cost per row against a bare loop of the same POSTs to the sandbox
// gateway.
#include "app/gateway/form_request.h"
#include "app/gateway/programstate.h"
#include "app/gateway/send_protocol.h"
#include "app/gateway/web_fetch.h"
#include "app/sending/notification.h"
#include "app/sending/send_queue.h"
#include "app/sending/send_run.h"
#include "app/sending/send_window.h"
#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "app/storage/settings.h"
#include "common/folders.h"
#include "common/net/http.h"
#include "common/ui/scripteddialogs.h"
#include "gateway-sim/gateway_sim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

using namespace orv;

namespace {

void fillQueue(Database &db, int rows, int distinctNumbers)
{
    db.execute(QStringLiteral("delete * from messages"));
    Transaction work(db);
    const QDate day(2026, 3, 1);
    for (int i = 0; i < rows; ++i) {
        db.execute(QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, SENTED, Variable1) "
                                  "VALUES (?, 0, ?, ?, FALSE, ?)"),
                   {day.addDays(i % 30), QStringLiteral("Πελάτης %1").arg(i),
                    QStringLiteral("+30697%1").arg(i % distinctNumbers, 7, 10, QLatin1Char('0')), QStringLiteral("x")});
    }
    work.commit();
}

// Seconds the sqlite3 shell takes for `sql` on `path`, its output thrown away.
double shellSeconds(const QString &path, const QString &sql)
{
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    shell.start(QStringLiteral("sqlite3"), {path, sql});
    shell.waitForFinished(-1);
    if (shell.exitCode() != 0)
        std::fprintf(stderr, "bench_sending: sqlite3 failed: %s\n", shell.readAllStandardError().constData());
    return clock.nsecsElapsed() / 1e9;
}

void print(const char *label, double program, double baseline, const char *unit)
{
    std::printf("figure: %s: program %.3f %s, baseline %.3f %s, ratio %.2f\n", label, program, unit, baseline, unit,
                baseline > 0 ? program / baseline : 0.0);
    std::fflush(stdout);
}

void measureWindowOpen(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    auto *window = new Form2;
    window->show();
    window->MSFlexGrid1->viewport()->repaint();
    QApplication::processEvents();
    const double program = clock.nsecsElapsed() / 1e9;
    delete window;
    const double baseline =
        shellSeconds(path, QStringLiteral("SELECT * FROM MESSAGES where sented=0 ORDER BY MDATE, MESSAGEID;"));
    print("send window open, 100000 queued rows", program, baseline, "s");
}

void measureDuplicateRemoval(Database &db, const QString &path, int rows)
{
    fillQueue(db, rows, rows / 2);
    QElapsedTimer clock;
    clock.start();
    const sendqueue::Outcome removed = sendqueue::removeDuplicates(db);
    const double program = clock.nsecsElapsed() / 1e9;
    if (!removed)
        std::fprintf(stderr, "bench_sending: %s\n", qPrintable(removed.error->text()));

    fillQueue(db, rows, rows / 2);
    const QString fields = QStringLiteral("MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, MESSAGE, SENTED, Msgid, Status, "
                                          "Variable1, Variable2, Variable3, SMSFrom");
    const double baseline = shellSeconds(
        path, QStringLiteral("BEGIN; DELETE FROM tmpMESSAGES; INSERT OR IGNORE INTO tmpMESSAGES (%1) SELECT %1 FROM "
                             "MESSAGES WHERE SENTED=0 GROUP BY %1 ORDER BY %1; DELETE FROM MESSAGES WHERE SENTED=0; "
                             "INSERT INTO MESSAGES (%1) SELECT %1 FROM tmpMESSAGES ORDER BY MESSAGEID; COMMIT;")
                  .arg(fields));
    print("duplicate removal, 100000 queued rows", program, baseline, "s");
}

// Milliseconds per message of the same POSTs in a bare loop, handles opened per message.
double bareLoopMs(int sends)
{
    SendWindowRequest request;
    request.username = QStringLiteral("demo");
    request.password = QStringLiteral("demo");
    request.from = QStringLiteral("Shop");
    request.phone = QStringLiteral("+306970000001");
    request.message = QStringLiteral("Γεια%20σου%20Πελάτης%201");
    QString body;
    for (const auto &[name, value] : sendWindowPairs(request)) {
        if (!name.trimmed().isEmpty() && !value.trimmed().isEmpty())
            body += (body.isEmpty() ? QString() : QStringLiteral("&")) + name + QLatin1Char('=') + value;
    }
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < sends; ++i) {
        net::HttpClient client(programAgentName());
        auto connection = net::HttpConnection::open(client, state::GatewayHost);
        auto post = net::HttpRequest::open(*connection, "POST", QStringLiteral("/sms/halberd.asp"));
        post->send(QStringLiteral("application/x-www-form-urlencoded"), body);
    }
    return clock.nsecsElapsed() / 1e6 / sends;
}

double runMs(Database &db, int rows)
{
    fillQueue(db, rows, rows);
    SendRun run(db);
    SendRun::Inputs inputs;
    inputs.sender = QStringLiteral("Shop");
    inputs.message = QStringLiteral("Γεια σου |ΟΝΟΜΑ|");
    inputs.date = QDate::currentDate();
    inputs.hour = QStringLiteral("10");
    inputs.minute = QStringLiteral("00");
    state::Balance = 1e9f;
    QElapsedTimer clock;
    clock.start();
    run.run(inputs);
    const double ms = clock.nsecsElapsed() / 1e6 / rows;
    if (sendqueue::count(db) != 0)
        std::fprintf(stderr, "bench_sending: %d rows left unsent\n", sendqueue::count(db));
    return ms;
}

void measureLoop(Database &db, int rows)
{
    bareLoopMs(200); // warm-up: connection and caches
    runMs(db, 200);
    const double baseline = bareLoopMs(rows);
    const double program = runMs(db, rows);
    std::printf("figure: send run, %d rows: program %.3f ms/row, baseline %.3f ms/row (bare POST loop), "
                "ratio %.2f, the loop adds %.3f ms/row\n",
                rows, program, baseline, baseline > 0 ? program / baseline : 0.0, program - baseline);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("ORVANTA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    QApplication app(argc, argv);
    ScriptedDialogs::install();
    schema::ensureDefaultDatabase();
    schema::runStartUpUpgrade();
    const QString path = folders::defaultDatabase();
    Database db(path);
    constexpr int QueueRows = 100000;

    fillQueue(db, QueueRows, QueueRows);
    measureWindowOpen(path);
    measureDuplicateRemoval(db, path, QueueRows);

    sim::Options options;
    options.log = [](const QString &) {};
    sim::GatewaySim gateway(options);
    if (!gateway.start()) {
        std::fprintf(stderr, "bench_sending: %s\n", qPrintable(gateway.errorString()));
        return 1;
    }
    gateway.setBalance(QStringLiteral("demo"), 1e9);
    state::GatewayHost = gateway.host();
    state::TimGr = QStringLiteral("NAI");
    SaveSetting(keys::StartUp, keys::Username, QStringLiteral("demo"));
    SaveSetting(keys::StartUp, keys::Password, QStringLiteral("demo"));
    state::NotifyAsked = true; // no end-of-run notification window
    measureLoop(db, 3000);

    net::sharedManager().clearConnectionCache();
    gateway.stop();
    return 0;
}
