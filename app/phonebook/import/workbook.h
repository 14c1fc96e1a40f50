#pragma once

#include "common/apperror.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace orv {

// Error numbers of the workbook readers. ReaderUnavailable is the one the windows answer with
// the "spreadsheet program missing or unsupported" message.
namespace WorkbookError {
constexpr int ReaderUnavailable = ErrorNumber::ObjectRequired; // 420: no reader for this kind of file
constexpr int CannotOpen = 3051;                               // file missing or unreadable
constexpr int NotAWorkbook = 3274;                             // corrupt, truncated or not a workbook
constexpr int PasswordProtected = 3031;
constexpr int NoSuchSheet = 3011; // no sheets at all, or the sheet asked for
} // namespace WorkbookError

// One sheet as text: row 0 is the sheet's first row (the header), rows 1.. are the data rows.
// Cells are kept in one text buffer with a small index per non-empty cell, so a sheet of tens of
// thousands of rows costs little more than its text.
class SheetTable final
{
public:
    // Rows are added in order; cells of a row in any order. An empty text adds nothing.
    void beginRow();
    void addCell(int column, QStringView text);
    // Ends reading: drops trailing rows without any cell.
    void finish();

    int sheetRowCount() const { return int(m_rowStarts.size()); }
    int dataRowCount() const { return sheetRowCount() > 0 ? sheetRowCount() - 1 : 0; }
    int columnCount() const { return m_columnCount; }
    QString text(int row, int column) const; // "" for an empty or absent cell
    QString header(int column) const { return text(0, column); }

private:
    struct Cell
    {
        uint32_t column;
        uint32_t offset;
        uint32_t length;
    };
    void sortLastRow();

    QString m_text;
    std::vector<Cell> m_cells;
    std::vector<uint32_t> m_rowStarts; // index into m_cells where each row begins
    bool m_lastRowSorted = true;
    int m_columnCount = 0;
};

// An open workbook, read-only. The file is never written.
class Workbook
{
public:
    enum class Reading { Xls, Xlsx }; // Xlsx: every streamed package, OpenDocument included

    virtual ~Workbook() = default;

    // The workbook's worksheets by name, in workbook order.
    virtual QStringList sheetNames() const = 0;
    // Reads one sheet (0 = first). False with `error` set when it cannot be read.
    virtual bool readSheet(int index, SheetTable &table, AppError &error) = 0;

    // The reading a file name calls for: the streamed one of ".xlsx" (".ods" too) when it ends in
    // XLSX or ODS in any letter case.
    static Reading readingFor(const QString &fileName);
    // Opens a workbook with the reading its name calls for. Null with `error` set on failure;
    // a workbook without any worksheet is a failure too.
    static std::unique_ptr<Workbook> open(const QString &fileName, AppError &error);
};

// Text of a numeric cell as a spreadsheet shows it in the General format: whole numbers with all
// their digits (a ten-digit phone number stays ten digits, no exponent, no ".0"), others with up
// to 15 significant digits and a decimal point (a comma would split the cell under the import rules).
QString numberCellText(double value);

// The text of a numeric cell as the sheet shows it, unless that would cost a phone number its
// digits: a whole number of eight digits or more shown with a comma ("6,971,234,567",
// "6971234567,00") or in scientific form gives numberCellText(value), since the import rules
// split a cell at its commas.
QString shownNumberText(double value, const QString &shown);

} // namespace orv
