// Cold start of the program to its main window shown (offscreen), against a bare Qt application
// showing an empty window; each the median of five starts as separate processes, with the peak
// memory of each. The program starts on a data folder made by a first start (sms.mdb upgraded),
// signed in before, so it goes straight to the main window; its version check and news page go to
// the sandbox gateway on loopback.
#include "bench_figures.h"
#include "gateway-sim/gateway_sim.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

struct Start
{
    double seconds = -1;
    double peakMb = 0;
};

Start startOnce(const QString &probe, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(probe, arguments);
    Start start;
    while (process.waitForReadyRead(60000)) {
        if (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line.startsWith("shown ")) {
                start.seconds = double(timer.nsecsElapsed()) / 1e9;
                start.peakMb = line.mid(6).toDouble();
            }
            break;
        }
    }
    if (!process.waitForFinished(30000))
        process.kill();
    return start;
}

// Median time and the peak memory of that start.
Start median(const QString &probe, const QStringList &arguments, const QProcessEnvironment &environment, int times)
{
    std::vector<Start> starts;
    for (int i = 0; i < times; ++i) {
        const Start start = startOnce(probe, arguments, environment);
        if (start.seconds < 0)
            return start;
        starts.push_back(start);
    }
    std::sort(starts.begin(), starts.end(), [](const Start &a, const Start &b) { return a.seconds < b.seconds; });
    return starts[starts.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    orv::sim::Options options;
    options.log = [](const QString &) {};
    orv::sim::GatewaySim gateway(options);
    if (!gateway.start()) {
        std::fprintf(stderr, "bench_startup: %s\n", qPrintable(gateway.errorString()));
        return 1;
    }
    const QByteArray host = gateway.host().toUtf8();
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/startup_probe");
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ORVANTA_HOME"), dir.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("share")));
    // The program wants the Greek number format, as on the shop's own machine.
    environment.insert(QStringLiteral("LANG"), QStringLiteral("el_GR.UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("el_GR.UTF-8"));
    QDir().mkpath(dir.filePath(QStringLiteral("data")));
    QDir().mkpath(dir.filePath(QStringLiteral("config/orvanta")));
    // Signed in before: the start goes straight to the main window.
    QFile settings(dir.filePath(QStringLiteral("config/orvanta/orvanta.conf")));
    const QByteArray stored = "[StartUp]\nFirstTime=OK\nHalberdServer=" + host + "\nWebHost=" + host +
                              "\nWebSendingSite=http://" + host + "/\n";
    if (!settings.open(QIODevice::WriteOnly) || settings.write(stored) != stored.size())
        return 1;
    settings.close();

    // The first start makes and upgrades the database; it is not counted.
    if (startOnce(probe, {}, environment).seconds < 0 || startOnce(probe, {"--empty"}, environment).seconds < 0) {
        std::fprintf(stderr, "bench_startup: a start did not show its window\n");
        return 1;
    }
    const Start baseline = median(probe, {"--empty"}, environment, 5);
    const Start program = median(probe, {}, environment, 5);
    if (program.seconds < 0 || baseline.seconds < 0)
        return 1;
    orv::bench::timeFigure("cold start to the main window shown", program.seconds, baseline.seconds);
    std::printf("figure: peak memory at the window shown: program %.0f MB, baseline %.0f MB, ratio %.2f\n",
                program.peakMb, baseline.peakMb, baseline.peakMb > 0 ? program.peakMb / baseline.peakMb : 0.0);
    orv::bench::memoryFigure("bench_startup");
    gateway.stop();
    return 0;
}
