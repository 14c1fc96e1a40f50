// The ".xls" reading: BIFF workbooks through freexl.
#include "app/phonebook/import/workbook_readers.h"

#include <freexl.h>

#include <QFile>

namespace orv::detail {

namespace {

// Owns the freexl handle from construction to destruction, which is why copying and moving are
// disabled: a second owner would close it twice. A position in m_sheetNames doubles as the freexl
// sheet index.
class XlsWorkbook final : public Workbook
{
public:
    XlsWorkbook(const void *handle, QString fileName, QStringList names)
        : m_handle(handle), m_fileName(std::move(fileName)), m_sheetNames(std::move(names))
    {
    }
    ~XlsWorkbook() override { freexl_close(m_handle); }
    Q_DISABLE_COPY_MOVE(XlsWorkbook)

    QStringList sheetNames() const override { return m_sheetNames; }
    bool readSheet(int index, SheetTable &table, AppError &error) override;

private:
    const void *m_handle;
    QString m_fileName;
    QStringList m_sheetNames;
};

// Gives a cell as text. Whole numbers print directly and doubles go through numberCellText; empty
// cells and other types fall to the default and become an empty string.
QString cellText(const FreeXL_CellValue &cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT: return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE: return numberCellText(cell.value.double_value);
    // freexl delivers dates and times already formatted as text, so these types share text_value
    // with the strings, in UTF-8.
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: return QString::fromUtf8(cell.value.text_value);
    default: return QString();
    }
}

bool XlsWorkbook::readSheet(int index, SheetTable &table, AppError &error)
{
    // Cleared before the checks, so a failed call leaves no rows of an earlier sheet behind.
    table = SheetTable();
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (index < 0 || index >= m_sheetNames.size()) {
        error = workbookError(WorkbookError::NoSuchSheet, m_fileName);
        return false;
    }
    // The size and cell calls below act on the active worksheet, so the selection has to come
    // first.
    if (freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) != FREEXL_OK ||
        freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK) {
        error = workbookError(WorkbookError::NotAWorkbook, m_fileName);
        return false;
    }
    for (unsigned int row = 0; row < rows; ++row) {
        table.beginRow();
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue cell;
            // A cell that can't be read is left out; the others keep their place because the
            // column number is passed along.
            if (freexl_get_cell_value(m_handle, row, column, &cell) == FREEXL_OK)
                table.addCell(column, cellText(cell));
        }
    }
    table.finish();
    return true;
}

int errorFor(int freexlResult)
{
    switch (freexlResult) {
    case FREEXL_FILE_NOT_FOUND: return WorkbookError::CannotOpen;
    case FREEXL_UNSUPPORTED_CHARSET: return WorkbookError::ReaderUnavailable;
    default: return WorkbookError::NotAWorkbook;
    }
}

} // namespace

std::unique_ptr<Workbook> openXlsWorkbook(const QString &fileName, AppError &error)
{
    const void *handle = nullptr;
    const int opened = freexl_open(QFile::encodeName(fileName).constData(), &handle);
    // Starts as unknown so that the test for a password below also works when the open failed and
    // nothing was filled in.
    unsigned int password = FREEXL_UNKNOWN;
    unsigned int sheetCount = 0;
    if (opened != FREEXL_OK || freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) != FREEXL_OK ||
        password == FREEXL_BIFF_OBFUSCATED ||
        freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK) {
        freexl_close(handle);
        int number = opened != FREEXL_OK ? errorFor(opened) : WorkbookError::NotAWorkbook;
        // A password shows in two ways: the BIFF flag, or a file freexl can't read as a workbook
        // that turns out to be an encrypted package. A missing file keeps CannotOpen, as its
        // number is not NotAWorkbook.
        if (password == FREEXL_BIFF_OBFUSCATED ||
            (number == WorkbookError::NotAWorkbook && isEncryptedOfficeFile(fileName)))
            number = WorkbookError::PasswordProtected;
        error = workbookError(number, fileName);
        return nullptr;
    }
    QStringList names;
    for (unsigned int i = 0; i < sheetCount; ++i) {
        const char *name = nullptr;
        const bool named = freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) == FREEXL_OK;
        // A sheet without a readable name still gets an entry, or the later names would point at
        // the wrong sheets.
        names << (named ? QString::fromUtf8(name) : QString());
    }
    return std::make_unique<XlsWorkbook>(handle, fileName, names);
}

} // namespace orv::detail
