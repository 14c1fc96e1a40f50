// orvanta-gateway: the sandbox gateway as a program, for trying Orvanta without an account at the
// vendor and for benchmarks and fault tests.
#include "gateway-sim/gateway_sim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>

using orv::sim::GatewaySim;
using orv::sim::Options;

// Runs in a fixed order: read and check the options, block the stop signals, start the gateway,
// write the key and port files, then sleep until SIGINT or SIGTERM. Returns 0 after a requested
// stop, 1 when the gateway cannot start and 2 for an option value that is out of range or
// unreadable.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-gateway"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sandbox SMS gateway for Orvanta: answers every script the program calls, on 127.0.0.1.\n"
                       "Seeds the account demo / demo with a balance of 50 EUR. Logs one line per request."));
    parser.addHelpOption();
    parser.addVersionOption();
    // This default replaces the 0 in Options, so a run without --port listens on 8080 and a free
    // port has to be asked for with --port 0.
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                  QStringLiteral("N"), QStringLiteral("8080"));
    const QCommandLineOption state(QStringLiteral("state"),
                                   QStringLiteral("SQLite file of the state (default: in memory)."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption latency(QStringLiteral("latency-ms"), QStringLiteral("Delay before every answer."),
                                     QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption failRate(QStringLiteral("fail-rate"),
                                      QStringLiteral("Share (0 to 1) of script requests answered with HTTP 500."),
                                      QStringLiteral("RATE"), QStringLiteral("0"));
    const QCommandLineOption hang(QStringLiteral("hang"), QStringLiteral("Accept every request and never answer."));
    // The help text takes its list from replyFormNames(). The default "id" must stay a name that
    // replyFormFromName() accepts, or every run without this option would end with status 2.
    const QCommandLineOption replyForm(
        QStringLiteral("reply-form"),
        QStringLiteral("Reply of a successful send: %1.").arg(orv::sim::replyFormNames().join(QStringLiteral(", "))),
        QStringLiteral("FORM"), QStringLiteral("id"));
    const QCommandLineOption version(
        QStringLiteral("publish-version"),
        QStringLiteral("Published program version number (default: the program's own, %1).")
            .arg(GatewaySim::programVersionNumber()),
        QStringLiteral("X"));
    const QCommandLineOption badSignature(QStringLiteral("bad-signature"),
                                          QStringLiteral("Publish an installer signature that does not match."));
    const QCommandLineOption installer(
        QStringLiteral("installer"),
        QStringLiteral("Publish FILE (e.g. the program's .deb) as the installer, signed (default: a harmless script)."),
        QStringLiteral("FILE"));
    const QCommandLineOption delivery(QStringLiteral("delivery-seconds"),
                                      QStringLiteral("Seconds from sending to the final delivery status."),
                                      QStringLiteral("S"), QStringLiteral("10"));
    const QCommandLineOption unknown(QStringLiteral("unknown-number"),
                                     QStringLiteral("A number (digits) the lookup reports as unknown subscriber "
                                                    "(repeatable; numbers ending in 0000 always are)."),
                                     QStringLiteral("N"));
    const QCommandLineOption ported(QStringLiteral("ported-number"),
                                    QStringLiteral("A number the lookup reports as ported (repeatable; numbers "
                                                   "ending in 9999 always are)."),
                                    QStringLiteral("N"));
    const QCommandLineOption portFile(QStringLiteral("port-file"),
                                      QStringLiteral("Write the port to FILE once listening."), QStringLiteral("FILE"));
    const QCommandLineOption keyFile(QStringLiteral("key-file"),
                                     QStringLiteral("Write the installer's public signing key (hex) to FILE."),
                                     QStringLiteral("FILE"));
    parser.addOptions({port, state, latency, failRate, hang, replyForm, version, badSignature, installer, delivery,
                       unknown, ported, portFile, keyFile});
    // Ends the process itself for --help, --version and unknown options, so the code below sees
    // only known options. Their values are still unchecked text.
    parser.process(app);

    Options options;
    bool ok = true;
    // Clears the shared flag on bad input and never sets it again, so one test after all the
    // options is enough. "abc" fails the conversion and "-1" fails the range check; the number
    // returned for them is not used, because main leaves before the gateway is built.
    const auto number = [&](const QCommandLineOption &option) {
        bool valid = false;
        const int value = parser.value(option).toInt(&valid);
        ok = ok && valid && value >= 0;
        return value;
    };
    options.port = number(port);
    options.latencyMs = number(latency);
    options.deliverySeconds = number(delivery);
    // Parsed apart from the whole numbers because it is a fraction: "0.25" passes, "1.5" does not,
    // and a NaN fails both comparisons.
    bool rateOk = false;
    options.failRate = parser.value(failRate).toDouble(&rateOk);
    ok = ok && rateOk && options.failRate >= 0 && options.failRate <= 1;
    options.statePath = parser.value(state);
    options.hang = parser.isSet(hang);
    options.publishedVersion = parser.value(version);
    options.badSignature = parser.isSet(badSignature);
    options.installerPath = parser.value(installer);
    options.unknownNumbers = parser.values(unknown);
    options.portedNumbers = parser.values(ported);
    ok = ok && orv::sim::replyFormFromName(parser.value(replyForm), &options.replyForm);
    if (!ok) {
        std::fprintf(stderr, "orvanta-gateway: invalid option value (see --help)\n");
        return 2;
    }
    // Flushes after each line because stdout is fully buffered when it goes to a pipe or file, and
    // a script following the log would otherwise see lines late.
    options.log = [](const QString &line) {
        std::printf("%s\n", line.toLocal8Bit().constData());
        std::fflush(stdout);
    };

    // Block the stop stopSignals before any thread starts, so only sigwait() below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit this mask when they are created, so it has to be set before start(). A
    // signal that arrives during start-up stays pending until sigwait() collects it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    GatewaySim gateway(options);
    if (!gateway.start()) {
        std::fprintf(stderr, "orvanta-gateway: %s\n", gateway.errorString().toLocal8Bit().constData());
        return 1;
    }
    // Printed only after start(), because with port 0 the real port is not known before listening
    // begins.
    std::printf("orvanta-gateway: listening on http://%s (user demo, password demo)\n",
                gateway.host().toLocal8Bit().constData());
    std::fflush(stdout);
    // Does nothing when the option was not given. The QFile closes as the lambda returns, so the
    // key file is complete before the port file is created.
    const auto writeFile = [&](const QCommandLineOption &option, const QByteArray &content) {
        if (!parser.isSet(option))
            return;
        QFile file(parser.value(option));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content + '\n');
    };
    // The key first: a script that waits for the port file finds both.
    writeFile(keyFile, gateway.publicKeyHex().toLatin1());
    // Writes the port actually in use, which is how a caller that passed --port 0 learns it.
    writeFile(portFile, QByteArray::number(gateway.port()));
    int received = 0;
    // The main thread runs no event loop, since the server has threads of its own. Waiting here
    // instead of in a signal handler lets stop() run as ordinary code, free of the limits on what
    // a handler may call.
    sigwait(&stopSignals, &received);
    gateway.stop();
    return 0;
}
