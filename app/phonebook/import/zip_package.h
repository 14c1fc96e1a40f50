#pragma once

#include <QIODevice>
#include <QString>

#include <memory>

namespace orv {

// What a spreadsheet package (.xlsx, .ods) may expand to and what its reader may keep. A file
// past any of them is damaged or crafted (a zip bomb) and is refused as "not a workbook"; every
// limit is checked while the package streams, before the memory or the time is spent. Bombs are
// stopped by what they cost: bytes expanded, cells and characters kept; real XML packs 4 to 36
// times (LibreOffice's content.xml 26 to 36), so the inflate ratio only stops a part that packs
// far tighter than any real file.
namespace PackageLimits {
// The sheet size of Excel itself.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxCellChars = 32767;
// Uncompressed bytes of one part, and of all parts read for one sheet: a 200,000-row sheet of
// LibreOffice Calc expands to some 190 MB.
constexpr qint64 kMaxPartBytes = qint64(256) << 20;
constexpr qint64 kMaxTotalBytes = qint64(512) << 20;
// Past the first kInflateGraceBytes of a part, the bytes expanded so far may be at most this many
// times the compressed bytes read so far: a bomb (a thousand times) is stopped after some 20 MB.
constexpr qint64 kMaxInflateRatio = 100;
constexpr qint64 kInflateGraceBytes = qint64(16) << 20;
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

    // The open part as a sequential device for QXmlStreamReader, inflated here from the raw
    // entry so the ratio is known as it goes. A read past a limit, a damaged stream or a wrong
    // checksum makes it fail: it ends the data and finish() reports false.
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
        Part(ZipPackage &package, int method, quint32 crc, bool failed);
        bool refill();
        qint64 inflateInto(char *data, qint64 maxSize);
        bool withinLimits(const char *data, qint64 read);

        ZipPackage &m_package;
        struct Inflater;
        std::unique_ptr<Inflater> m_inflater; // null for a stored entry
        QByteArray m_input;                   // compressed bytes not yet inflated
        qint64 m_inputAt = 0;
        qint64 m_compressedRead = 0;
        quint32 m_expectedCrc;
        quint32 m_crc = 0;
        qint64 m_read = 0;
        qint64 m_sinceTag = 0;
        bool m_ended = false; // the stream ended as it should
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
    qint64 m_totalRead = 0;
    Part *m_current = nullptr; // the part open for streaming
};

} // namespace orv
