// Reports window over a sent log of 100,000 rows: opening the window (query, count, first screen
// of the grid) against the sqlite3 shell running the same statement; the two exports timed too.
#include "app/reports/grid_export.h"
#include "app/reports/reports_window.h"
#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "bench_figures.h"
#include "common/folders.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kRows = 100000;

void fillDatabase(const QString &path)
{
    orv::schema::ensureDefaultDatabase();
    orv::schema::runStartUpUpgrade();
    orv::Database db(path);
    orv::Transaction work(db);
    const QStringList statuses{"Delivered", "Sent", "Άγνωστο", "Queued", "Success", "Failed"};
    for (int i = 0; i < kRows; ++i) {
        db.execute("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, MESSAGE, SENTED, Msgid, Status, "
                   "SMSFrom) VALUES (?, ?, ?, ?, ?, TRUE, ?, ?, 'Shop')",
                   {QDate(2026, 12, 20), i, QStringLiteral("Πελάτης %1").arg(i),
                    QStringLiteral("+30697%1").arg(i, 7, 10, QChar(u'0')),
                    QStringLiteral("Καλά Χριστούγεννα και ευτυχισμένο το νέο έτος από το κατάστημά μας!"),
                    QString::number(5000000 + i), statuses[i % statuses.size()]});
    }
    work.commit();
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    orv::bench::useScratchFolders(home);
    QApplication app(argc, argv);
    const QString database = orv::folders::defaultDatabase();
    fillDatabase(database);

    QElapsedTimer timer;
    timer.start();
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    shell.start(QStringLiteral("sqlite3"),
                {database, QStringLiteral("SELECT * FROM MESSAGES where sented=true ORDER BY messageid")});
    if (!shell.waitForFinished(120000) || shell.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 shell failed\n");
        return 1;
    }
    const double baseline = seconds(timer);

    timer.restart();
    auto *window = new orv::frmAnafores;
    window->show();
    QCoreApplication::processEvents();
    const double program = seconds(timer);

    orv::bench::timeFigure("reports window open on a sent log of 100k", program, baseline, 1.0);

    auto *grid = window->findChild<QTableView *>(QStringLiteral("MSFlexGrid1"));
    timer.restart();
    const orv::reports::ModelGridSource source(grid->model());
    orv::reports::TextReportExporter text;
    text.exportToFile(source, home.filePath(QStringLiteral("report.txt")));
    const double textSeconds = seconds(timer);
    timer.restart();
    orv::reports::WorkbookExporter workbook;
    workbook.exportToFile(source, source.rowCount(), source.columnCount(), 1, QString(),
                          home.filePath(QStringLiteral("report.xlsx")));
    std::printf("note: exports of %d rows: report.txt %.2f s, workbook %.2f s (fetching the rows included in the "
                "first)\n",
                kRows, textSeconds, seconds(timer));
    delete window;
    orv::bench::memoryFigure("bench_reports");
    return 0;
}
