// 100,000 queue rows appended to MESSAGES through the database layer, against the same rows
// inserted by the sqlite3 command-line shell from an SQL script into a copy of the same file.

#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "bench_figures.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace orv;

namespace {

constexpr int kRows = 100000;

QString phone(int i)
{
    return QStringLiteral("+3069%1").arg(70000000 + i, 9, 10, QLatin1Char('0'));
}

QString name(int i)
{
    return QStringLiteral("Πελάτης %1").arg(i);
}

const QString kText = QStringLiteral("Καλημέρα σας! Η παραγγελία σας είναι έτοιμη.");
const QString kSender = QStringLiteral("Orvanta");
const QString kDay = QStringLiteral("2026-12-20T10:00:00");

double insertThroughLayer(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    Database db(path);
    Transaction work(db);
    const QDateTime day = QDateTime::fromString(kDay, Qt::ISODate);
    for (int i = 0; i < kRows; ++i) {
        if (!db.execute(QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, MESSAGE, "
                                       "SENTED, SMSFrom) VALUES (?, ?, ?, ?, ?, FALSE, ?)"),
                        {day, i, name(i), phone(i), kText, kSender})) {
            std::fprintf(stderr, "insert failed: %s\n", qPrintable(db.lastError().text()));
            return -1;
        }
    }
    work.commit();
    return timer.nsecsElapsed() / 1e9;
}

double insertThroughShell(const QString &path, const QString &scriptPath)
{
    QFile script(scriptPath);
    if (!script.open(QIODevice::WriteOnly))
        return -1;
    script.write("PRAGMA synchronous=NORMAL;\nBEGIN;\n");
    for (int i = 0; i < kRows; ++i) {
        script.write(QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, MESSAGE, SENTED, "
                                    "SMSFrom) VALUES ('%1', %2, '%3', '%4', '%5', 0, '%6');\n")
                         .arg(kDay)
                         .arg(i)
                         .arg(name(i), phone(i), kText, kSender)
                         .toUtf8());
    }
    script.write("COMMIT;\n");
    script.close();

    QElapsedTimer timer;
    timer.start();
    QProcess shell;
    shell.setStandardInputFile(scriptPath);
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path});
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", shell.readAllStandardError().constData());
        return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

int rowsIn(const QString &path)
{
    Database db(path);
    return db.scalar(QStringLiteral("SELECT count(*) FROM MESSAGES")).toInt();
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    bench::useScratchFolders(dir);
    QCoreApplication app(argc, argv);
    ScriptedDialogs::install();

    // Both sides start from the program's own schema: a fresh sms.mdb after the start-up upgrade.
    if (schema::prepareDefaultDatabase() != 0)
        return 1;
    const QString program = folders::defaultDatabase();
    const QString baseline = dir.filePath(QStringLiteral("baseline.mdb"));
    if (!QFile::copy(program, baseline))
        return 1;

    const double programSeconds = insertThroughLayer(program);
    const double baselineSeconds = insertThroughShell(baseline, dir.filePath(QStringLiteral("rows.sql")));
    if (programSeconds < 0 || baselineSeconds <= 0 || rowsIn(program) != kRows || rowsIn(baseline) != kRows)
        return 1;
    bench::timeFigure("queue insert, 100k rows", programSeconds, baselineSeconds);
    bench::memoryFigure("bench_queue_insert");
    return 0;
}
