// The send window on a queue of 100,000 rows: opening it until the grid is painted and the duplicate
// removal, each against the sqlite3 shell doing the same reading or the same four statements on the
// same file. The send run's rate is bench_send_run.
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
    const double baseline =
        bench::sqliteShellSeconds(path, "SELECT * FROM MESSAGES where sented=0 ORDER BY MDATE, MESSAGEID;\n");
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

    fillQueue(db, rows, rows / 2);
    const QString fields = QStringLiteral("MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, MESSAGE, SENTED, Msgid, Status, "
                                          "Variable1, Variable2, Variable3, SMSFrom");
    const double baseline = bench::sqliteShellSeconds(
        path, QStringLiteral("BEGIN; DELETE FROM tmpMESSAGES; INSERT OR IGNORE INTO tmpMESSAGES (%1) SELECT %1 FROM "
                             "MESSAGES WHERE SENTED=0 GROUP BY %1 ORDER BY %1; DELETE FROM MESSAGES WHERE SENTED=0; "
                             "INSERT INTO MESSAGES (%1) SELECT %1 FROM tmpMESSAGES ORDER BY MESSAGEID; COMMIT;")
                  .arg(fields)
                  .toUtf8());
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
