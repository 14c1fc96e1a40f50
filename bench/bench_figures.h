#pragma once

// The output of every benchmark: one line per figure, "figure: WHAT: program X, baseline Y,
// ratio Z", the baseline measured in the same run on the same data; and one "memory:" line with
// the peak resident set of the benchmark's process.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace orv::bench {

// Puts the program's data and configuration folders inside `dir`, so a benchmark works on its own
// files only. Call before the application object exists.
inline void useScratchFolders(const QTemporaryDir &dir)
{
    qputenv("ORVANTA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
}

// Seconds `work` takes.
inline double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// A time: the ratio is program / baseline, lower is better. `target` > 0 adds the feature's
// target for the program's time.
inline void timeFigure(const char *what, double program, double baseline, double target = 0)
{
    std::printf("figure: %s: program %.3f s, baseline %.3f s, ratio %.2f", what, program, baseline,
                baseline > 0 ? program / baseline : 0.0);
    if (target > 0)
        std::printf(" (target under %.2f s: %s)", target, program < target ? "met" : "MISSED");
    std::printf("\n");
    std::fflush(stdout);
}

// The median of a few measurements (the middle one, or the upper middle of an even count).
inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values[values.size() / 2];
}

// A time whose target is a ratio: program / baseline at most `targetRatio`.
inline void timeRatioFigure(const char *what, double program, double baseline, double targetRatio)
{
    const double ratio = baseline > 0 ? program / baseline : 0.0;
    std::printf("figure: %s: program %.3f s, baseline %.3f s, ratio %.2f (target ratio at most %.2f: %s)\n", what,
                program, baseline, ratio, targetRatio, baseline > 0 && ratio <= targetRatio ? "met" : "MISSED");
    std::fflush(stdout);
}

// A rate: the ratio is program / baseline, higher is better. `target` > 0 adds the target ratio;
// `note` is added in parentheses.
inline void rateFigure(const char *what, double program, double baseline, const char *unit, double target = 0,
                       const char *note = nullptr)
{
    const double ratio = baseline > 0 ? program / baseline : 0.0;
    std::printf("figure: %s: program %.0f %s, baseline %.0f %s, ratio %.2f", what, program, unit, baseline, unit,
                ratio);
    if (target > 0)
        std::printf(" (target ratio at least %.2f: %s)", target, ratio >= target ? "met" : "MISSED");
    if (note)
        std::printf(" (%s)", note);
    std::printf("\n");
    std::fflush(stdout);
}

// Seconds the sqlite3 command-line shell takes to run `sql` on the database file `path`, its
// output thrown away; -1 when it fails.
inline double sqliteShellSeconds(const QString &path, const QByteArray &sql)
{
    QTemporaryFile script;
    if (!script.open() || script.write(sql) != sql.size() || !script.flush())
        return -1;
    QProcess shell;
    shell.setStandardInputFile(script.fileName());
    shell.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path});
    if (!shell.waitForFinished(300000) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", shell.readAllStandardError().constData());
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

// Peak resident set of this process so far, in MB: the high-water mark of its own memory
// (VmHWM). getrusage's ru_maxrss is not used: a process started by another one carries the
// starter's peak at the moment of its fork in it.
inline double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Peak memory of a process against a baseline process; `targetOver` > 0 adds the target for
// what the program costs over the baseline.
inline void memoryOverFigure(const char *what, double programMb, double baselineMb, double targetOver = 0)
{
    const double over = programMb - baselineMb;
    std::printf("figure: %s: program %.0f MB, baseline %.0f MB, over it %.0f MB", what, programMb, baselineMb, over);
    if (targetOver > 0)
        std::printf(" (target at most %.0f MB over: %s)", targetOver, over <= targetOver ? "met" : "MISSED");
    std::printf("\n");
    std::fflush(stdout);
}

// Runs this benchmark's executable again with `arguments`, for a measurement that needs a
// fresh process of its own, and returns the number the run prints last; -1 on failure.
inline double runSelf(const QStringList &arguments)
{
    QProcess self;
    self.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    self.start(QCoreApplication::applicationFilePath(), arguments);
    if (!self.waitForFinished(300000) || self.exitStatus() != QProcess::NormalExit || self.exitCode() != 0)
        return -1;
    const QList<QByteArray> lines = self.readAllStandardOutput().trimmed().split('\n');
    bool ok = false;
    const double value = lines.last().trimmed().toDouble(&ok);
    return ok ? value : -1;
}

inline void memoryFigure(const char *bench)
{
    std::printf("memory: %s: peak RSS %.0f MB\n", bench, peakRssMb());
    std::fflush(stdout);
}

} // namespace orv::bench
