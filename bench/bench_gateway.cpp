// Sends through the form-request engine to the sandbox gateway against a bare loop of the same POSTs
// through the same HTTP client: the engine's own cost per message (target ratio >= 0.9), at zero
// latency and with 20 ms of gateway latency.
#include "app/gateway/form_request.h"
#include "app/gateway/programstate.h"
#include "app/gateway/send_protocol.h"
#include "app/gateway/web_fetch.h"
#include "bench_figures.h"
#include "common/net/http.h"
#include "gateway-sim/gateway_sim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QStringList>

#include <cstdio>

using namespace orv;

namespace {

SendPairs samplePairs()
{
    SendWindowRequest request;
    request.username = QStringLiteral("demo");
    request.password = QStringLiteral("demo");
    request.from = QStringLiteral("Shop");
    request.phone = QStringLiteral("+306971234567");
    request.message = QStringLiteral("Καλημέρα σας, η παραγγελία σας είναι έτοιμη.");
    return sendWindowPairs(request);
}

// Sends per second through the engine, loaded and unloaded per message as the send run does.
double engineRate(int sends)
{
    const SendPairs pairs = samplePairs();
    state::SendOrigin = SendOrigin::SendWindowRun;
    state::TimGr = QStringLiteral("NAI");
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < sends; ++i) {
        fillEngine(frmRequest(), pairs);
        frmRequest().clickConnect();
        if (!frmRequest().rowUpdate() || !frmRequest().rowUpdate()->sented) {
            std::fprintf(stderr, "bench_gateway: send %d failed\n", i);
            return 0;
        }
        unloadFrmRequest();
    }
    return sends * 1000.0 / double(std::max<qint64>(clock.elapsed(), 1));
}

// Sends per second of the same POST body through the same client, handles opened per message.
double bareRate(int sends)
{
    QString body;
    for (const auto &[name, value] : samplePairs()) {
        if (name.trimmed().isEmpty() || value.trimmed().isEmpty())
            continue;
        body += (body.isEmpty() ? QString() : QStringLiteral("&")) + name + QLatin1Char('=') + value;
    }
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < sends; ++i) {
        net::HttpClient client(programAgentName());
        auto connection = net::HttpConnection::open(client, state::GatewayHost);
        auto request = net::HttpRequest::open(*connection, "POST", QStringLiteral("/sms/halberd.asp"));
        if (!request->send(QStringLiteral("application/x-www-form-urlencoded"), body)) {
            std::fprintf(stderr, "bench_gateway: bare send %d failed\n", i);
            return 0;
        }
    }
    return sends * 1000.0 / double(std::max<qint64>(clock.elapsed(), 1));
}

void measure(const char *label, int sends)
{
    bareRate(std::min(sends, 200)); // warm-up: connection and caches
    engineRate(std::min(sends, 200));
    const double baseline = bareRate(sends);
    const double program = engineRate(sends);
    const QByteArray what = QStringLiteral("%1, %2 sends").arg(QLatin1String(label)).arg(sends).toUtf8();
    bench::rateFigure(what.constData(), program, baseline, "sends/s", 0.9);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const auto option = [&](const char *name, int fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
    };
    const int sends = option("--sends", 10000);
    const int latencySends = option("--latency-sends", 500);

    sim::Options options;
    options.log = [](const QString &) {};
    sim::GatewaySim gateway(options);
    if (!gateway.start()) {
        std::fprintf(stderr, "bench_gateway: %s\n", qPrintable(gateway.errorString()));
        return 1;
    }
    gateway.setBalance(QStringLiteral("demo"), 1e9);
    state::GatewayHost = gateway.host();

    measure("engine sends vs bare POSTs", sends);
    gateway.setLatencyMs(20);
    measure("engine sends vs bare POSTs, latency 20 ms", latencySends);

    net::closeIdleConnections();
    gateway.stop();
    bench::memoryFigure("bench_gateway");
    return 0;
}
