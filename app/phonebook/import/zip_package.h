#pragma once

#include <QIODevice>
#include <QString>

#include <memory>

namespace orv {

// What a spreadsheet package (.xlsx, .ods) may expand to and what its reader may keep. A file
// past any of them is damaged or crafted (a zip bomb) and is refused as "not a workbook"; every
// limit is checked while the package streams, before the memory is spent.
namespace PackageLimits {
// The sheet size of Excel itself.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxCellChars = 32767;
// Uncompressed bytes of one part, and of all parts read for one sheet.
constexpr qint64 kMaxPartBytes = qint64(256) << 20;
constexpr qint64 kMaxTotalBytes = qint64(512) << 20;
// A part may inflate to at most this many times its compressed size (after the first MiB):
// spreadsheet XML compresses 4 to 10 times, a bomb a thousand. This also bounds the time a bomb
// takes, since the XML reader gets through only some tens of MB a second.
constexpr qint64 kMaxInflateRatio = 20;
constexpr qint64 kInflateGraceBytes = qint64(1) << 20;
// The longest stretch of a part without a "<": bounds any one text or tag the XML reader
// buffers whole (a cell of 32,767 characters takes at most a few hundred KB).
constexpr qint64 kMaxTokenBytes = qint64(8) << 20;
// Cells and characters a reader keeps for one sheet, shared strings included.
constexpr qint64 kMaxKeptCells = qint64(1) << 23;
constexpr qint64 kMaxKeptChars = qint64(1) << 25;
} // namespace PackageLimits

// What a reader keeps of one sheet, against the kept-cell and kept-character limits.
class KeptBudget final
{
public:
    // False once the cell would pass a limit (one cell longer than kMaxCellChars included).
    bool take(qsizetype chars);

private:
    qint64 m_cells = 0;
    qint64 m_chars = 0;
};

// A zip package opened read-only with the system minizip; one part streams at a time.
class ZipPackage final
{
public:
    explicit ZipPackage(const QString &fileName);
    ~ZipPackage();
    Q_DISABLE_COPY_MOVE(ZipPackage)

    bool isOpen() const { return m_zip != nullptr; }
    // Part names are matched without regard to case, as spreadsheet programs do.
    bool hasPart(const QString &part);
    // Starts a new reading: the total-bytes limit counts from here.
    void beginReading() { m_totalRead = 0; }

    // The open part as a sequential device for QXmlStreamReader. A read past a limit, an unzip
    // error or a wrong checksum makes it fail: it ends the data and finish() reports false.
    class Part final : public QIODevice
    {
    public:
        bool isSequential() const override { return true; }
        // Closes the part; false when it was damaged or passed a limit.
        bool finish();
        ~Part() override;

    protected:
        qint64 readData(char *data, qint64 maxSize) override;
        qint64 writeData(const char *, qint64) override { return -1; }

    private:
        friend class ZipPackage;
        Part(ZipPackage &package, qint64 compressedSize);
        ZipPackage &m_package;
        qint64 m_allowed; // by the inflate ratio and the part limit
        qint64 m_read = 0;
        qint64 m_sinceTag = 0;
        bool m_failed = false;
        bool m_finished = false;
    };

    // Opens a part for streaming; null when the package has no such part or it cannot be opened.
    // At most one part is open at a time: opening another finishes the one before.
    std::unique_ptr<Part> openPart(const QString &part);
    // A whole small part in memory (relationships, the workbook part, the manifest), within the
    // part limits. Empty with `ok` true when there is no such part; `ok` false when it is damaged.
    QByteArray readPart(const QString &part, bool &ok);

private:
    void *m_zip = nullptr; // unzFile
    qint64 m_fileSize = 0;
    qint64 m_totalRead = 0;
    Part *m_current = nullptr; // the part open for streaming
};

} // namespace orv
