#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>

class QAbstractItemModel;
class QIODevice;
class QWidget;

namespace orv::reports {

// The cells of a grid as the user sees it: row 0 is the header row, column 0 the row
// selector, cells outside the grid read as "".
class GridSource
{
public:
    virtual ~GridSource() = default;
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual QString text(int row, int column) const = 0;
};

// A grid over an item model: its headers as row 0, an empty selector column 0, the model's
// display texts below. Fetches every row a lazy model still holds back, so nothing is left out.
class ModelGridSource final : public GridSource
{
public:
    explicit ModelGridSource(QAbstractItemModel *model);
    int rowCount() const override;
    int columnCount() const override;
    QString text(int row, int column) const override;

private:
    QAbstractItemModel *m_model;
};

// Writes phone, message id and status of every data row as the text report: the id at print
// column 15, the status at print column 65, in Windows-1253 with CR LF line ends.
class TextReportExporter final
{
public:
    static constexpr int PhoneColumn = 5;
    static constexpr int MsgidColumn = 8;
    static constexpr int StatusColumn = 9;

    bool exportToDevice(const GridSource &grid, QIODevice *device);
    // Replaces the file only once the whole report is written; an old report stays otherwise.
    bool exportToFile(const GridSource &grid, const QString &path);
    QString errorString() const { return m_error; }

    // The lines of the report, without their line ends.
    static QString reportText(const GridSource &grid);

private:
    QString m_error;
};

// Writes a grid into a new .xlsx workbook: grid cell (r, c) goes to sheet cell (r+1, c+1), header
// row and selector column included. Texts that are numbers in `locale` become numbers, dates become
// dates, the rest stays text; one table with style `gridStyle` covers the whole range.
class WorkbookExporter final
{
public:
    explicit WorkbookExporter(const QLocale &locale = QLocale()) : m_locale(locale) {}

    // Copies `rows` rows and `columns` columns counted from the grid's first row and column.
    bool exportToFile(const GridSource &grid, int rows, int columns, int gridStyle, const QString &sheetName,
                      const QString &path);
    QString errorString() const { return m_error; }

    // The number a cell text stands for, when it is one that survives as a number: phone
    // numbers with '+' or leading zeros, and digit runs too long for a double, stay text.
    static std::optional<double> cellNumber(const QString &text, const QLocale &locale);
    // The date a cell text stands for (its time of day dropped), when it is one.
    static std::optional<QDate> cellDate(const QString &text, const QLocale &locale);

private:
    QLocale m_locale;
    QString m_error;
};

// The report window's text export: writes "report.txt" in the data folder and opens it with
// the desktop's text editor. A file that cannot be written is reported and changes nothing.
void exportTextReport(const GridSource &grid, QWidget *parent = nullptr);

// Where a workbook that no program can open is kept: the user's documents folder (the data folder
// when there is none), named after the sheet and the moment.
QString keptWorkbookPath(const QString &sheetName);

// Copies a grid into a new workbook in a temporary file and opens it with the desktop's
// spreadsheet program; without one, keeps the workbook in the documents folder and says where.
void FlexGrid_To_Excel(const GridSource &TheFlexgrid, int TheRows, int TheCols, int GridStyle,
                       const QString &WorkSheetName, QWidget *parent = nullptr);

} // namespace orv::reports
