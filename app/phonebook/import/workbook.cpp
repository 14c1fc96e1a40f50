/*
 * Holds what the workbook readers share: the compact sheet table they fill, the choice of reader
 * for a file, the text of numeric cells and the error messages. A reader calls beginRow and
 * addCell row by row and then finish, after which text() can search each row by column.
 * Workbook::open looks at the file's first bytes before its name, and hands back either a workbook
 * with at least one sheet or null with the error set.
 */
#include "app/phonebook/import/workbook.h"

#include "app/phonebook/import/workbook_readers.h"
#include "app/phonebook/import/zip_package.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {
// Start of an OLE compound file: BIFF workbooks and password-encrypted Office files.
const QByteArray kCompoundFileMagic = QByteArrayLiteral("\xD0\xCF\x11\xE0");

// An OpenDocument package has its content.xml and no Office Open XML content types.
bool isOpenDocumentPackage(const QString &fileName)
{
    ZipPackage package(fileName);
    return package.hasPart(QStringLiteral("content.xml")) && !package.hasPart(QStringLiteral("[Content_Types].xml"));
}
} // namespace

void SheetTable::beginRow()
{
    // The previous row has to be put in order while it is still the last one, because dropping its
    // duplicate cells later would shift the cells that the following row starts point to.
    sortLastRow();
    m_rowStarts.push_back(uint32_t(m_cells.size()));
}

void SheetTable::addCell(int column, QStringView text)
{
    if (text.isEmpty() || column < 0)
        return;
    // A cell added before any beginRow opens row 0 itself, since m_rowStarts.back() needs a row.
    if (m_rowStarts.empty())
        beginRow();
    // The first cell of a row is in order by definition; after it each column must be strictly
    // greater, so a repeated column also marks the row for sorting.
    const bool inOrder = m_cells.size() == m_rowStarts.back() || m_cells.back().column < uint32_t(column);
    m_lastRowSorted = m_lastRowSorted && inOrder;
    m_cells.push_back({uint32_t(column), uint32_t(m_text.size()), uint32_t(text.size())});
    m_text.append(text);
    m_columnCount = std::max(m_columnCount, column + 1);
}

void SheetTable::finish()
{
    // No further beginRow will come to sort the last row, so it is done here.
    sortLastRow();
    // A row that starts at the end of m_cells holds no cell. Empty rows between filled ones stay,
    // which keeps the row numbers true to the sheet.
    while (!m_rowStarts.empty() && m_rowStarts.back() == m_cells.size())
        m_rowStarts.pop_back();
    m_text.squeeze();
    m_cells.shrink_to_fit();
    m_rowStarts.shrink_to_fit();
}

// Cells of a row arrive in column order from every well-formed file; a row that did not is
// sorted once (a later cell of the same column wins), so lookups can search by column.
void SheetTable::sortLastRow()
{
    if (m_lastRowSorted || m_rowStarts.empty())
        return;
    const auto first = m_cells.begin() + m_rowStarts.back();
    std::stable_sort(first, m_cells.end(), [](const Cell &a, const Cell &b) { return a.column < b.column; });
    // Walking backwards makes unique keep the last added of equal columns, as the stable sort left
    // them in order of arrival. The kept cells gather at the end, so the front is erased: columns
    // 2 "a", 0 "b", 2 "c" sort to 0 "b", 2 "a", 2 "c" and end as 0 "b", 2 "c".
    const auto last = std::unique(std::make_reverse_iterator(m_cells.end()), std::make_reverse_iterator(first),
                                  [](const Cell &a, const Cell &b) { return a.column == b.column; });
    m_cells.erase(first, last.base());
    m_lastRowSorted = true;
}

QString SheetTable::text(int row, int column) const
{
    if (row < 0 || row >= sheetRowCount() || column < 0)
        return QString();
    // A row's cells run up to the start of the next row, or to the end of m_cells for the last
    // one.
    const auto first = m_cells.begin() + m_rowStarts[size_t(row)];
    const auto last =
        size_t(row) + 1 < m_rowStarts.size() ? m_cells.begin() + m_rowStarts[size_t(row) + 1] : m_cells.end();
    const auto found = std::lower_bound(first, last, uint32_t(column),
                                        [](const Cell &cell, uint32_t col) { return cell.column < col; });
    if (found == last || found->column != uint32_t(column))
        return QString();
    return m_text.mid(found->offset, found->length);
}

