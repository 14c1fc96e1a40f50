// The send window on a queue of 100,000 rows: opening it until the grid is painted, against the
// sqlite3 shell running the two queries the grid needs (the count and the first rows it shows);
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

void measureWindowOpen(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    auto *window = new Form2;
    window->show();
    window->MSFlexGrid1->viewport()->repaint();
    QApplication::processEvents();
    const double program = clock.nsecsElapsed() / 1e9;
    delete window;
    // The grid model reads its first 256 rows at once; the view asks for more only when scrolled.
    const double baseline = bench::sqliteShellSeconds(
        path, "SELECT COUNT(*) FROM MESSAGES WHERE SENTED=0;\n"
              "SELECT * FROM MESSAGES where sented=0 ORDER BY MDATE, MESSAGEID LIMIT 256;\n");
    bench::timeFigure("send window open, 100000 queued rows", program, baseline, 1.0);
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
    measureWindowOpen(path);
    measureDuplicateRemoval(db, path, QueueRows);

    bench::memoryFigure("bench_sending");
    return 0;
}
