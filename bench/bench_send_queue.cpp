// The send queue at 100,000 rows, half of them repeating a number: the send window opening on it
// (queue query, count, first screen of the grid) and the duplicate removal, each against the
// sqlite3 shell running the same SQL on a copy of the same file.
#include "app/sending/send_queue.h"
#include "app/sending/send_window.h"
#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "bench_figures.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace orv;

namespace {

// Times two operations on a queue of 100,000 rows: opening the send window and removing repeated
// numbers. The filled database is copied once, and the sqlite3 shell works on the copy while the
// program works on the original, so neither side sees the other's changes. A failed set-up step or
// a wrong row count after the removal ends the run with exit code 1.
constexpr int kRows = 100000;

bool fill(Database &db)
{
    Transaction work(db);
    for (int i = 0; i < kRows; ++i) {
        // Every other row repeats the number of the row before it.
        const int number = i - i % 2 * 1;
        // Rows 6 and 7 both get number 6, hence the same name and phone, but CUSTOMERID stays i
        // and differs.
        if (!db.execute(QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, SENTED, "
                                       "Variable1) VALUES (?, ?, ?, ?, FALSE, ?)"),
                        {QDate(2026, 12, 20), i, QStringLiteral("Πελάτης %1").arg(number),
                         QStringLiteral("+30697%1").arg(number, 7, 10, QLatin1Char('0')), QStringLiteral("Κύριε")}))
            return false;
    }
    return work.commit();
}

const QByteArray kFields = "MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, MESSAGE, SENTED, Msgid, Status, Variable1, "
                           "Variable2, Variable3, SMSFrom";

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    qputenv("ORVANTA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    QApplication app(argc, argv);
    ScriptedDialogs::install();
    if (schema::prepareDefaultDatabase() != 0)
        return 1;
    const QString path = folders::defaultDatabase();
    {
        // The inner scope closes this connection before the file is copied.
        Database db(path);
        if (!fill(db))
            return 1;
    }
    const QString copy = dir.filePath(QStringLiteral("baseline.mdb"));
    if (!QFile::copy(path, copy))
        return 1;

    // This must run before the removal script, which halves the queue in the same copy.
    const double displayBase =
        bench::sqliteShellSeconds(copy, "SELECT * FROM MESSAGES where sented=0 ORDER BY MDATE, MESSAGEID;\n");
    const double display = bench::seconds([] {
        auto *window = new Form2;
        window->show();
        QCoreApplication::processEvents();
        delete window;
    });
    bench::timeFigure("send window open on a queue of 100k", display, displayBase, 1.0);

    // Grouping by every listed field merges nothing here, since CUSTOMERID differs within a pair;
    // the unique index on phone together with INSERT OR IGNORE drops the repeat. The sort puts the
    // lower CUSTOMERID of a pair first, so that row is kept.
    const double removalBase = bench::sqliteShellSeconds(
        copy, "BEGIN;\nDELETE FROM tmpMESSAGES;\nCREATE UNIQUE INDEX IF NOT EXISTS MobileID ON tmpMESSAGES (phone);\n"
              "INSERT OR IGNORE INTO tmpMESSAGES (" +
                  kFields + ") SELECT " + kFields + " FROM MESSAGES WHERE SENTED=0 GROUP BY " + kFields + " ORDER BY " +
                  kFields + ";\nDELETE FROM MESSAGES WHERE SENTED=0;\nINSERT INTO MESSAGES (" + kFields + ") SELECT " +
                  kFields + " FROM tmpMESSAGES ORDER BY MESSAGEID;\nCOMMIT;\n");
    Database db(path);
    const double removal = bench::seconds([&] { sendqueue::removeDuplicates(db); });
    const int left = sendqueue::count(db);
    // The removal time is reported only if the pairs came down to one row each, 50,000 in all.
    if (left != kRows / 2) {
        std::fprintf(stderr, "bench_send_queue: %d rows left, expected %d\n", left, kRows / 2);
        return 1;
    }
    bench::timeFigure("duplicate removal, 100k queued rows", removal, removalBase, 2.0);
    bench::memoryFigure("bench_send_queue");
    return 0;
}
