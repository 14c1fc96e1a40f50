// Reports window over a sent log of 100,000 rows: opening the window (query, count, first screen
// of the grid) against the sqlite3 shell running the same statement. The two exports of the whole
// grid as the menu runs them (all rows fetched into the grid first): the text report against the
// sqlite3 shell printing the same three columns at the same places into a file, the workbook
// against libxlsxwriter alone writing the same cells straight from a query. Their peak memory:
// processes of their own that open the window and export, against one that only opens it.
#include "app/phonebook/import/workbook.h"
#include "app/reports/grid_export.h"
#include "app/reports/reports_window.h"
#include "app/storage/database.h"
#include "app/storage/schema.h"
#include "bench_figures.h"
#include "common/folders.h"
#include "common/ui/desktop.h"
#include "common/ui/scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QTemporaryDir>

#include <cstdio>

#include <xlsxwriter.h>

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

// The rows of a workbook's first sheet, read back with the program's own reader; -1 when it
// cannot be read.
int workbookRows(const QString &path)
{
    orv::AppError error;
    const auto workbook = orv::Workbook::open(path, error);
    orv::SheetTable sheet;
    if (!workbook || !workbook->readSheet(0, sheet, error))
        return -1;
    return sheet.sheetRowCount();
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// libxlsxwriter on its own: the query's rows, numbers as numbers and the rest as text.
double plainWorkbookSeconds(const QString &database, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    orv::Database db(database);
    QSqlQuery query = db.forwardQuery(QStringLiteral("SELECT * FROM MESSAGES where sented=true ORDER BY messageid"));
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    const int fields = query.record().count();
    for (int field = 0; field < fields; ++field)
        worksheet_write_string(sheet, 0, lxw_col_t(field + 1), query.record().fieldName(field).toUtf8().constData(),
                               nullptr);
    lxw_row_t row = 1;
    for (; query.next(); ++row) {
        for (int field = 0; field < fields; ++field) {
            const QVariant value = query.value(field);
            if (value.isNull())
                continue;
            if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
                worksheet_write_number(sheet, row, lxw_col_t(field + 1), value.toDouble(), nullptr);
            else
                worksheet_write_string(sheet, row, lxw_col_t(field + 1), value.toString().toUtf8().constData(),
                                       nullptr);
        }
    }
    if (workbook_close(workbook) != LXW_NO_ERROR || row != kRows + 1)
        return -1;
    return seconds(timer);
}

// The child process of the memory figures: opens the window, fetches every row into its grid
// and runs the export `what` ("text", "workbook" or "none"); prints its peak memory in MB.
// Runs an entry of the list's pop-up menu, as a right click on the grid and a click on the entry do.
void chooseFromListMenu(orv::frmAnafores &window, const QString &entry)
{
    QTimer::singleShot(0, [entry] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        menu->close();
        for (QAction *action : menu->actions()) {
            if (action->text() == entry)
                action->trigger();
        }
    });
    auto *grid = window.findChild<QTableView *>(QStringLiteral("MSFlexGrid1"));
    Q_EMIT grid->customContextMenuRequested(QPoint(10, 10));
}

// Seconds a menu entry takes on a reports window just opened.
double exportSeconds(const QString &entry)
{
    orv::frmAnafores window;
    window.show();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    chooseFromListMenu(window, entry);
    return seconds(clock);
}

// The child process of the memory figures: opens the window and runs the menu entry `entry`
// (none for an empty argument); prints its peak memory in MB.
int memoryProbe(int argc, char *argv[], const QString &entry)
{
    QApplication app(argc, argv);
    orv::RecordingDesktop *desktop = orv::RecordingDesktop::install();
    orv::ScriptedDialogs::install();
    if (entry.isEmpty()) {
        orv::frmAnafores window;
        window.show();
        QCoreApplication::processEvents();
    } else {
        exportSeconds(entry);
        if (desktop->opened.size() != 1)
            return 1;
        QFile::remove(desktop->opened.first());
    }
    std::printf("%.1f\n", orv::bench::peakRssMb());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--memory") == 0)
        return memoryProbe(argc, argv, QString::fromUtf8(argv[2]));
    QTemporaryDir home;
    orv::bench::useScratchFolders(home);
    QApplication app(argc, argv);
    orv::ScriptedDialogs::install();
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

    delete window;

    // Each export as its menu entry runs it, on a window just opened.
    orv::RecordingDesktop *desktop = orv::RecordingDesktop::install();
    const double textSeconds = exportSeconds(QStringLiteral("Εξαγωγή λίστας σε σημειωματάριο"));
    const double textBaseline = orv::bench::sqliteShellSeconds(
        database, QStringLiteral(".output %1\nSELECT printf('%-14s%-50s%s', PHONE, Msgid, Status) FROM MESSAGES "
                                 "where sented=true ORDER BY messageid;\n")
                      .arg(home.filePath(QStringLiteral("plain-report.txt")))
                      .toUtf8());
    orv::bench::timeFigure("text report of the whole list, 100k rows", textSeconds, textBaseline, 0.5);

    const double windowMb = orv::bench::runSelf({QStringLiteral("--memory"), QString()});
    const double textMb = orv::bench::runSelf({QStringLiteral("--memory"), QStringLiteral("Εξαγωγή λίστας σε σημειωματάριο")});
    const double workbookMb = orv::bench::runSelf({QStringLiteral("--memory"), QStringLiteral("Εξαγωγή λίστας σε Excel")});
    if (windowMb < 0 || textMb < 0 || workbookMb < 0)
        return 1;
    // The export's own cost, against the window as it opens.
    orv::bench::memoryOverFigure("text report of 100k, peak memory against the window", textMb, windowMb);
    orv::bench::memoryOverFigure("workbook of 100k, peak memory against the window", workbookMb, windowMb);
    std::printf("note: the workbook export's process peaks at %.0f MB (target at most 150 MB: %s)\n", workbookMb,
                workbookMb <= 150 ? "met" : "MISSED");
    // Medians of three rounds, the program and the library alone in turn; a round counts once
    // the program's workbook holds every row. After the memory figures: reading the workbooks back
    // grows this process, and a child started later would report that peak as its own.
    QList<double> workbookSeconds, workbookBaseline;
    for (int round = 0; round < 3; ++round) {
        desktop->opened.clear();
        workbookSeconds << exportSeconds(QStringLiteral("Εξαγωγή λίστας σε Excel"));
        const bool written = desktop->opened.size() == 1 && workbookRows(desktop->opened.first()) == kRows + 1;
        for (const QString &opened : desktop->opened)
            QFile::remove(opened);
        workbookBaseline << plainWorkbookSeconds(database, home.filePath(QStringLiteral("plain.xlsx")));
        if (!written || workbookBaseline.last() < 0) {
            std::fprintf(stderr, "the workbook export did not write every row\n");
            return 1;
        }
    }
    orv::bench::timeRatioFigure("workbook of the whole list, 100k rows, vs libxlsxwriter alone",
                                orv::bench::median(workbookSeconds), orv::bench::median(workbookBaseline), 1.15);

    orv::bench::memoryFigure("bench_reports");
    return 0;
}
