// 100,000 recipients put into the send queue the way the recipient choosers put them (one call
// of the queue's insertion), against the same rows written by one prepared INSERT, bound and
// stepped for each row in one transaction through SQLite's own interface, into a copy of the
// same file with the same journal settings.

#include "app/phonebook/recipient_queue.h"
#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "bench_figures.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

using namespace orv;

namespace {

constexpr int kRows = 100000;

// Built once, before any timing, and passed to both sides, so that neither figure includes making
// the strings.
QList<recipientqueue::QueueRow> recipients()
{
    QList<recipientqueue::QueueRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        // Every row carries its three variables; the prepared insert dereferences them without a
        // check.
        rows.append({0, QStringLiteral("Πελάτης %1").arg(i), QStringLiteral("+3069%1").arg(70000000 + i, 8, 10, QChar(u'0')),
                     std::array<QString, 3>{QStringLiteral("Κύριε"), QStringLiteral(" "), QStringLiteral(" ")}});
    }
    return rows;
}

// The database is opened before the clock starts, so only the insertion call is timed. Failure is
// reported as -1, which no real duration can be.
double insertThroughQueue(const QString &path, const QList<recipientqueue::QueueRow> &rows)
{
    Database db(path);
    AppError error;
    bool queued = false;
    const double seconds = bench::seconds([&] { queued = recipientqueue::queueRecipients(db, rows, false, &error); });
    if (!queued) {
        std::fprintf(stderr, "queue insertion failed: %s\n", qPrintable(error.text()));
        return -1;
    }
    return seconds;
}

bool bindText(sqlite3_stmt *insert, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy at once; the UTF-8 bytes are gone when this
    // function returns, before the statement is stepped.
    return sqlite3_bind_text(insert, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

double insertPrepared(const QString &path, const QList<recipientqueue::QueueRow> &rows)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return -1;
    // Set before BEGIN, since SQLite cannot switch to or from WAL inside a transaction, and
    // outside the timing.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    const QString today = Clock::currentDate().toString(Qt::ISODate);
    bool ok = true;
    const double seconds = bench::seconds([&] {
        sqlite3_stmt *insert = nullptr;
        // The chain stops at the first failure: if BEGIN fails, nothing is prepared and the
        // statement stays null.
        ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
             sqlite3_prepare_v2(db,
                                "INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, SENTED, Variable1, "
                                "Variable2, Variable3) VALUES (?, ?, ?, ?, 0, ?, ?, ?)",
                                -1, &insert, nullptr) == SQLITE_OK;
        // The flag in the loop condition ends the loop at the first row that fails.
        for (int i = 0; ok && i < rows.size(); ++i) {
            const recipientqueue::QueueRow &row = rows.at(i);
            // Parameters count from 1, and the sent flag is a literal, so there are seven. An
            // INSERT returns no rows, so a good step gives SQLITE_DONE. The reset is needed before
            // the next row can be bound.
            ok = bindText(insert, 1, today) && sqlite3_bind_int64(insert, 2, row.customerId) == SQLITE_OK &&
                 bindText(insert, 3, row.name) && bindText(insert, 4, row.phone) &&
                 bindText(insert, 5, (*row.variables)[0]) && bindText(insert, 6, (*row.variables)[1]) &&
                 bindText(insert, 7, (*row.variables)[2]) && sqlite3_step(insert) == SQLITE_DONE &&
                 sqlite3_reset(insert) == SQLITE_OK;
        }
        // Runs after a failure too; finalizing a null statement does nothing.
        sqlite3_finalize(insert);
        // The commit is part of the timed work and happens only if every row went in. Otherwise
        // the transaction stays open, and closing the connection rolls it back.
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    });
    // The message has to be read before the close, because its text belongs to the connection.
    if (!ok)
        std::fprintf(stderr, "prepared insert failed: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok ? seconds : -1;
}

// Counts all rows of the table, sent or not, so the result equals the rows inserted only if the
// table started empty.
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
    if (schema::prepareDefaultDatabase().exitCode != 0)
        return 1;
    const QString program = folders::defaultDatabase();
    const QString baseline = dir.filePath(QStringLiteral("baseline.mdb"));
    // Copied before either side inserts, so both begin with the same contents.
    if (!QFile::copy(program, baseline))
        return 1;

    const QList<recipientqueue::QueueRow> rows = recipients();
    const double programSeconds = insertThroughQueue(program, rows);
    const double baselineSeconds = insertPrepared(baseline, rows);
    // Both files must hold exactly 100,000 rows before a figure is printed, so a side that wrote
    // too little cannot look fast. A baseline of zero seconds is refused as well.
    if (programSeconds < 0 || baselineSeconds <= 0 || rowsIn(program) != kRows || rowsIn(baseline) != kRows)
        return 1;
    bench::timeFigure("queue insert, 100k rows", programSeconds, baselineSeconds);
    bench::memoryFigure("bench_queue_insert");
    return 0;
}
