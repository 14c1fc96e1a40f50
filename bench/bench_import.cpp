// Imports of 50,000 rows from an .xlsx, an .ods, an .xls, a CSV and a text file, as the importer
// windows run them (read, preview, import rules, check against the phone book, store), against
// reading the same file with the library alone. The sample files are generated here.
#include "app/phonebook/import/csv_contacts.h"
#include "app/phonebook/import/customer_import.h"
#include "app/phonebook/import/import_plan.h"
#include "app/phonebook/import/import_rules.h"
#include "app/phonebook/import/sheet_model.h"
#include "app/phonebook/import/workbook.h"
#include "app/storage/recordset.h"
#include "app/storage/schema.h"
#include "bench_figures.h"
#include "common/folders.h"
#include "common/net/codepage.h"
#include "common/ui/scripteddialogs.h"
#include "importers/sample_workbooks.h"

#include <csv.h>

#include <freexl.h>
#include <unzip.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>

namespace {

// Customers in every sample file, a header row not counted. A run gets a figure only when the
// customers table ends up with exactly this many rows.
constexpr int kRows = 50000;

// Heap memory in use by this process, in MB.
double heapInUseMb()
{
    // uordblks is a byte count that falls again when memory is freed, so two readings can be
    // subtracted; a peak resident set would not allow that.
    return double(mallinfo2().uordblks) / 1048576.0;
}

QString name(int row)
{
    return QStringLiteral("Πελάτης %1").arg(row);
}

// Row 1 gives 6900000001 and row 50000 gives 6900050000: ten digits, too large for a 32-bit int.
// Each row has its own number, so skipping existing numbers should drop none of them.
qint64 mobile(int row)
{
    return 6900000000LL + row;
}

bool writeXlsx(const QString &path)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Πελάτες");
    worksheet_write_string(sheet, 0, 0, "Όνομα", nullptr);
    worksheet_write_string(sheet, 0, 1, "Κινητό", nullptr);
    for (int row = 1; row <= kRows; ++row) {
        worksheet_write_string(sheet, lxw_row_t(row), 0, name(row).toUtf8().constData(), nullptr);
        // The number goes in as a numeric cell, not as text; a double holds ten digits exactly.
        worksheet_write_number(sheet, lxw_row_t(row), 1, double(mobile(row)), nullptr);
    }
    // Closing is what writes the file and frees the book, so this result is the one that tells
    // whether the sample exists.
    return workbook_close(book) == LXW_NO_ERROR;
}

bool writeXls(const QString &path)
{
    // Only %1 is a place marker for arg(), which leaves Python's %d alone. The script then runs
    // range(1, 50000 + 1), which covers rows 1 to 50000 below the header in row 0.
    const QString script =
        QStringLiteral("import sys, xlwt\n"
                       "book = xlwt.Workbook(encoding='utf-8')\n"
                       "sheet = book.add_sheet('Πελάτες')\n"
                       "sheet.write(0, 0, 'Όνομα'); sheet.write(0, 1, 'Κινητό')\n"
                       "for row in range(1, %1 + 1):\n"
                       "    sheet.write(row, 0, 'Πελάτης %d' % row); sheet.write(row, 1, 6900000000 + row)\n"
                       "book.save(sys.argv[1])\n")
            .arg(kRows);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    // A missing interpreter makes the wait fail, and a missing xlwt gives a non-zero exit code.
    // Both return false, which main treats as a reason to skip .xls rather than as an error.
    return python.waitForFinished(120000) && python.exitCode() == 0;
}

