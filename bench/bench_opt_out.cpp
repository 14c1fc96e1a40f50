// The opt-out list of 100,000 numbers against a queue of 100,000 rows: the list added in one
// transaction, then the send run's first step, which reads the list and marks every queued row
// whose number is listed (half of them, written in several forms). Baselines: the sqlite3 shell
// inserting the same numbers, and running the same marking as one UPDATE that puts the numbers in
// their normal form with SQL's own string functions. The marking: medians of three rounds, each
// on a fresh copy of the queue.

#include "app/sending/opt_out_queue.h"
#include "app/storage/opt_out_list.h"
#include "app/storage/schema.h"
#include "bench_figures.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace orv;

namespace {

constexpr int kListed = 100000;
constexpr int kQueued = 100000;

QString listedNumber(int i)
{
    return QStringLiteral("+3069%1").arg(40000000 + i, 8, 10, QLatin1Char('0'));
}

// Every other queued row is listed; those are written as a user or a file might write them.
QString queuedNumber(int i)
{
    if (i % 2 == 1)
        return QStringLiteral("+3069%1").arg(70000000 + i, 8, 10, QLatin1Char('0'));
    const QString digits = QStringLiteral("69%1").arg(40000000 + i, 8, 10, QLatin1Char('0'));
    switch (i % 6) {
    case 0: return QStringLiteral("+30") + digits;
    case 2: return QStringLiteral("0030 ") + digits;
    default: return digits.left(3) + u' ' + digits.mid(3, 3) + u'-' + digits.mid(6);
    }
}

bool makeQueue(const QString &path)
{
    Database db;
    if (!db.create(path) ||
        !db.execute(QStringLiteral("CREATE TABLE MESSAGES ([MESSAGEID] COUNTER, [MDATE] Date/Time, [CUSTOMERID] Long, "
                                   "[CUSTOMERNAME] Text, [PHONE] Text, [MESSAGE] Memo, [SENTED] Yes/No, [Msgid] Text, "
                                   "[Status] Text)")))
        return false;
    Transaction work(db);
    for (int i = 0; i < kQueued; ++i) {
        if (!db.execute(QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERNAME, PHONE, SENTED) VALUES (?, ?, ?, "
                                       "FALSE)"),
                        {QStringLiteral("2026-12-20"), QStringLiteral("Πελάτης %1").arg(i), queuedNumber(i)}))
            return false;
    }
    return work.commit();
}

QByteArray insertScript()
{
    QByteArray sql = "BEGIN;\n";
    for (int i = 0; i < kListed; ++i)
        sql += "INSERT OR IGNORE INTO OptOut (Phone, Added) VALUES ('" + listedNumber(i).toUtf8() +
               "', '2026-12-21T10:00:00');\n";
    return sql + "COMMIT;\n";
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    bench::useScratchFolders(dir);
    QCoreApplication app(argc, argv);
    ScriptedDialogs::install();
    if (schema::prepareDefaultDatabase().exitCode != 0)
        return 1;
    const QString shellList = dir.filePath(QStringLiteral("shell-list.mdb"));
    QFile::copy(folders::defaultDatabase(), shellList);

    QStringList numbers;
    numbers.reserve(kListed);
    for (int i = 0; i < kListed; ++i)
        numbers << listedNumber(i);
    Database listDb(folders::defaultDatabase());
    OptOutList list(listDb);
    bool added = false;
    const double addProgram = bench::seconds([&] { added = list.add(numbers).has_value(); });
    const double addBaseline = bench::sqliteShellSeconds(shellList, insertScript());
    if (!added || addBaseline < 0)
        return 1;
    bench::timeFigure("opt-out list, 100k numbers added in one transaction", addProgram, addBaseline, 2.0);

    const QString queue = dir.filePath(QStringLiteral("queue.mdb"));
    const QString roundQueue = dir.filePath(QStringLiteral("round-queue.mdb"));
    if (!makeQueue(queue))
        return 1;
    // The numbers put in their normal form by SQL alone, as far as these numbers need: blanks,
    // dashes and the plus sign dropped, "+30" before the last ten digits.
    const QByteArray markSql = "ATTACH '" + shellList.toUtf8() +
                               "' AS list;\nUPDATE MESSAGES SET SENTED=NULL, Status='x' WHERE SENTED=0 AND "
                               "'+30' || substr(replace(replace(replace(PHONE, ' ', ''), '-', ''), '+', ''), -10) "
                               "IN (SELECT Phone FROM list.OptOut);\n"
                               // An integer overflow fails the script when not every listed row was marked.
                               "SELECT CASE WHEN changes() = 50000 THEN 1 ELSE abs(-9223372036854775808) END;\n";
    QList<double> program, baseline;
    for (int round = 0; round < 3; ++round) {
        QFile::remove(roundQueue);
        if (!QFile::copy(queue, roundQueue))
            return 1;
        std::optional<int> leftOut;
        program << bench::seconds([&] {
            Database queueDb(roundQueue);
            leftOut = optoutqueue::leaveOutListedRows(queueDb, folders::defaultDatabase());
        });
        QFile::remove(roundQueue);
        if (!QFile::copy(queue, roundQueue))
            return 1;
        baseline << bench::sqliteShellSeconds(roundQueue, markSql);
        if (leftOut != kQueued / 2 || baseline.last() < 0) {
            std::fprintf(stderr, "left out %d rows\n", leftOut.value_or(-1));
            return 1;
        }
    }
    bench::timeRatioFigure("opt-out list of 100k against a queue of 100k, 50k left out, vs one UPDATE normalising "
                           "in SQL",
                           bench::median(program), bench::median(baseline), 1.2);
    bench::memoryFigure("bench_opt_out");
    return 0;
}
