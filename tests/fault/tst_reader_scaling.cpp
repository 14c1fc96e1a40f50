// The readers of outside files against hostile inputs of growing size: each input at 1×, 2× and
// 4× its size, read in a child process of its own, so the time (CPU seconds) and the peak resident
// set are that reading's alone. Time must grow at most linearly and memory must not grow with a
// hostile input; the bounds are ratios with generous slack, never wall-clock limits.
#include "app/phonebook/import/csv_contacts.h"
#include "app/phonebook/import/vcard_contacts.h"
#include "app/phonebook/import/workbook.h"
#include "app/storage/opt_out_list.h"
#include "importers/sample_workbooks.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orv;

namespace {

// Writes `head`, then `unit` until the file holds about `bytes`, then `tail`, piece by piece.
bool writeRepeated(const QString &path, const QByteArray &head, const QByteArray &unit, qint64 bytes,
                   const QByteArray &tail = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size())
        return false;
    const QByteArray piece = unit.repeated(std::max<qsizetype>(1, (1 << 20) / unit.size()));
    for (qint64 written = head.size(); written < bytes; written += piece.size()) {
        if (file.write(piece) != piece.size())
            return false;
    }
    return file.write(tail) == tail.size();
}

using Writer = std::function<bool(const QString &path, qint64 bytes)>;
// True when the reader refused the file.
using Reader = std::function<bool(const QString &path)>;

struct Measured
{
    int refused = -1; // 1 refused, 0 read, -1 the child failed
    double cpuSeconds = 0;
    double peakMb = 0;
};

Measured readInChild(const Reader &read, const QString &path)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(read(path) ? 1 : 0);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Measured measured;
    measured.refused = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    measured.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    measured.peakMb = double(usage.ru_maxrss) / 1024.0;
    return measured;
}

bool csvRefused(const QString &path)
{
    QFile file(path);
    return !file.open(QIODevice::ReadOnly) || readCsv(file, path).error.has_value();
}

bool vcardRefused(const QString &path)
{
    QFile file(path);
    return !file.open(QIODevice::ReadOnly) || readVCards(file, path).error.has_value();
}

bool numberListRefused(const QString &path)
{
    QFile file(path);
    return !file.open(QIODevice::ReadOnly) || !parseNumberFile(file.readAll()).refused.isEmpty();
}

bool workbookRefused(const QString &path)
{
    AppError error;
    const auto workbook = Workbook::open(path, error);
    SheetTable table;
    return !workbook || !workbook->readSheet(0, table, error);
}

} // namespace

Q_DECLARE_METATYPE(Writer)
Q_DECLARE_METATYPE(Reader)

class TestReaderScaling : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostileInputsCostLinearTimeAndBoundedMemory_data();
    void hostileInputsCostLinearTimeAndBoundedMemory();

private:
    QTemporaryDir m_dir;
};

