// Imports of 50,000 rows from an .xlsx, an .xls and a text file, as the importer windows run them
// (read, preview, import rules, store in the phone book), against reading the same file with the
// library alone. The sample files are generated here.
#include "app/phonebook/import/customer_import.h"
#include "app/phonebook/import/import_rules.h"
#include "app/phonebook/import/sheet_model.h"
#include "app/phonebook/import/workbook.h"
#include "app/storage/recordset.h"
#include "app/storage/schema.h"
#include "bench_figures.h"
#include "common/folders.h"
#include "common/net/codepage.h"
#include "common/ui/scripteddialogs.h"

#include <freexl.h>
#include <unzip.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>
#include <malloc.h>

namespace {

constexpr int kRows = 50000;

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Heap memory in use by this process, in MB.
double heapInUseMb()
{
    return double(mallinfo2().uordblks) / 1048576.0;
}

QString name(int row)
{
    return QStringLiteral("Πελάτης %1").arg(row);
}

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
        worksheet_write_number(sheet, lxw_row_t(row), 1, double(mobile(row)), nullptr);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

bool writeXls(const QString &path)
{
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
    return python.waitForFinished(120000) && python.exitCode() == 0;
}

bool writeText(const QString &path)
{
    QString text;
    for (int row = 1; row <= kRows; ++row) {
        text += row % 2 ? name(row) + QLatin1Char(',') + QString::number(mobile(row)) : QString::number(mobile(row));
        text += QStringLiteral("\r\n");
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(orv::codepage::toWindows1253(text)) > 0;
}

// ---- the libraries alone ----

qint64 baselineXlsx(const QString &path)
{
    qint64 cells = 0;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    for (const char *part : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
        if (unzLocateFile(zip, part, 2) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
            return -1;
        QByteArray xml;
        char buffer[1 << 16];
        int read = 0;
        while ((read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            xml.append(buffer, read);
        unzCloseCurrentFile(zip);
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement &&
                (reader.name() == QLatin1String("v") || reader.name() == QLatin1String("t")))
                cells += reader.readElementText().isEmpty() ? 0 : 1;
        }
    }
    unzClose(zip);
    return cells;
}

qint64 baselineXls(const QString &path)
{
    const void *handle = nullptr;
    qint64 cells = 0;
    unsigned int rows = 0;
    unsigned short columns = 0;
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
    while (stream.readLineInto(&line))
        ++lines;
    return lines;
}

// ---- the program ----

// A fresh phone book with its record set open, as the phone book window holds it.
struct PhoneBook
{
    PhoneBook()
    {
        QFile::remove(orv::folders::defaultDatabase());
        orv::schema::ensureDefaultDatabase();
        orv::schema::runStartUpUpgrade();
        db.open(orv::folders::defaultDatabase());
        customers = std::make_unique<orv::RecordSet>(db, QStringLiteral("customers"));
    }
    int stored() { return db.scalar(QStringLiteral("SELECT count(*) FROM customers")).toInt(); }

    orv::Database db;
    std::unique_ptr<orv::RecordSet> customers;
};

// Open, preview in a grid, apply the column rules to the phone column, store.
int programWorkbook(const QString &path, PhoneBook &phoneBook, double *memoryMb)
{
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
        if (row == sheet->dataRowCount() || pacer.due()) {
            model.revealRows(row);
            grid.setWindowTitle(QString::number(row));
            orv::UpdatePacer::letEventsRun();
        }
    }
    const auto rows = orv::columnImportRows(*sheet, 1, orv::Workbook::readingFor(path));
    orv::CustomerImport store(phoneBook.db, phoneBook.customers.get());
    for (const auto &row : rows) {
        if (pacer.due())
            orv::UpdatePacer::letEventsRun();
        store.append(row.entry, 1);
    }
    store.commit();
    return phoneBook.stored();
}

int programText(const QString &path, PhoneBook &phoneBook)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const orv::TextImport lines = orv::textFileImport(file.readAll());
    orv::CustomerImport store(phoneBook.db, phoneBook.customers.get());
    orv::UpdatePacer pacer;
    for (const orv::ImportEntry &entry : lines.entries) {
        if (pacer.due())
            orv::UpdatePacer::letEventsRun();
        store.append(entry, 1);
    }
    store.commit();
    return phoneBook.stored();
}

void report(const char *what, double program, double baseline, int stored, double target)
{
    const QByteArray figure = QStringLiteral("%1, %2 rows stored").arg(QLatin1String(what)).arg(stored).toUtf8();
    orv::bench::timeFigure(figure.constData(), program, baseline, target);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    orv::bench::useScratchFolders(home);
    QApplication app(argc, argv);
    orv::ScriptedDialogs::install();

    const QString xlsx = home.filePath(QStringLiteral("phones.xlsx"));
    const QString xls = home.filePath(QStringLiteral("phones.xls"));
    const QString text = home.filePath(QStringLiteral("phones.txt"));
    if (!writeXlsx(xlsx) || !writeText(text)) {
        std::fprintf(stderr, "cannot write the sample files\n");
        return 1;
    }
    const bool haveXls = writeXls(xls);

    QElapsedTimer timer;
    {
        timer.start();
        baselineXlsx(xlsx);
        const double baseline = seconds(timer);
        PhoneBook phoneBook;
        double memory = 0;
        timer.restart();
        const int stored = programWorkbook(xlsx, phoneBook, &memory);
        report(".xlsx of 50k rows previewed and imported", seconds(timer), baseline, stored, 5.0);
        std::printf("memory: the sheet of a %.1f MB file holds %.1f MB\n", QFileInfo(xlsx).size() / 1048576.0, memory);
    }
    if (haveXls) {
        timer.restart();
        baselineXls(xls);
        const double baseline = seconds(timer);
        PhoneBook phoneBook;
        double memory = 0;
        timer.restart();
        const int stored = programWorkbook(xls, phoneBook, &memory);
        report(".xls of 50k rows previewed and imported", seconds(timer), baseline, stored, 5.0);
    } else {
        std::printf("skipped: .xls (no /usr/bin/python3 with xlwt to write the sample)\n");
    }
    {
        timer.restart();
        baselineText(text);
        const double baseline = seconds(timer);
        PhoneBook phoneBook;
        timer.restart();
        const int stored = programText(text, phoneBook);
        report("text file of 50k lines imported", seconds(timer), baseline, stored, 2.0);
    }
    orv::bench::memoryFigure("bench_import");
    return 0;
}
