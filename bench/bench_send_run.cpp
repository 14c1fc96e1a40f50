// The send run of the send window (the real SendRun: read the row, personalise, mark it in flight,
// post it from its worker thread, store the reply) on the sandbox gateway, against
//  - a bare sequential keep-alive loop of the same POSTs over one plain socket at zero latency (the
//    physical limit of one connection here; target 0.8),
//  - four such sockets side by side against the run with 4 requests in flight (target 0.85),
//  - the line limit 1/latency at 20 ms (target 0.96; the plain socket's own share of it is printed
//    beside) and 50 ms (target 0.95), and 4/latency with 4 requests in flight at 50 ms (target 0.9),
// each over at least 1,000 rows. The run syncs each commit (a row's mark with the reply before it)
// before the post: a figure at 0, 20 and 50 ms sets it against the same run whose syncs never
// reach the disk (a SQLite VFS that leaves them out), the cost of surviving a power cut.
// Two more lines compare the HTTP clients the program could use
// (its own, cpp-httplib; Qt Network) with the plain socket, the measurement the client was chosen by.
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
#include "common/net/codepage.h"
#include "common/net/http.h"
#include "common/ui/scripteddialogs.h"
#include "gateway-sim/gateway_sim.h"
#include "power_cut_vfs.h"

#include <QApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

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
    const double elapsed = bench::seconds([&] {
        QEventLoop loop;
        QObject::connect(&run, &SendRun::finished, &loop, &QEventLoop::quit);
        if (run.start(runInputs(), AccountSnapshot::current()))
            loop.exec();
    });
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

// Seconds for the same POSTs written by hand, one after the other, over one kept-alive socket;
// -1 when the exchange breaks.
double plainSocketSeconds(int port, const QStringList &bodies)
{
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(sock);
        return -1;
    }
    QList<QByteArray> requests;
    for (const QString &body : bodies) {
        const QByteArray bytes = codepage::toWindows1253(body);
        requests.append("POST /sms/halberd.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                        "application/x-www-form-urlencoded\r\nContent-Length: " +
                        QByteArray::number(bytes.size()) + "\r\n\r\n" + bytes);
    }
    bool broken = false;
    const double elapsed = bench::seconds([&] {
        QByteArray pending;
        char buffer[16384];
        for (const QByteArray &request : std::as_const(requests)) {
            if (::write(sock, request.constData(), size_t(request.size())) != request.size()) {
                broken = true;
                return;
            }
            // Read the reply's head, then as many body bytes as its Content-Length gives.
            qsizetype end = -1;
            qsizetype length = -1;
            for (;;) {
                if (end < 0 && (end = pending.indexOf("\r\n\r\n")) >= 0) {
                    const qsizetype at = pending.toLower().indexOf("content-length:");
                    length = at >= 0 && at < end ? pending.mid(at + 15, end - at - 15).split('\r').first().trimmed().toLongLong()
                                                  : 0;
                }
                if (end >= 0 && pending.size() >= end + 4 + length)
                    break;
                const ssize_t n = ::read(sock, buffer, sizeof buffer);
                if (n <= 0) {
                    broken = true;
                    return;
                }
                pending.append(buffer, n);
            }
            pending.remove(0, end + 4 + length);
        }
    });
    ::close(sock);
    return broken ? -1 : elapsed;
}

// Seconds for the same POSTs split over `connections` plain sockets posting side by side, each
// its share in order; -1 when an exchange breaks.
double plainSocketsSeconds(int port, const QStringList &bodies, int connections)
{
    QList<QStringList> shares(connections);
    for (int i = 0; i < bodies.size(); ++i)
        shares[i % connections].append(bodies.at(i));
    std::vector<double> results(size_t(connections), 0);
    const double elapsed = bench::seconds([&] {
        std::vector<std::thread> posters;
        for (int c = 0; c < connections; ++c)
            posters.emplace_back([&, c] { results[size_t(c)] = plainSocketSeconds(port, shares.at(c)); });
        for (std::thread &poster : posters)
            poster.join();
    });
    const bool broken = std::any_of(results.begin(), results.end(), [](double seconds) { return seconds < 0; });
    return broken ? -1 : elapsed;
}