bool writeText(const QString &path)
{
    QString text;
    for (int row = 1; row <= kRows; ++row) {
        // Odd rows carry a name and a number ("Πελάτης 1,6900000001"), even rows the number alone
        // ("6900000002"), so the import meets both line shapes. There is no header line.
        text += row % 2 ? name(row) + QLatin1Char(',') + QString::number(mobile(row)) : QString::number(mobile(row));
        text += QStringLiteral("\r\n");
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(orv::codepage::toWindows1253(text)) > 0;
}

// A sheet as LibreOffice Calc saves it: Calc's own template grown to 50,000 customers.
bool writeOds(const QString &path)
{
    return samples::growCalcTemplate(QStringLiteral(ORVANTA_FIXTURES "/calc-template.ods"), path, kRows);
}

bool writeCsv(const QString &path)
{
    QString text = QStringLiteral("Όνομα;Κινητό;Σημείωση\r\n");
    // Row 1 becomes: Πελάτης 1;6900000001;"αγορά 1; ευχαριστούμε". The semicolon inside the quotes
    // belongs to the note, so a reader that ignored quoting would see four fields instead of
    // three.
    for (int row = 1; row <= kRows; ++row)
        text += QStringLiteral("%1;%2;\"αγορά %3; ευχαριστούμε\"\r\n").arg(name(row)).arg(mobile(row)).arg(row);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(orv::codepage::toWindows1253(text)) > 0;
}

// ---- the libraries alone ----

// minizip and QXmlStreamReader alone: every part unzipped whole, the non-empty cell texts counted.
qint64 baselinePackage(const QString &path, std::initializer_list<const char *> parts,
                       std::initializer_list<QLatin1String> cellElements)
{
    qint64 cells = 0;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    for (const char *part : parts) {
        // The 2 asks minizip to compare part names without regard to letter case. A part that is
        // absent or cannot be opened ends the count with -1.
        if (unzLocateFile(zip, part, 2) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
            return -1;
        QByteArray xml;
        char buffer[1 << 16];
        int read = 0;
        // The read returns 0 at the end of the part and a negative value on an error; both end the
        // loop.
        while ((read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            xml.append(buffer, read);
        unzCloseCurrentFile(zip);
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            // name() is the local name without its prefix, so "p" matches the text:p paragraphs of
            // an .ods. atEnd() also turns true on malformed XML, which therefore ends the loop
            // too.
            if (reader.readNext() == QXmlStreamReader::StartElement &&
                std::find(cellElements.begin(), cellElements.end(), reader.name()) != cellElements.end())
                cells += reader.readElementText().isEmpty() ? 0 : 1;
        }
    }
    unzClose(zip);
    return cells;
}

qint64 baselineXlsx(const QString &path)
{
    // In the sheet a text cell's "v" holds only an index into the shared strings, whose texts are
    // in "t" elements; a numeric cell's "v" holds the number itself. Both parts are needed to
    // reach all the content.
    return baselinePackage(path, {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"},
                           {QLatin1String("v"), QLatin1String("t")});
}

qint64 baselineOds(const QString &path)
{
    return baselinePackage(path, {"content.xml"}, {QLatin1String("p")});
}

// libcsv alone over the bytes, decoded from Windows-1253 first as any reader must.
qint64 baselineCsv(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray utf8 = orv::codepage::fromWindows1253(file.readAll()).toUtf8();
    csv_parser parser;
    csv_init(&parser, CSV_STRICT);
    csv_set_delim(&parser, ';');
    qint64 fields = 0;
    // libcsv calls this at the end of each field and passes the last argument of csv_parse through
    // as `count`. No row callback is given, so only fields are counted.
    const auto field = [](void *, size_t, void *count) { ++*static_cast<qint64 *>(count); };
    csv_parse(&parser, utf8.constData(), size_t(utf8.size()), field, nullptr, &fields);
    // Parsing can leave a last field pending when the data has no final line end; csv_fini
    // delivers it, so it takes the same callback and has to come before csv_free.
    csv_fini(&parser, field, nullptr, &fields);
    csv_free(&parser);
    return fields;
}

qint64 baselineXls(const QString &path)
{
    const void *handle = nullptr;
    qint64 cells = 0;
    unsigned int rows = 0;
    unsigned short columns = 0;
    // Each step needs the one before it. If one fails, the later calls are not made and the cells
    // are not read.
    if (freexl_open(QFile::encodeName(path).constData(), &handle) == FREEXL_OK &&
        freexl_select_active_worksheet(handle, 0) == FREEXL_OK &&
        freexl_worksheet_dimensions(handle, &rows, &columns) == FREEXL_OK) {
        for (unsigned int row = 0; row < rows; ++row) {
            for (unsigned short column = 0; column < columns; ++column) {
                FreeXL_CellValue cell;
                cells += freexl_get_cell_value(handle, row, column, &cell) == FREEXL_OK ? 1 : 0;
            }
        }
    }
    freexl_close(handle);
    return cells;
}

qint64 baselineText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QTextStream stream(&file);
    qint64 lines = 0;
    QString line;
    // The same string is refilled for every line, which spares an allocation per line.
    while (stream.readLineInto(&line))
        ++lines;
    return lines;
}

// ---- the program ----

// A fresh phone book with its record set open, as the phone book window holds it.
struct PhoneBook
{
    // Deletes the default database file before building a new one, so useScratchFolders must
    // already have pointed the program at a scratch folder. The schema is created and upgraded
    // before the connection and the record set open on it. Two of these must not exist at once, as
    // they would share one file.
    PhoneBook()
    {
        QFile::remove(orv::folders::defaultDatabase());
        orv::schema::ensureDefaultDatabase();
        orv::schema::runStartUpUpgrade();
        db.open(orv::folders::defaultDatabase());
        customers = std::make_unique<orv::RecordSet>(db, QStringLiteral("customers"), QVariantList(),
                                                     orv::RecordSet::Rows::OnDemand);
    }
    // Counts the whole table, which equals the rows imported only because each phone book starts
    // out fresh.
    int stored() { return db.scalar(QStringLiteral("SELECT count(*) FROM customers")).toInt(); }
    // What every import does once it has its entries: the check against the phone book and the
    // store in one transaction.
    int store(const QList<orv::ImportEntry> &entries)
    {
        // The plan is checked against the database as it stands now, so it has to be built before
        // anything is stored.
        const orv::ImportPlan plan(entries, db);
        orv::storeImportPlan(plan, orv::ExistingNumbers::Skip, 1, db, customers.get());
        return stored();
    }

    // Declared before the record set that works on it, so it is constructed first and destroyed
    // last.
    orv::Database db;
    std::unique_ptr<orv::RecordSet> customers;
};

// Open, preview in a grid, apply the column rules to the phone column, store.
int programWorkbook(const QString &path, PhoneBook &phoneBook, double *memoryMb)
{
    // The second reading is taken before the grid and model exist, so the difference covers the
    // open workbook and the sheet read from it, not the preview.
    const double before = heapInUseMb();
    orv::AppError error;
    auto workbook = orv::Workbook::open(path, error);
    auto sheet = std::make_shared<orv::SheetTable>();
    if (!workbook || !workbook->readSheet(0, *sheet, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error.text()));
        return -1;
    }
    *memoryMb = heapInUseMb() - before;
    QTableView grid;
    orv::SheetModel model;
    grid.setModel(&model);
    grid.show();
    model.setSheet(sheet, 0);
    orv::UpdatePacer pacer;
    for (int row = 1; row <= sheet->dataRowCount(); ++row) {
        // Rows are revealed only when the pacer says an update is due, not one by one. The last
        // row is revealed whatever the pacer says, so the preview always ends complete.
        if (row == sheet->dataRowCount() || pacer.due()) {
            model.revealRows(row);
            grid.setWindowTitle(QString::number(row));
            orv::UpdatePacer::letEventsRun();
        }
    }
    QList<orv::ImportEntry> entries;
    // Column 1, counted from 0, is the phone column of the samples; column 0 holds the name.
    for (const auto &row : orv::columnImportRows(*sheet, 1, orv::Workbook::readingFor(path)))
        entries << row.entry;
    return phoneBook.store(entries);
}

// Unlike the workbook and CSV runs this one shows no preview grid: the whole file is parsed at
// once and its entries go straight to the store.
int programText(const QString &path, PhoneBook &phoneBook)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return phoneBook.store(orv::textFileImport(file.readAll()).entries);
}

// The CSV import in its three steps, each timed: read (decode, parse, recognise the header), review
// (the preview grid, the entries, the check against the phone book) and store.
struct CsvSteps
{
    double read = 0;
    double review = 0;
    double store = 0;
    // Adds only the timed steps; the checks between them are left out.
    double total() const { return read + review + store; }
};

int programCsv(const QString &path, PhoneBook &phoneBook, CsvSteps &steps)
{
    orv::CsvReading reading;
    std::optional<orv::ContactColumns> columns;
    // A file that cannot be opened leaves `reading` as it was constructed, and the header search
    // still runs on that table; the check after the timing decides whether to go on.
    steps.read = orv::bench::seconds([&] {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            reading = orv::readCsv(file.readAll(), path);
        columns = orv::recogniseHeader(reading.table);
    });
    if (reading.error || !columns)
        return -1;
    // Optional so that the plan can be built inside the timed review step and still be there for
    // the store step.
    std::optional<orv::ImportPlan> plan;
    steps.review = orv::bench::seconds([&] {
        QTableView grid;
        orv::SheetModel model;
        grid.setModel(&model);
        grid.show();
        // The table is moved out, so `reading.table` must not be used after this. The columns were
        // recognised from it earlier and are kept separately.
        const auto sheet = std::make_shared<orv::SheetTable>(std::move(reading.table));
        model.setSheet(sheet);
        // Lets the grid's pending events run inside the measured time, so showing the preview is
        // part of the review figure.
        orv::UpdatePacer::letEventsRun();
        plan.emplace(orv::csvEntries(*sheet, *columns), phoneBook.db);
    });
    bool stored = false;
    steps.store = orv::bench::seconds([&] {
        stored = orv::storeImportPlan(*plan, orv::ExistingNumbers::Skip, 1, phoneBook.db, phoneBook.customers.get())
                     .stored;
    });
    return stored ? phoneBook.stored() : -1;
}

// Python's csv module reading the same file and its sqlite3 module storing the name and number
// of every row in the phone book's customers, in one transaction; timed inside the interpreter, so
// its start-up is left out. The rows stored, and the seconds; nothing when it fails.
std::optional<std::pair<int, double>> pythonCsv(const QString &csv, const QString &database)
{
    // The clock starts after the imports and stops once the `with db` block has committed; the row
    // count is taken after that. newline='' leaves line ends to the csv module, and next(rows)
    // drops the header.
    static const char *script = R"(
import csv, sqlite3, sys, time
start = time.perf_counter()
with open(sys.argv[1], encoding='cp1253', newline='') as f:
    rows = csv.reader(f, delimiter=';')
    next(rows)
    entries = [(row[0], row[1]) for row in rows]
db = sqlite3.connect(sys.argv[2])
with db:
    db.executemany('INSERT INTO customers (CUSTOMERNAME, mobile, groupID) VALUES (?, ?, 1)', entries)
seconds = time.perf_counter() - start
print(db.execute('SELECT count(*) FROM customers').fetchone()[0], seconds)
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), csv, database});
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        std::fprintf(stderr, "python3 failed: %s\n", python.readAllStandardError().constData());
        return std::nullopt;
    }
    const QList<QByteArray> words = python.readAllStandardOutput().trimmed().split(' ');
    // The script prints one line of two words, the row count and the seconds, such as "50000
    // 0.25".
    if (words.size() != 2)
        return std::nullopt;
    return std::pair{words[0].toInt(), words[1].toDouble()};
}