void TestReaderScaling::hostileInputsCostLinearTimeAndBoundedMemory_data()
{
    QTest::addColumn<Writer>("write");
    QTest::addColumn<Reader>("read");
    QTest::addColumn<qint64>("bytes");     // of the input at 1×
    QTest::addColumn<bool>("refused");     // what the reader makes of it
    QTest::addColumn<double>("perByte");   // memory the reading may hold per byte of input

    const qint64 mb = 1 << 20;
    QTest::newRow("CSV, one endless field")
        << Writer([](const QString &p, qint64 n) { return writeRepeated(p, "a,\"", "x", n); })
        << Reader(csvRefused) << 16 * mb << true << 0.0;
    QTest::newRow("CSV, one endless line of empty fields")
        << Writer([](const QString &p, qint64 n) { return writeRepeated(p, "a,b\n", "x,", n); })
        << Reader(csvRefused) << 16 * mb << true << 0.0;
    QTest::newRow("CSV, rows of short fields read whole")
        << Writer([](const QString &p, qint64 n) { return writeRepeated(p, "a,b\n", "Όνομα,6971234567,x\n", n); })
        << Reader(csvRefused) << 4 * mb << false << 6.0;
    QTest::newRow("vCard, one line folded endlessly")
        << Writer([](const QString &p, qint64 n) {
               return writeRepeated(p, "BEGIN:VCARD\r\nFN:Α\r\nNOTE:", " xxxxxxxxxxxxxxxx\r\n", n,
                                    "TEL:6971234567\r\nEND:VCARD\r\n");
           })
        << Reader(vcardRefused) << 16 * mb << false << 0.0;
    QTest::newRow("vCard, a photo")
        << Writer([](const QString &p, qint64 n) {
               return writeRepeated(p, "BEGIN:VCARD\r\nFN:Α\r\nPHOTO;ENCODING=b:", QByteArray(76, 'Q') + "\r\n ", n,
                                    "\r\nTEL:6971234567\r\nEND:VCARD\r\n");
           })
        << Reader(vcardRefused) << 16 * mb << false << 0.0;
    QTest::newRow("number list, a line of commas")
        << Writer([](const QString &p, qint64 n) { return writeRepeated(p, "6971234567\n", ",", n); })
        << Reader(numberListRefused) << 8 * mb << true << 4.0;
    QTest::newRow("number list, lines that are no numbers")
        << Writer([](const QString &p, qint64 n) {
               return writeRepeated(p, {}, "όχι αριθμός, ούτε αυτό; ούτε τούτο\n", n);
           })
        << Reader(numberListRefused) << 4 * mb << false << 4.0;
    QTest::newRow(".ods, a zip bomb of rows")
        << Writer([](const QString &p, qint64 n) {
               const QByteArray row = "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>6971234567"
                                      "</text:p></table:table-cell></table:table-row>";
               return samples::writeOds(p, {{}, row, n * 8 / row.size(), {}}); // 32 to 128 MB inflated
           })
        << Reader(workbookRefused) << 4 * mb << true << 0.0;
}

void TestReaderScaling::hostileInputsCostLinearTimeAndBoundedMemory()
{
    QFETCH(Writer, write);
    QFETCH(Reader, read);
    QFETCH(qint64, bytes);
    QFETCH(bool, refused);
    QFETCH(double, perByte);
    QList<Measured> runs;
    QList<qint64> sizes;
    for (const int scale : {1, 2, 4}) {
        const QString path = m_dir.filePath(QStringLiteral("input-%1").arg(scale));
        QVERIFY(write(path, bytes * scale));
        sizes << QFile(path).size();
        runs << readInChild(read, path);
        QFile::remove(path);
        QCOMPARE(runs.last().refused, refused ? 1 : 0);
    }
    const QString figures = QStringLiteral("CPU %1 / %2 / %3 s, peak %4 / %5 / %6 MB")
                                .arg(runs[0].cpuSeconds).arg(runs[1].cpuSeconds).arg(runs[2].cpuSeconds)
                                .arg(runs[0].peakMb).arg(runs[1].peakMb).arg(runs[2].peakMb);
    qInfo("%s", qPrintable(figures));
    // Four times the input: at most eight times the time (linear is four, quadratic sixteen); a
    // floor keeps a reading that stops at once from judging by noise.
    QVERIFY2(runs[2].cpuSeconds <= 8 * std::max(runs[0].cpuSeconds, 0.05), qPrintable(figures));
#if !defined(__SANITIZE_ADDRESS__)
    // Not under AddressSanitizer: its quarantine holds up to 256 MB of freed blocks, so the peak
    // grows with what was freed, not with what the reader keeps.
    const double grownMb = double(sizes[2] - sizes[0]) / 1048576.0;
    QVERIFY2(runs[2].peakMb - runs[0].peakMb <= perByte * grownMb + 24, qPrintable(figures));
#endif
}

QTEST_GUILESS_MAIN(TestReaderScaling)
#include "tst_reader_scaling.moc"