// Seconds for the same POSTs through the program's gateway client on one connection, from a
// worker thread as the send run posts.
double programClientSeconds(const QStringList &bodies)
{
    double elapsed = 0;
    std::thread worker([&] {
        net::HttpClient client(programAgentName());
        auto connection = net::HttpConnection::open(client, state::GatewayHost);
        elapsed = bench::seconds([&] {
            for (const QString &body : bodies) {
                auto request = net::HttpRequest::open(*connection, "POST", QStringLiteral("/sms/halberd.asp"));
                if (!request->send(QStringLiteral("application/x-www-form-urlencoded"), body))
                    std::fprintf(stderr, "bench_send_run: send failed\n");
            }
        });
    });
    worker.join();
    return elapsed;
}

// Seconds for the same POSTs through Qt Network (one manager, a local event loop per request).
double qtNetworkSeconds(const QStringList &bodies)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("http://") + state::GatewayHost + QStringLiteral("/sms/halberd.asp")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    const double elapsed = bench::seconds([&] {
        for (const QString &body : bodies) {
            QNetworkReply *reply = manager.post(request, codepage::toWindows1253(body));
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            reply->readAll();
            reply->deleteLater();
        }
    });
    manager.clearConnectionCache();
    return elapsed;
}

// Zero latency: the run with `parallel` requests in flight against as many plain sockets, taking
// turns in rounds so that a change in the machine's load falls on both alike.
bool measureZeroLatency(Database &db, int port, int rows, int rounds, int parallel = 1)
{
    const QStringList bodies = bodiesOf(rows);
    plainSocketSeconds(port, bodies.mid(0, 100)); // warm-up: connections and caches
    SaveSetting(keys::StartUp, keys::ParallelRequests, QString::number(parallel));
    runSeconds(db, 100);
    double baseline = 0;
    double program = 0;
    for (int round = 0; round < rounds; ++round) {
        const double bare = parallel == 1 ? plainSocketSeconds(port, bodies) : plainSocketsSeconds(port, bodies, parallel);
        const double run = runSeconds(db, rows);
        if (bare < 0 || run < 0) {
            std::fprintf(stderr, "bench_send_run: %s\n", bare < 0 ? "plain socket loop broke" : "rows left unsent");
            return false;
        }
        baseline += bare;
        program += run;
    }
    SaveSetting(keys::StartUp, keys::ParallelRequests, QString());
    const int sent = rows * rounds;
    if (parallel > 1) {
        const QByteArray title = QStringLiteral("send run, %1 x %2 rows, no latency, %3 in flight, vs %3 plain sockets")
                                     .arg(rounds)
                                     .arg(rows)
                                     .arg(parallel)
                                     .toUtf8();
        bench::rateFigure(title.constData(), sent / program, sent / baseline, "rows/s", 0.85);
        return true;
    }
    const QByteArray title = QStringLiteral("send run, %1 x %2 rows, no latency, vs one plain socket")
                                 .arg(rounds)
                                 .arg(rows)
                                 .toUtf8();
    bench::rateFigure(title.constData(), sent / program, sent / baseline, "rows/s", 0.8);

    // The clients the worker could post with, on the same POSTs.
    const double socket = plainSocketSeconds(port, bodies);
    const double ours = programClientSeconds(bodies);
    const double qt = qtNetworkSeconds(bodies);
    const QByteArray oursTitle = QStringLiteral("gateway client (cpp-httplib), %1 POSTs vs one plain socket")
                                     .arg(rows)
                                     .toUtf8();
    bench::rateFigure(oursTitle.constData(), rows / ours, rows / socket, "POSTs/s");
    const QByteArray qtTitle =
        QStringLiteral("Qt Network, %1 POSTs vs one plain socket").arg(rows).toUtf8();
    bench::rateFigure(qtTitle.constData(), rows / qt, rows / socket, "POSTs/s");
    return true;
}

