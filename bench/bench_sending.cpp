// The send window on a queue of 100,000 rows: opening it until the grid is painted, against the
// sqlite3 shell running the two queries the grid needs (the count and the first rows it shows),
// and its peak memory once the cost estimate is in, against a bare window of the same size;
// and the duplicate removal, against the one statement that does it best in the sqlite3 shell
// (delete every queued row that is not the first of its number). The send run's rate is
// bench_send_run.
#include "app/sending/send_queue.h"
#include "app/sending/send_window.h"
#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "bench_figures.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"

#include <QApplication>
#include <QLabel>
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

void measureWindowOpen(const QString &path, int rows)
{
    QElapsedTimer clock;
    clock.start();
    auto *window = new Form2;
    window->show();
    window->MSFlexGrid1->viewport()->repaint();
    QApplication::processEvents();
    const double program = clock.nsecsElapsed() / 1e9;
    if (window->MSFlexGrid1->model()->rowCount() == 0)
        std::fprintf(stderr, "bench_sending: the send window showed no queued row\n");
    const QString size = QStringLiteral("%1x%2").arg(window->width()).arg(window->height());
    delete window;
    // The grid model reads its first 256 rows at once; the view asks for more only when scrolled.
    const double baseline = bench::sqliteShellSeconds(
        path, "SELECT COUNT(*) FROM MESSAGES WHERE SENTED=0;\n"
              "SELECT * FROM MESSAGES where sented=0 ORDER BY MDATE, MESSAGEID LIMIT 256;\n");
    bench::timeFigure("send window open, 100000 queued rows", program, baseline, 0.3);

    const double windowMb = bench::runSelf({QStringLiteral("--memory"), QStringLiteral("window"), QString::number(rows)});
    const double bareMb = bench::runSelf({QStringLiteral("--memory"), QStringLiteral("bare"), size});
    if (windowMb < 0 || bareMb < 0)
        std::fprintf(stderr, "bench_sending: the memory probe failed\n");
    bench::memoryOverFigure("send window open 100000 queued, peak memory against a bare window", windowMb, bareMb,
                            15);
}

// The child process of the memory figure: "--memory window N" opens the send window on the queue
// and waits for its cost estimate of N SMS, "--memory bare WxH" opens a bare window of the send
// window's size; prints its peak memory in MB.
int memoryProbe(int argc, char *argv[], const char *what, const QByteArray &argument)
{
    QApplication app(argc, argv);
    ScriptedDialogs::install();
    if (qstrcmp(what, "window") == 0) {
        Form2 window;
        window.show();
        const QString expected = QStringLiteral("(%1 SMS)").arg(QLocale().toString(argument.toInt()));
        QElapsedTimer waited;
        waited.start();
        while (!window.Label2->text().contains(expected) && waited.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!window.Label2->text().contains(expected)) {
            std::fprintf(stderr, "bench_sending: estimate %s\n", qPrintable(window.Label2->text()));
            return 1;
        }
        std::printf("%.1f\n", bench::peakRssMb());
        return 0;
    }
    QWidget bare;
    const QList<QByteArray> size = argument.split('x');
    bare.resize(size.value(0).toInt(), size.value(1).toInt());
    bare.show();
    QApplication::processEvents();
    std::printf("%.1f\n", bench::peakRssMb());
    return 0;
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
    const auto queued = [&db] { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM MESSAGES WHERE SENTED=FALSE")).toInt(); };
    if (queued() != rows / 2)
        std::fprintf(stderr, "bench_sending: the removal left the wrong rows\n");

    fillQueue(db, rows, rows / 2);
    const double baseline = bench::sqliteShellSeconds(
        path, "DELETE FROM MESSAGES WHERE SENTED=0 AND MESSAGEID IN (SELECT MESSAGEID FROM (SELECT MESSAGEID, "
              "ROW_NUMBER() OVER (PARTITION BY PHONE ORDER BY MDATE, CUSTOMERID, CUSTOMERNAME, MESSAGE, Msgid, "
              "Status, Variable1, Variable2, Variable3, SMSFrom, MESSAGEID) AS n FROM MESSAGES WHERE SENTED=0) "
              "WHERE n > 1);\n");
    if (queued() != rows / 2)
        std::fprintf(stderr, "bench_sending: the baseline left the wrong rows\n");
    bench::timeFigure("duplicate removal, 100000 queued rows", program, baseline, 2.0);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--memory") == 0)
        return memoryProbe(argc, argv, argv[2], QByteArray(argv[3]));
    QTemporaryDir home;
    bench::useScratchFolders(home);
    QApplication app(argc, argv);
    ScriptedDialogs::install();
    schema::ensureDefaultDatabase();
    schema::runStartUpUpgrade();
    const QString path = folders::defaultDatabase();
    Database db(path);
    constexpr int QueueRows = 100000;

    fillQueue(db, QueueRows, QueueRows);
    measureWindowOpen(path, QueueRows);
    measureDuplicateRemoval(db, path, QueueRows);

    bench::memoryFigure("bench_sending");
    return 0;
}
