// Workbooks of about 1 MB that inflate to a gigabyte or ask the reader to keep far more (zip
// bombs), and a LibreOffice sheet past the part limit (300 MB of content.xml in an 11 MB file):
// each must be refused as damaged within 2 s and under 300 MB peak memory. Each is read in a
// child process of its own, so the peak resident set is that reading's alone.
#include "app/phonebook/import/workbook.h"
#include "bench_figures.h"
#include "importers/sample_workbooks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using samples::Repeated;

// About a gigabyte of text: what a 1 MB file holds at zlib's best ratio on repeated XML.
constexpr qint64 kInflatedBytes = qint64(1) << 30;

struct Bomb
{
    const char *name;
    Repeated sheetData;
    Repeated sharedItems;
};

qint64 repeatsFor(const QByteArray &unit)
{
    return kInflatedBytes / unit.size();
}

// Exit codes of the child that reads the bomb.
enum Outcome { Refused = 0, ReadWhole = 1, OtherError = 2 };

int readInChild(const QString &path)
{
    orv::AppError error;
    auto workbook = orv::Workbook::open(path, error);
    orv::SheetTable table;
    if (workbook && workbook->readSheet(0, table, error))
        return ReadWhole;
    return error.number == orv::WorkbookError::NotAWorkbook ? Refused : OtherError;
}

// Reads the file in a child and prints its figure; true when it was refused in time and memory.
bool measureRefusal(const char *name, const QString &path, double inflated)
{
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0)
        _exit(readInChild(path));
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double peakMb = double(usage.ru_maxrss) / 1024.0;
    const int outcome = WIFEXITED(status) ? WEXITSTATUS(status) : OtherError;
    const bool met = outcome == Refused && seconds < 2.0 && peakMb < 300.0;
    std::printf("figure: zip bomb, %s (%.1f MB file, %.0f MB inflated): %s in %.3f s, peak RSS %.0f MB "
                "(target refused under 2 s and 300 MB: %s)\n",
                name, double(QFileInfo(path).size()) / 1048576.0, inflated / 1048576.0,
                outcome == Refused ? "refused" : outcome == ReadWhole ? "READ WHOLE" : "OTHER ERROR", seconds, peakMb,
                met ? "met" : "MISSED");
    std::fflush(stdout);
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    orv::bench::useScratchFolders(home);
    QCoreApplication app(argc, argv);

    const QByteArray row = "<row><c t=\"s\"><v>0</v></c><c><v>6971234567</v></c></row>";
    const QByteArray item = "<si><t>" + QByteArray(100, 'x') + "</t></si>";
    const QByteArray padding(1000, ' ');
    const QByteArray reference = "<row><c t=\"s\"><v>0</v></c></row>";
    const QByteArray oneRow = "<row><c><v>1</v></c></row>";
    const Bomb bombs[] = {
        {"rows in a sheet", {{}, row, repeatsFor(row), {}}, {"<si><t>a</t></si>", {}, 0, {}}},
        {"shared strings", {oneRow, {}, 0, {}}, {{}, item, repeatsFor(item), {}}},
        {"one endless shared string", {oneRow, {}, 0, {}}, {"<si><t>", padding, repeatsFor(padding), "</t></si>"}},
        {"padding in a sheet", {oneRow, padding, repeatsFor(padding), {}}, {}},
        {"longest text in every cell",
         {{}, reference, repeatsFor(reference), {}},
         {"<si><t>" + QByteArray(32767, 'x') + "</t></si>", {}, 0, {}}},
    };
    int failures = 0;
    for (const Bomb &bomb : bombs) {
        const QString path = home.filePath(QStringLiteral("bomb.xlsx"));
        // Written once at a gigabyte, then again scaled to a file of about 1 MB.
        Bomb sized = bomb;
        double inflated = 0;
        for (int pass = 0; pass < 2; ++pass) {
            QFile::remove(path);
            if (!samples::writeSheetBomb(path, sized.sheetData, sized.sharedItems)) {
                std::fprintf(stderr, "cannot write the bomb \"%s\"\n", bomb.name);
                return 1;
            }
            const double scale = double(1 << 20) / double(QFileInfo(path).size());
            inflated = double(sized.sheetData.repeats * sized.sheetData.unit.size() +
                              sized.sharedItems.repeats * sized.sharedItems.unit.size());
            if (pass == 0 && scale < 0.9) {
                sized.sheetData.repeats = qint64(double(sized.sheetData.repeats) * scale);
                sized.sharedItems.repeats = qint64(double(sized.sharedItems.repeats) * scale);
            } else {
                break;
            }
        }
        failures += measureRefusal(bomb.name, path, inflated) ? 0 : 1;
    }
    // OpenDocument: a bomb of rows, and a real Calc sheet of some 330,000 rows (300 MB of XML).
    const QString ods = home.filePath(QStringLiteral("bomb.ods"));
    const QByteArray odsRow = "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>6971234567"
                              "</text:p></table:table-cell></table:table-row>";
    if (!samples::writeOds(ods, {{}, odsRow, repeatsFor(odsRow), {}})) {
        std::fprintf(stderr, "cannot write the .ods bomb\n");
        return 1;
    }
    failures += measureRefusal(".ods rows", ods, double(kInflatedBytes)) ? 0 : 1;
    QFile::remove(ods);
    if (!samples::growCalcTemplate(QStringLiteral(ORVANTA_FIXTURES "/calc-template.ods"), ods, 330000)) {
        std::fprintf(stderr, "cannot write the large Calc sheet\n");
        return 1;
    }
    failures += measureRefusal(".ods of Calc past the part limit", ods, 300.0 * 1048576) ? 0 : 1;
    orv::bench::memoryFigure("bench_zip_bombs");
    return failures == 0 ? 0 : 1;
}