Workbook::Reading Workbook::readingFor(const QString &fileName)
{
    const bool streamed = fileName.endsWith(QLatin1String("XLSX"), Qt::CaseInsensitive) ||
                          fileName.endsWith(QLatin1String("ODS"), Qt::CaseInsensitive);
    return streamed ? Reading::Xlsx : Reading::Xls;
}

std::unique_ptr<Workbook> Workbook::open(const QString &fileName, AppError &error)
{
    if (!QFileInfo(fileName).isFile()) {
        error = detail::workbookError(WorkbookError::CannotOpen, fileName);
        return nullptr;
    }
    // The file's first bytes pick the reader, so a workbook saved under the other extension still opens.
    QFile file(fileName);
    // A file that cannot be opened or is empty gives no magic, and the name alone then decides.
    const QByteArray magic = file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
    bool zipped = readingFor(fileName) == Reading::Xlsx;
    // A password-encrypted .xlsx is a compound file too, so it goes to the XLS reader despite its
    // name.
    if (magic == kCompoundFileMagic)
        zipped = false;
    else if (magic.startsWith("PK"))
        zipped = true;
    std::unique_ptr<Workbook> workbook;
    if (!zipped)
        workbook = detail::openXlsWorkbook(fileName, error);
    else if (isOpenDocumentPackage(fileName))
        workbook = detail::openOdsWorkbook(fileName, error);
    else
        workbook = detail::openXlsxWorkbook(fileName, error);
    if (workbook && workbook->sheetNames().isEmpty()) {
        error = {WorkbookError::NoSuchSheet,
                 QStringLiteral("Το βιβλίο «%1» δεν έχει κανένα φύλλο εργασίας.").arg(QFileInfo(fileName).fileName())};
        return nullptr;
    }
    return workbook;
}

QString numberCellText(double value)
{
    if (!std::isfinite(value))
        return QString();
    // Below 1e15 a double holds every whole number exactly, so 6971234567.0 becomes "6971234567".
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::asprintf("%.0f", value);
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3".
    return QString::asprintf("%.15g", value);
}

QString shownNumberText(double value, const QString &shown)
{
    // 1e7 is the smallest number of eight digits. 6971234567 shown as "6.97E+09" is rewritten in
    // full, while 1234567 shown as "1,234,567" stays as shown.
    const bool phoneSized = value == std::trunc(value) && std::fabs(value) >= 1e7 && std::fabs(value) < 1e15;
    if (shown.isEmpty() || (phoneSized && (shown.contains(u',') || shown.contains(u'E', Qt::CaseInsensitive))))
        return numberCellText(value);
    return shown;
}

namespace detail {

AppError workbookError(int number, const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    switch (number) {
    case WorkbookError::CannotOpen:
        return {number, QStringLiteral("Δεν είναι δυνατό να ανοίξει το αρχείο «%1».").arg(name)};
    case WorkbookError::NotAWorkbook:
        return {number, QStringLiteral("Το αρχείο «%1» δεν είναι βιβλίο Excel ή είναι κατεστραμμένο.").arg(name)};
    case WorkbookError::PasswordProtected:
        return {number, QStringLiteral("Το βιβλίο «%1» προστατεύεται με κωδικό πρόσβασης. Αφαιρέστε τον κωδικό "
                                       "στο πρόγραμμα λογιστικών φύλλων (για παράδειγμα το LibreOffice Calc) και "
                                       "δοκιμάστε ξανά.")
                            .arg(name)};
    case WorkbookError::NoSuchSheet:
        return {number, QStringLiteral("Το βιβλίο «%1» δεν έχει το φύλλο εργασίας που ζητήθηκε.").arg(name)};
    // An unlisted number is replaced by ReaderUnavailable, so number and message always agree.
    default:
        return {WorkbookError::ReaderUnavailable,
                QStringLiteral("Η μορφή του βιβλίου «%1» δεν υποστηρίζεται.").arg(name)};
    }
}

bool isEncryptedOfficeFile(const QString &fileName)
{
    // The stream's name sits in the compound file's directory, in UTF-16LE.
    static const QByteArray marker = QByteArrayLiteral("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0");
    constexpr qint64 chunk = 1 << 20;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.read(4) != kCompoundFileMagic)
        return false;
    // The magic check consumed four bytes; the search starts again from the beginning.
    file.seek(0);
    QByteArray tail;
    while (!file.atEnd()) {
        const QByteArray block = tail + file.read(chunk);
        if (block.contains(marker))
            return true;
        // Keeps one byte less than the marker, so a marker cut by a chunk boundary is found whole
        // in the next block.
        tail = block.right(marker.size() - 1);
    }
    return false;
}

} // namespace detail

} // namespace orv