// With latency: the run against the line limit, `parallel` requests in flight.
bool measureLineLimit(Database &db, sim::GatewaySim &gateway, int latencyMs, int parallel, int rows, double target)
{
    gateway.setLatencyMs(latencyMs);
    SaveSetting(keys::StartUp, keys::ParallelRequests, QString::number(parallel));
    const double run = runSeconds(db, rows);
    SaveSetting(keys::StartUp, keys::ParallelRequests, QString());
    if (run < 0) {
        std::fprintf(stderr, "bench_send_run: rows left unsent\n");
        return false;
    }
    const QByteArray title = QStringLiteral("send run, %1 rows, latency %2 ms, %3 in flight, vs %3/latency")
                                 .arg(rows)
                                 .arg(latencyMs)
                                 .arg(parallel)
                                 .toUtf8();
    bench::rateFigure(title.constData(), rows / run, parallel * 1000.0 / latencyMs, "rows/s", target);
    if (parallel == 1 && latencyMs == 20) {
        // What the sandbox itself allows on this machine: the plain socket on the same line.
        const double bare = plainSocketSeconds(gateway.port(), bodiesOf(rows));
        const QByteArray reference = QStringLiteral("plain socket, %1 POSTs, latency %2 ms, vs 1/latency")
                                         .arg(rows)
                                         .arg(latencyMs)
                                         .toUtf8();
        if (bare > 0)
            bench::rateFigure(reference.constData(), rows / bare, 1000.0 / latencyMs, "POSTs/s");
    }
    return true;
}

// The run with its syncs against the same run without them, taking turns.
bool measureSyncCost(Database &db, sim::GatewaySim &gateway, int latencyMs, int rows, int rounds)
{
    gateway.setLatencyMs(latencyMs);
    double synced = 0;
    double unsynced = 0;
    for (int round = 0; round < rounds; ++round) {
        const double with = runSeconds(db, rows);
        powercut::install(powercut::Mode::SkipSyncsOnly); // the worker's connection opens through it
        const double without = runSeconds(db, rows);
        powercut::uninstall();
        if (with < 0 || without < 0) {
            std::fprintf(stderr, "bench_send_run: rows left unsent\n");
            return false;
        }
        synced += with;
        unsynced += without;
    }
    const int sent = rows * rounds;
    const QByteArray title =
        QStringLiteral("send run, %1 x %2 rows, latency %3 ms, synced commits vs the same run without syncs")
            .arg(rounds)
            .arg(rows)
            .arg(latencyMs)
            .toUtf8();
    bench::rateFigure(title.constData(), sent / synced, sent / unsynced, "rows/s");
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    bench::useScratchFolders(dir);
    QApplication app(argc, argv);
    ScriptedDialogs::install();
    if (schema::prepareDefaultDatabase().exitCode != 0)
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
    bool ok = measureZeroLatency(db, gateway.port(), 2000, 2);
    ok = measureZeroLatency(db, gateway.port(), 2000, 2, 4) && ok;
    ok = measureLineLimit(db, gateway, 20, 1, 1000, 0.96) && ok;
    ok = measureLineLimit(db, gateway, 50, 1, 1000, 0.95) && ok;
    ok = measureLineLimit(db, gateway, 50, 4, 1000, 0.9) && ok;
    ok = measureSyncCost(db, gateway, 0, 1000, 2) && ok;
    ok = measureSyncCost(db, gateway, 20, 500, 1) && ok;
    ok = measureSyncCost(db, gateway, 50, 500, 1) && ok;

    net::closeIdleConnections();
    gateway.stop();
    bench::memoryFigure("bench_send_run");
    return ok ? 0 : 1;
}