// The CSV figure: the program against Python, medians of three rounds, each on a fresh phone book;
// a round counts only when both stored every row.
bool compareCsv(const QString &csv, const QString &scratch)
{
    constexpr int kRounds = 3;
    QList<double> program, python, read, review, store;
    for (int round = 0; round < kRounds; ++round) {
        int stored = 0;
        {
            PhoneBook phoneBook;
            QFile::remove(scratch);
            // Copied while the phone book is still empty, so Python stores into the same schema
            // from the same starting point. QFile::copy does not overwrite, hence the removal
            // first.
            if (!QFile::copy(orv::folders::defaultDatabase(), scratch))
                return false;
            CsvSteps steps;
            stored = programCsv(csv, phoneBook, steps);
            program << steps.total();
            read << steps.read;
            review << steps.review;
            store << steps.store;
        }
        // Runs after the block above has closed the program's phone book, and on the separate
        // copy, so neither side's rows or open connection affect the other.
        const auto bare = pythonCsv(csv, scratch);
        if (stored != kRows || !bare || bare->first != kRows) {
            std::fprintf(stderr, "CSV import: the program stored %d rows, Python %d\n", stored,
                         bare ? bare->first : -1);
            return false;
        }
        python << bare->second;
    }
    // Takes a copy because it sorts. With three rounds index 3 / 2 = 1 is the middle one: 0.30,
    // 0.20 and 0.25 give 0.25. The list must not be empty.
    const auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double ratio = median(program) / median(python);
    std::printf("figure: CSV of 50k rows (Windows-1253, quoted fields) read, reviewed and stored, %d rows stored: "
                "program %.3f s, baseline Python csv + sqlite3 %.3f s, ratio %.2f (target ratio at most 1.50: %s)\n",
                kRows, median(program), median(python), ratio, ratio <= 1.5 ? "met" : "MISSED");
    // Each median is taken on its own and may come from a different round, so the three need not
    // add up to the program's median total.
    std::printf("note: the CSV import's steps (medians): read %.3f s, review %.3f s, store %.3f s\n", median(read),
                median(review), median(store));
    std::fflush(stdout);
    return true;
}

