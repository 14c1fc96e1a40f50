// Cold start of the program (offscreen) to its main window shown and to the news page loaded in
// its browser, against a bare Qt window holding a QWebEngineView that opens the same page; each
// the median of five starts as separate processes, with the peak memory of the whole process tree
// (the browser's helper processes included). The program starts on a data folder made by a first
// start (sms.mdb upgraded), signed in before, so it goes straight to the main window; its version
// check and news page go to the sandbox gateway on loopback.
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
    double shown = -1;  // seconds to the window shown
    double loaded = -1; // seconds to the page loaded
    double treeMb = 0;
    int processes = 0;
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
    while (start.loaded < 0 && (process.canReadLine() || process.waitForReadyRead(90000))) {
        while (process.canReadLine()) {
            const QList<QByteArray> words = process.readLine().trimmed().split(' ');
            const double now = double(timer.nsecsElapsed()) / 1e9;
            if (words[0] == "shown") {
                start.shown = now;
            } else if (words[0] == "loaded" && words.size() == 3) {
                start.loaded = now;
                start.treeMb = words[1].toDouble();
                start.processes = words[2].toInt();
            }
        }
    }
    if (!process.waitForFinished(30000))
        process.kill();
    if (start.shown < 0)
        start.loaded = -1;
    return start;
}

// The start with the median time to the page loaded.
Start median(const QString &probe, const QStringList &arguments, const QProcessEnvironment &environment, int times)
{
    std::vector<Start> starts;
    for (int i = 0; i < times; ++i) {
        const Start start = startOnce(probe, arguments, environment);
        if (start.loaded < 0)
            return start;
        starts.push_back(start);
    }
    std::sort(starts.begin(), starts.end(), [](const Start &a, const Start &b) { return a.loaded < b.loaded; });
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
    const QStringList bare{QStringLiteral("--browser"), QStringLiteral("http://%1/sms/rss.asp").arg(gateway.host())};
    if (startOnce(probe, {}, environment).loaded < 0 || startOnce(probe, bare, environment).loaded < 0) {
        std::fprintf(stderr, "bench_startup: a start did not show its window and page\n");
        return 1;
    }
    const Start baseline = median(probe, bare, environment, 5);
    const Start program = median(probe, {}, environment, 5);
    if (program.loaded < 0 || baseline.loaded < 0)
        return 1;
    orv::bench::timeFigure("cold start to the main window shown", program.shown, baseline.shown);
    orv::bench::timeFigure("cold start to the news page loaded", program.loaded, baseline.loaded);
    std::printf("figure: peak memory of the process tree at the page loaded: program %.0f MB in %d processes, "
                "baseline %.0f MB in %d processes, ratio %.2f\n",
                program.treeMb, program.processes, baseline.treeMb, baseline.processes,
                baseline.treeMb > 0 ? program.treeMb / baseline.treeMb : 0.0);
    orv::bench::memoryFigure("bench_startup");
    gateway.stop();
    return 0;
}
