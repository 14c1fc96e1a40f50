#include "app/phonebook/import/zip_package.h"

#include <unzip.h>

#include <QFile>
#include <QFileInfo>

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

bool KeptBudget::take(qsizetype chars)
{
    if (chars > PackageLimits::kMaxCellChars)
        return false;
    m_cells += 1;
    m_chars += chars;
    return m_cells <= PackageLimits::kMaxKeptCells && m_chars <= PackageLimits::kMaxKeptChars;
}

ZipPackage::ZipPackage(const QString &fileName)
    : m_zip(unzOpen64(QFile::encodeName(fileName).constData())), m_fileSize(QFileInfo(fileName).size())
{
}

ZipPackage::~ZipPackage()
{
    if (m_zip)
        unzClose(handle(m_zip));
}

bool ZipPackage::hasPart(const QString &part)
{
    return m_zip && unzLocateFile(handle(m_zip), part.toUtf8().constData(), 2) == UNZ_OK;
}

std::unique_ptr<ZipPackage::Part> ZipPackage::openPart(const QString &part)
{
    if (m_current)
        m_current->finish();
    unz_file_info64 info{};
    if (!hasPart(part) || unzGetCurrentFileInfo64(handle(m_zip), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(handle(m_zip)) != UNZ_OK)
        return nullptr;
    // The directory's compressed size may lie; the data cannot be larger than the file.
    const qint64 compressed = std::min<qint64>(qint64(info.compressed_size), m_fileSize);
    auto device = std::unique_ptr<Part>(new Part(*this, compressed));
    m_current = device.get();
    return device;
}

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

ZipPackage::Part::Part(ZipPackage &package, qint64 compressedSize)
    : m_package(package),
      m_allowed(std::min(PackageLimits::kMaxPartBytes,
                         PackageLimits::kInflateGraceBytes + compressedSize * PackageLimits::kMaxInflateRatio))
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

ZipPackage::Part::~Part()
{
    finish();
}

qint64 ZipPackage::Part::readData(char *data, qint64 maxSize)
{
    if (m_failed || m_finished)
        return -1;
    const int read = unzReadCurrentFile(handle(m_package.m_zip), data, unsigned(std::min<qint64>(maxSize, 1 << 20)));
    if (read < 0) {
        m_failed = true;
        return -1;
    }
    m_read += read;
    m_package.m_totalRead += read;
    // The stretch without a "<" runs on from the previous piece up to this piece's first one.
    const auto *first = static_cast<const char *>(std::memchr(data, '<', size_t(read)));
    if (first) {
        const bool longHead = m_sinceTag + (first - data) > PackageLimits::kMaxTokenBytes;
        const auto *last = static_cast<const char *>(memrchr(data, '<', size_t(read)));
        m_sinceTag = longHead ? PackageLimits::kMaxTokenBytes + 1 : data + read - last - 1;
    } else {
        m_sinceTag += read;
    }
    if (m_read > m_allowed || m_package.m_totalRead > PackageLimits::kMaxTotalBytes ||
        m_sinceTag > PackageLimits::kMaxTokenBytes) {
        m_failed = true;
        return -1;
    }
    return read;
}

bool ZipPackage::Part::finish()
{
    if (!m_finished) {
        m_finished = true;
        // The checksum is checked here, for a part read to its end.
        const int closed = unzCloseCurrentFile(handle(m_package.m_zip));
        m_failed = m_failed || closed != UNZ_OK;
        m_package.m_current = nullptr;
        close();
    }
    return !m_failed;
}

} // namespace orv
