// The send run of the send window (the real SendRun: read the row, personalise, post through the
// engine, store the reply) against a bare loop of the same POST bodies through the same HTTP
// client, on the sandbox gateway with no latency and with 20 ms of latency. Target ratio >= 0.9.
#include "app/gateway/programstate.h"
#include "app/gateway/send_protocol.h"
#include "app/gateway/web_fetch.h"
#include "app/sending/message_text.h"
#include "app/sending/notification.h"
#include "app/sending/send_run.h"
#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "app/storage/settings.h"
#include "bench_figures.h"
#include "common/folders.h"
#include "common/net/http.h"
#include "common/ui/scripteddialogs.h"
#include "gateway-sim/gateway_sim.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QWidget>

using namespace orv;

namespace {

const QString kTemplate = QStringLiteral("Καλημέρα |ΟΝΟΜΑ|, η παραγγελία σας είναι έτοιμη.");

QString nameOf(int i)
{
    return QStringLiteral("Πελάτης %1").arg(i);
}

QString phoneOf(int i)
{
    return QStringLiteral("+30697%1").arg(i, 7, 10, QLatin1Char('0'));
}

SendRun::Inputs runInputs()
{
    SendRun::Inputs in;
    in.sender = QStringLiteral("Shop");
    in.message = kTemplate;
    in.date = QDate::currentDate();
    in.hour = QStringLiteral("09");
    in.minute = QStringLiteral("00");
    return in;
}

bool requeue(Database &db, int rows)
{
    Transaction work(db);
    if (!db.execute(QStringLiteral("DELETE FROM MESSAGES")))
        return false;
    for (int i = 0; i < rows; ++i) {
        if (!db.execute(QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, SENTED) "
                                       "VALUES (?, 0, ?, ?, FALSE)"),
                        {QDate::currentDate(), nameOf(i), phoneOf(i)}))
            return false;
    }
    return work.commit();
}

// Seconds the send run takes for `rows` queued rows; -1 when a row was left unsent.
double runSeconds(Database &db, int rows)
{
    if (!requeue(db, rows))
        return -1;
    SendRun run(db);
    const double elapsed = bench::seconds([&] { run.run(runInputs()); });
    if (db.scalar(QStringLiteral("SELECT count(*) FROM MESSAGES WHERE SENTED=TRUE")).toInt() != rows)
        return -1;
    return elapsed;
}

// The bodies the run posts, one per row.
QStringList bodiesOf(int rows)
{
    QStringList bodies;
    for (int i = 0; i < rows; ++i) {
        SendWindowRequest request;
        request.username = QStringLiteral("demo");
        request.password = QStringLiteral("demo");
        request.from = messagetext::escapeSender(QStringLiteral("Shop"));
        request.phone = phoneOf(i);
        request.message = messagetext::escapeMessage(messagetext::personalise(kTemplate, nameOf(i), {}, {}, {}));
        request.validityHours = 12;
        QString body;
        for (const auto &[name, value] : sendWindowPairs(request)) {
            if (name.trimmed().isEmpty() || value.trimmed().isEmpty())
                continue;
            body += (body.isEmpty() ? QString() : QStringLiteral("&")) + name + QLatin1Char('=') + value;
        }
        bodies.append(body);
    }
    return bodies;
}

// Seconds for the same bodies, client and handles opened per message as the engine does.
double bareSeconds(const QStringList &bodies)
{
    const double elapsed = bench::seconds([&] {
        for (const QString &body : bodies) {
            net::HttpClient client(programAgentName());
            auto connection = net::HttpConnection::open(client, state::GatewayHost);
            auto request = net::HttpRequest::open(*connection, "POST", QStringLiteral("/sms/halberd.asp"));
            char buffer[net::kReadPieceBytes];
            if (!request->send(QStringLiteral("application/x-www-form-urlencoded"), body))
                std::fprintf(stderr, "bench_send_run: bare send failed\n");
            while (request->read(buffer, sizeof buffer) > 0) {
            }
        }
    });
    return elapsed;
}

// The two loops take turns in rounds, so a change in the machine's load falls on both alike.
bool measure(Database &db, const char *what, int rows, int rounds)
{
    const QStringList bodies = bodiesOf(rows);
    bareSeconds(bodies.mid(0, 100)); // warm-up: connections and caches
    runSeconds(db, 100);
    double baseline = 0;
    double program = 0;
    for (int round = 0; round < rounds; ++round) {
        baseline += bareSeconds(bodies);
        const double run = runSeconds(db, rows);
        if (run < 0) {
            std::fprintf(stderr, "bench_send_run: rows left unsent\n");
            return false;
        }
        program += run;
    }
    const int sent = rows * rounds;
    // The run's own work per row: reading the row, personalising, storing the reply, serving events.
    const QByteArray added =
        QStringLiteral("the run adds %1 ms per row").arg((program - baseline) * 1000 / sent, 0, 'f', 3).toUtf8();
    bench::rateFigure(what, sent / program, sent / baseline, "rows/s", 0.9, added.constData());
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    bench::useScratchFolders(dir);
    QApplication app(argc, argv);
    ScriptedDialogs::install();
    if (schema::prepareDefaultDatabase() != 0)
        return 1;

    sim::Options options;
    options.log = [](const QString &) {};
    sim::GatewaySim gateway(options);
    if (!gateway.start()) {
        std::fprintf(stderr, "bench_send_run: %s\n", qPrintable(gateway.errorString()));
        return 1;
    }
    gateway.setBalance(QStringLiteral("demo"), 1e9);
    state::GatewayHost = gateway.host();
    state::Balance = 1e9;
    state::PriceCosmote = 0.03f;
    state::TimGr = QStringLiteral("NAI");
    state::NotifyAsked = true;
    SaveSetting(keys::StartUp, keys::Username, QStringLiteral("demo"));
    SaveSetting(keys::StartUp, keys::Password, QStringLiteral("demo"));

    Database db(folders::defaultDatabase());
    bool ok = measure(db, "send run, 4 x 500 rows", 500, 4);
    gateway.setLatencyMs(20);
    ok = measure(db, "send run, 3 x 50 rows, latency 20 ms", 50, 3) && ok;

    net::closeIdleConnections();
    gateway.stop();
    bench::memoryFigure("bench_send_run");
    return ok ? 0 : 1;
}
