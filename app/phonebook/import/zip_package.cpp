/*
 * Reads zip entries as sequential devices, inflating them here rather than in unzip so that sizes,
 * packing ratio and checksum are tested while the data flows. ZipPackage::openPart finds the entry
 * and hands out a Part, whose readData draws raw bytes through refill, unpacks them in inflateInto
 * and passes each piece to withinLimits. The archive has one current entry, so opening a part
 * finishes the one before. A failure sticks: later reads return -1 and finish returns false.
 */
#include "app/phonebook/import/zip_package.h"

#include <unzip.h>
#include <zlib.h>

#include <QFile>

#include <cstring>

namespace orv {

namespace {

// Largest part read whole into memory; sheets and shared strings stream instead.
constexpr qint64 kMaxWholePart = qint64(64) << 20;

unzFile handle(void *zip)
{
    return static_cast<unzFile>(zip);
}

} // namespace

// Text longer than a cell may hold is refused before it is counted. Otherwise the totals grow even
// when the answer is false, so a spent budget stays spent.
bool KeptBudget::take(qsizetype chars)
{
    if (chars > PackageLimits::kMaxCellChars)
        return false;
    m_cells += 1;
    m_chars += chars;
    return m_cells <= PackageLimits::kMaxKeptCells && m_chars <= PackageLimits::kMaxKeptChars;
}

ZipPackage::ZipPackage(const QString &fileName)
    : m_zip(unzOpen64(QFile::encodeName(fileName).constData()))
{
}

ZipPackage::~ZipPackage()
{
    if (m_zip)
        unzClose(handle(m_zip));
}

bool ZipPackage::hasPart(const QString &part)
{
    // The 2 asks unzip to ignore case. A successful search also makes the entry current, which
    // openPart relies on.
    return m_zip && unzLocateFile(handle(m_zip), part.toUtf8().constData(), 2) == UNZ_OK;
}

std::unique_ptr<ZipPackage::Part> ZipPackage::openPart(const QString &part)
{
    if (m_current)
        m_current->finish();
    unz_file_info64 info{};
    int method = 0;
    int level = 0;
    // The final 1 opens the entry raw, leaving its bytes compressed for Part to inflate.
    if (!hasPart(part) || unzGetCurrentFileInfo64(handle(m_zip), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile2(handle(m_zip), &method, &level, 1) != UNZ_OK)
        return nullptr;
    // A part that says it expands past the limit fails at once; one that lies is stopped as it streams.
    const bool tooLarge = info.uncompressed_size > quint64(PackageLimits::kMaxPartBytes) ||
                          qint64(info.uncompressed_size) + m_totalRead > PackageLimits::kMaxTotalBytes;
    // An oversized part is still returned, already failed, so that callers can tell it from a
    // missing one, which is null.
    auto device = std::unique_ptr<Part>(new Part(*this, method, quint32(info.crc), tooLarge));
    m_current = device.get();
    return device;
}

// A missing part gives empty data with ok still true; a damaged one, or one reaching
// kMaxWholePart, gives empty data with ok false.
QByteArray ZipPackage::readPart(const QString &part, bool &ok)
{
    ok = true;
    const std::unique_ptr<Part> device = openPart(part);
    if (!device)
        return QByteArray();
    QByteArray data;
    char buffer[1 << 16];
    qint64 read = 0;
    while ((read = device->read(buffer, sizeof buffer)) > 0 && data.size() < kMaxWholePart)
        data.append(buffer, read);
    ok = device->finish() && data.size() < kMaxWholePart;
    return ok ? data : QByteArray();
}

struct ZipPackage::Part::Inflater
{
    z_stream stream{};
    bool ready = false;
    ~Inflater()
    {
        if (ready)
            inflateEnd(&stream);
    }
};

ZipPackage::Part::Part(ZipPackage &package, int method, quint32 crc, bool failed)
    : m_package(package), m_expectedCrc(crc), m_failed(failed)
{
    if (method == Z_DEFLATED) {
        m_inflater = std::make_unique<Inflater>();
        // Negative window bits select raw deflate, as zip entries carry no zlib header.
        m_inflater->ready = inflateInit2(&m_inflater->stream, -MAX_WBITS) == Z_OK;
        m_failed = m_failed || !m_inflater->ready;
    } else if (method != 0) { // neither deflated nor stored
        m_failed = true;
    }
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

ZipPackage::Part::~Part()
{
    finish();
}

// More of the entry's raw bytes when all read so far are used; false at the entry's end or on an error.
bool ZipPackage::Part::refill()
{
    if (m_inputAt < m_input.size())
        return true;
    m_input.resize(1 << 16);
    const int read = unzReadCurrentFile(handle(m_package.m_zip), m_input.data(), unsigned(m_input.size()));
    m_failed = m_failed || read < 0;
    m_input.resize(std::max(read, 0));
    m_inputAt = 0;
    m_compressedRead += m_input.size();
    return read > 0;
}

qint64 ZipPackage::Part::inflateInto(char *data, qint64 maxSize)
{
    if (!m_inflater) { // stored: the raw bytes are the part
        if (!refill()) {
            // For a stored part the end is known only when no raw bytes are left, so the checksum
            // is compared on that last, empty read.
            m_ended = !m_failed;
            return 0;
        }
        const qint64 taken = std::min<qint64>(maxSize, m_input.size() - m_inputAt);
        std::memcpy(data, m_input.constData() + m_inputAt, size_t(taken));
        m_inputAt += taken;
        return taken;
    }
    z_stream &stream = m_inflater->stream;
    qint64 produced = 0;
    // Inflate can use up input without giving output. Returning 0 then would look like the end of
    // the part, so the loop goes on until there are bytes or the stream ends.
    while (produced == 0 && !m_ended) {
        // A deflate stream that stops before its end is a damaged part.
        if (!refill()) {
            m_failed = true;
            return 0;
        }
        stream.next_in = reinterpret_cast<Bytef *>(m_input.data() + m_inputAt);
        stream.avail_in = uInt(m_input.size() - m_inputAt);
        stream.next_out = reinterpret_cast<Bytef *>(data);
        stream.avail_out = uInt(maxSize);
        const int result = inflate(&stream, Z_NO_FLUSH);
        m_inputAt = m_input.size() - stream.avail_in;
        produced = maxSize - stream.avail_out;
        if (result == Z_STREAM_END)
            m_ended = true;
        else if (result != Z_OK && result != Z_BUF_ERROR) {
            m_failed = true;
            return 0;
        }
    }
    return produced;
}

qint64 ZipPackage::Part::readData(char *data, qint64 maxSize)
{
    if (m_failed || m_finished)
        return -1;
    // The cap of 1 MiB per read makes the limits apply at least that often, however large the
    // caller's buffer.
    const qint64 read = inflateInto(data, std::min<qint64>(maxSize, 1 << 20));
    m_crc = quint32(crc32(m_crc, reinterpret_cast<const Bytef *>(data), uInt(read)));
    if (m_failed || !withinLimits(data, read) || (m_ended && m_crc != m_expectedCrc)) {
        m_failed = true;
        return -1;
    }
    return read;
}

// Adds the piece to the running totals and checks them. With m_sinceTag at 10, the piece
// "ab<cd<efg" closes a stretch of 12 bytes and leaves 3, those after its last "<".
bool ZipPackage::Part::withinLimits(const char *data, qint64 read)
{
    m_read += read;
    m_package.m_totalRead += read;
    // The stretch without a "<" runs on from the previous piece up to this piece's first one.
    const auto *first = static_cast<const char *>(std::memchr(data, '<', size_t(read)));
    if (first) {
        const bool longHead = m_sinceTag + (first - data) > PackageLimits::kMaxTokenBytes;
        const auto *last = static_cast<const char *>(memrchr(data, '<', size_t(read)));
        // An overlong head is recorded as one past the limit, since the short tail would otherwise
        // hide it from the check below.
        m_sinceTag = longHead ? PackageLimits::kMaxTokenBytes + 1 : data + read - last - 1;
    } else {
        m_sinceTag += read;
    }
    // Input fetched but not yet inflated doesn't count: 65536 bytes read with 60000 waiting make
    // 5536 consumed.
    const qint64 consumed = m_compressedRead - (m_input.size() - m_inputAt);
    const bool packsLikeABomb = m_read > PackageLimits::kInflateGraceBytes + consumed * PackageLimits::kMaxInflateRatio;
    return m_read <= PackageLimits::kMaxPartBytes && m_package.m_totalRead <= PackageLimits::kMaxTotalBytes &&
           m_sinceTag <= PackageLimits::kMaxTokenBytes && !packsLikeABomb;
}

bool ZipPackage::Part::finish()
{
    // Runs once per part. Without this guard, destroying a part that openPart had already finished
    // would close the entry opened after it.
    if (!m_finished) {
        m_finished = true;
        unzCloseCurrentFile(handle(m_package.m_zip));
        m_package.m_current = nullptr;
        close();
    }
    return !m_failed;
}

} // namespace orv