// The baseline, then the program on a fresh phone book, and the figure of the two; an import that
// did not store every row gives no figure. False then.
bool compare(const char *what, const std::function<void()> &baseline, const std::function<int(PhoneBook &)> &program,
             double target)
{
    // The baseline reads the file first, so the program's run tends to find it in the system's
    // file cache.
    const double baselineSeconds = orv::bench::seconds(baseline);
    // Built outside the timed call: creating the database and its schema is not part of the import
    // figure.
    PhoneBook phoneBook;
    int stored = 0;
    const double programSeconds = orv::bench::seconds([&] { stored = program(phoneBook); });
    if (stored != kRows) {
        std::printf("no figure: %s: the import stored %d of %d rows\n", what, std::max(stored, 0), kRows);
        std::fflush(stdout);
        return false;
    }
    // Kept in a variable because timeFigure takes a plain character pointer, which must stay valid
    // during the call.
    const QByteArray figure = QStringLiteral("%1, %2 rows stored").arg(QLatin1String(what)).arg(stored).toUtf8();
    orv::bench::timeFigure(figure.constData(), programSeconds, baselineSeconds, target);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first so that it outlives everything that uses files in it; its destructor removes
    // the samples and databases.
    QTemporaryDir home;
    orv::bench::useScratchFolders(home);
    // The previews use real table views, which need a QApplication rather than a QCoreApplication.
    QApplication app(argc, argv);
    orv::ScriptedDialogs::install();

    const QString xlsx = home.filePath(QStringLiteral("phones.xlsx"));
    const QString xls = home.filePath(QStringLiteral("phones.xls"));
    const QString text = home.filePath(QStringLiteral("phones.txt"));
    const QString ods = home.filePath(QStringLiteral("phones.ods"));
    const QString csv = home.filePath(QStringLiteral("phones.csv"));
    if (!writeXlsx(xlsx) || !writeText(text) || !writeOds(ods) || !writeCsv(csv)) {
        std::fprintf(stderr, "cannot write the sample files\n");
        return 1;
    }
    // Not among the required samples above, since it depends on Python and xlwt being installed.
    const bool haveXls = writeXls(xls);

    // Combined with &=, which always evaluates its right side, so one failed import does not stop
    // the later ones from being measured.
    bool allStored = true;
    {
        double memory = 0;
        // The last argument is a limit in seconds for the program's time, not a ratio: here 5 s.
        allStored &= compare(
            ".xlsx of 50k rows previewed and imported", [&] { baselineXlsx(xlsx); },
            [&](PhoneBook &phoneBook) { return programWorkbook(xlsx, phoneBook, &memory); }, 5.0);
        std::printf("memory: the sheet of a %.1f MB file holds %.1f MB\n", QFileInfo(xlsx).size() / 1048576.0, memory);
    }
    double unused = 0;
    allStored &= compare(
        "LibreOffice Calc .ods of 50k rows previewed and imported", [&] { baselineOds(ods); },
        [&](PhoneBook &phoneBook) { return programWorkbook(ods, phoneBook, &unused); }, 2.0);
    allStored &= compare(
        "CSV of 50k rows (Windows-1253, quoted fields) previewed and imported", [&] { baselineCsv(csv); },
        [&](PhoneBook &phoneBook) {
            CsvSteps steps;
            return programCsv(csv, phoneBook, steps);
        },
        2.0);
    allStored &= compareCsv(csv, home.filePath(QStringLiteral("python-book.mdb")));
    if (haveXls) {
        allStored &= compare(
            ".xls of 50k rows previewed and imported", [&] { baselineXls(xls); },
            [&](PhoneBook &phoneBook) { return programWorkbook(xls, phoneBook, &unused); }, 5.0);
    } else {
        std::printf("skipped: .xls (no /usr/bin/python3 with xlwt to write the sample)\n");
    }
    allStored &= compare(
        "text file of 50k lines imported", [&] { baselineText(text); },
        [&](PhoneBook &phoneBook) { return programText(text, phoneBook); }, 2.0);
    orv::bench::memoryFigure("bench_import");
    // Non-zero when an import failed to store every row. A missed target is only printed, and a
    // skipped .xls does not count as a failure.
    return allStored ? 0 : 1;
}
