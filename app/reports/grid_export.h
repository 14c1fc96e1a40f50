#pragma once

#include <QDate>
#include <QLocale>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

class QAbstractItemModel;
class QIODevice;
class QWidget;

namespace orv {
class Database;
}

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

// A grid over a query, read from the database row by row as an export walks it, so that a
// list of any length costs one row of memory: the headers of `shown` (the model the list is
// shown with) as row 0, an empty selector column 0, and below them `rows` rows of the query,
// each value as `display` writes it for its field (counted from 0). Reading the rows in order is fast; going back reads the
// query again from its start. Rows the query no longer has read as "".
class QueryGridSource final : public GridSource
{
public:
    using Display = std::function<QString(int field, const QVariant &value)>;
    QueryGridSource(Database &db, const QString &statement, const QVariantList &params, int rows,
                    const QAbstractItemModel *shown, Display display);
    int rowCount() const override { return m_rows + 1; }
    int columnCount() const override { return int(m_headers.size()) + 1; }
    QString text(int row, int column) const override;

private:
    bool seek(int record) const;

    Database &m_db;
    QString m_statement;
    QVariantList m_params;
    int m_rows;
    QStringList m_headers;
    Display m_display;
    mutable QSqlQuery m_query;
    mutable int m_at = -1;        // the record m_query stands on
    mutable int m_available = -1; // records the query gave before it ended; -1 while not known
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

// Tells which cell texts are numbers or dates as `locale` writes them (Greek: 1.234,5 and
// 20/12/2026). Made once per export from the locale; each cell is then one scan of its characters.
class CellReader final
{
public:
    explicit CellReader(const QLocale &locale);

    // The number a text stands for, when it is one that survives as a number: phone numbers
    // with '+' or leading zeros, and digit runs too long for a double, stay text.
    std::optional<double> number(QStringView text) const;
    // The date a text stands for (its time of day dropped), when it is one.
    std::optional<QDate> date(QStringView text) const;

private:
    enum class Order { DayMonthYear, MonthDayYear, YearMonthDay };
    std::optional<QDate> dateIn(QStringView text, Order order, QChar separator) const;

    QChar m_decimal;
    QChar m_group;
    Order m_order = Order::DayMonthYear;
    QChar m_dateSeparator = u'/';
};

// Writes a grid into a new .xlsx workbook, row by row so that memory stays flat whatever the
// size: grid cell (r, c) goes to sheet cell (r+1, c+1), header row and selector column
// included. Texts that are numbers in `locale` become numbers, dates become dates, the rest
// stays text; a grid style other than 0 sets the header row apart (bold, shaded, underlined).
class WorkbookExporter final
{
public:
    explicit WorkbookExporter(const QLocale &locale = QLocale()) : m_locale(locale) {}

    // Copies `rows` rows and `columns` columns counted from the grid's first row and column.
    bool exportToFile(const GridSource &grid, int rows, int columns, int gridStyle, const QString &sheetName,
                      const QString &path);
    QString errorString() const { return m_error; }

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
