#include "app/reports/grid_export.h"

#include "app/reports/xlsxwriter_library.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/net/codepage.h"
#include "common/ui/desktop.h"
#include "common/ui/dialogs.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orv::reports {

// ---- grid over a model ---------------------------------------------------------------------

ModelGridSource::ModelGridSource(QAbstractItemModel *model) : m_model(model)
{
    while (m_model->canFetchMore(QModelIndex()))
        m_model->fetchMore(QModelIndex());
}

int ModelGridSource::rowCount() const
{
    return m_model->rowCount() + 1;
}

int ModelGridSource::columnCount() const
{
    return m_model->columnCount() + 1;
}

QString ModelGridSource::text(int row, int column) const
{
    if (row < 0 || column <= 0 || row >= rowCount() || column >= columnCount())
        return {};
    if (row == 0)
        return m_model->headerData(column - 1, Qt::Horizontal, Qt::DisplayRole).toString();
    return m_model->data(m_model->index(row - 1, column - 1), Qt::DisplayRole).toString();
}

// ---- text report ---------------------------------------------------------------------------

namespace {

// Lays out items at print columns the way a line printer would: a column already passed
// moves the next item to a new line, at that column.
class PrintLine
{
public:
    explicit PrintLine(QString &out) : m_out(out) {}

    void print(const QString &text)
    {
        m_out += text;
        const qsizetype lastBreak = std::max(text.lastIndexOf(u'\n'), text.lastIndexOf(u'\r'));
        m_column = lastBreak >= 0 ? int(text.size() - lastBreak) : m_column + int(text.size());
    }

    void tab(int column)
    {
        if (m_column > column) {
            m_out += QStringLiteral("\r\n");
            m_column = 1;
        }
        m_out += QString(column - m_column, u' ');
        m_column = column;
    }

    void end()
    {
        m_out += QStringLiteral("\r\n");
        m_column = 1;
    }

private:
    QString &m_out;
    int m_column = 1; // print column of the next character, counted from 1
};

constexpr int kMsgidPrintColumn = 15;
constexpr int kStatusPrintColumn = 65;
constexpr int kFileAccessError = 75;

} // namespace

QString TextReportExporter::reportText(const GridSource &grid)
{
    QString out;
    PrintLine line(out);
    for (int row = 1; row < grid.rowCount(); ++row) {
        line.print(grid.text(row, PhoneColumn));
        line.tab(kMsgidPrintColumn);
        line.print(grid.text(row, MsgidColumn));
        line.tab(kStatusPrintColumn);
        line.print(grid.text(row, StatusColumn));
        line.end();
    }
    return out;
}

bool TextReportExporter::exportToDevice(const GridSource &grid, QIODevice *device)
{
    const QByteArray bytes = codepage::toWindows1253(reportText(grid));
    if (device->write(bytes) != bytes.size()) {
        m_error = device->errorString();
        return false;
    }
    return true;
}

bool TextReportExporter::exportToFile(const GridSource &grid, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    if (!exportToDevice(grid, &file)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}

void exportTextReport(const GridSource &grid, QWidget *parent)
{
    const QString path = folders::dataFile(QStringLiteral("report.txt"));
    TextReportExporter exporter;
    if (!exporter.exportToFile(grid, path)) {
        const AppError error{kFileAccessError, QStringLiteral("Δεν ήταν δυνατό να γραφτεί το αρχείο %1 (%2)")
                                                   .arg(QDir::toNativeSeparators(path), exporter.errorString())};
        showMessage(error.text(), Dialogs::Icon::Critical, QString(), parent);
        return;
    }
    if (!Desktop::instance().open(path))
        showMessage(QStringLiteral("Η λίστα γράφτηκε στο αρχείο %1").arg(QDir::toNativeSeparators(path)),
                    Dialogs::Icon::Information, QString(), parent);
}

// ---- workbook ------------------------------------------------------------------------------

std::optional<double> WorkbookExporter::cellNumber(const QString &text, const QLocale &locale)
{
    const QString t = text.trimmed();
    bool ok = false;
    const double value = locale.toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // A number the sheet would show differently from the grid is kept as text: a phone
    // number would lose its '+' or its leading zeros, a long id its last digits.
    const qsizetype first = (t.startsWith(u'-')) ? 1 : 0;
    if (t.startsWith(u'+'))
        return std::nullopt;
    if (t.size() > first + 1 && t[first] == u'0' && t[first + 1].isDigit())
        return std::nullopt;
    if (std::count_if(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }) > 15)
        return std::nullopt;
    return value;
}

std::optional<QDate> WorkbookExporter::cellDate(const QString &text, const QLocale &locale)
{
    const QString t = text.trimmed();
    // Most cells are plainly not dates; parsing them against every format would be slow.
    if (t.size() < 6 || t.size() > 32 || !t[0].isDigit() || !(t.contains(u'/') || t.contains(u'-') || t.contains(u'.')))
        return std::nullopt;
    const qsizetype blank = t.indexOf(u' ');
    const QString datePart = blank < 0 ? t : t.left(blank);
    const QString timePart = blank < 0 ? QString() : t.mid(blank + 1).trimmed();
    if (!timePart.isEmpty() && !QTime::fromString(timePart, QStringLiteral("H:mm:ss")).isValid() &&
        !QTime::fromString(timePart, QStringLiteral("H:mm")).isValid())
        return std::nullopt;

    QString localeFormat = locale.dateFormat(QLocale::ShortFormat);
    if (!localeFormat.contains(QStringLiteral("yyyy")))
        localeFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    for (const QString &format : {localeFormat, QStringLiteral("d/M/yyyy"), QStringLiteral("yyyy-MM-dd")}) {
        const QDate date = locale.toDate(datePart, format);
        if (date.isValid())
            return date;
    }
    // ISO date and time written together ("2026-12-20T10:15:00").
    const QDateTime iso = QDateTime::fromString(t, Qt::ISODate);
    if (iso.isValid())
        return iso.date();
    return std::nullopt;
}

namespace {

// The grid's selector column has no header; it stays outside the sheet's table, so its heading
// cell stays empty as on screen instead of carrying a made-up table column name.
int firstTableColumn(const GridSource &grid, int columns)
{
    return columns > 1 && grid.text(0, 0).trimmed().isEmpty() ? 1 : 0;
}

// Table column names must be present and unique.
std::vector<QByteArray> tableHeaders(const GridSource &grid, int firstColumn, int columns)
{
    std::vector<QByteArray> headers;
    QStringList seen;
    for (int column = firstColumn; column < columns; ++column) {
        QString name = grid.text(0, column).trimmed();
        if (name.isEmpty())
            name = QStringLiteral("Column%1").arg(column + 1);
        const QString base = name;
        for (int n = 2; seen.contains(name, Qt::CaseInsensitive); ++n)
            name = base + QString::number(n);
        seen << name;
        headers.push_back(name.toUtf8());
    }
    return headers;
}

} // namespace

bool WorkbookExporter::exportToFile(const GridSource &grid, int rows, int columns, int gridStyle,
                                    const QString &sheetName, const QString &path)
{
    m_error.clear();
    if (rows < 1 || columns < 1) {
        m_error = QStringLiteral("empty grid");
        return false;
    }
    const XlsxWriterLibrary *x = XlsxWriterLibrary::get(&m_error);
    if (!x)
        return false;
    const QByteArray file = QFile::encodeName(path);
    // Not in constant-memory mode: that mode cannot hold a table.
    lxw_workbook_options options{};
    lxw_workbook *workbook = x->workbook_new_opt(file.constData(), &options);
    if (!workbook) {
        m_error = QStringLiteral("cannot create %1").arg(path);
        return false;
    }
    const QByteArray name = sheetName.toUtf8();
    const bool nameUsable =
        !sheetName.isEmpty() && x->workbook_validate_sheet_name(workbook, name.constData()) == LXW_NO_ERROR;
    lxw_worksheet *sheet = x->workbook_add_worksheet(workbook, nameUsable ? name.constData() : nullptr);

    // The table writes the header row itself, from the column names.
    const int firstColumn = firstTableColumn(grid, columns);
    std::vector<QByteArray> headers = tableHeaders(grid, firstColumn, columns);
    const int tableWidth = columns - firstColumn;
    std::vector<lxw_table_column> tableColumns(tableWidth);
    std::vector<lxw_table_column *> columnList;
    for (int column = 0; column < tableWidth; ++column) {
        tableColumns[column] = {};
        tableColumns[column].header = headers[column].data();
        columnList.push_back(&tableColumns[column]);
    }
    columnList.push_back(nullptr);
    lxw_table_options table{};
    table.style_type = LXW_TABLE_STYLE_TYPE_LIGHT;
    table.style_type_number = uint8_t(std::clamp(gridStyle, 0, 21));
    table.columns = columnList.data();
    x->worksheet_add_table(sheet, 0, lxw_col_t(firstColumn), lxw_row_t(rows - 1), lxw_col_t(columns - 1), &table);

    lxw_format *dateFormat = x->workbook_add_format(workbook);
    x->format_set_num_format(dateFormat, "dd/mm/yyyy");
    std::vector<int> widths(columns, 0);
    for (int column = firstColumn; column < columns; ++column)
        widths[column] = int(headers[column - firstColumn].size());

    for (int row = 1; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QString text = grid.text(row, column);
            widths[column] = std::max(widths[column], int(text.size()));
            if (text.isEmpty())
                continue;
            if (const auto number = cellNumber(text, m_locale)) {
                x->worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(column), *number, nullptr);
            } else if (const auto date = cellDate(text, m_locale)) {
                lxw_datetime when{date->year(), date->month(), date->day(), 0, 0, 0.0};
                x->worksheet_write_datetime(sheet, lxw_row_t(row), lxw_col_t(column), &when, dateFormat);
            } else {
                // A cell that cannot be written (too long) is skipped; the export goes on.
                x->worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), text.toUtf8().constData(), nullptr);
            }
        }
    }
    // Column widths fitted to the longest text, within reason.
    for (int column = 0; column < columns; ++column)
        x->worksheet_set_column(sheet, lxw_col_t(column), lxw_col_t(column), std::clamp(widths[column] + 2, 6, 60),
                                nullptr);

    const lxw_error closed = x->workbook_close(workbook);
    if (closed != LXW_NO_ERROR) {
        m_error = QString::fromUtf8(x->lxw_strerror(closed));
        return false;
    }
    return true;
}

QString keptWorkbookPath(const QString &sheetName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = folders::dataDir();
    // Only letters, digits, blanks and dashes from the sheet name reach the file name.
    QString name = sheetName.isEmpty() ? QStringLiteral("Λίστα") : sheetName;
    for (QChar &ch : name)
        if (!ch.isLetterOrNumber() && ch != QLatin1Char(' ') && ch != QLatin1Char('-'))
            ch = QLatin1Char('_');
    return folder + QLatin1Char('/') + name + QLatin1Char('-') +
           Clock::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".xlsx");
}

void FlexGrid_To_Excel(const GridSource &TheFlexgrid, int TheRows, int TheCols, int GridStyle,
                       const QString &WorkSheetName, QWidget *parent)
{
    static const QString kXlsxMime =
        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    Desktop &desktop = Desktop::instance();
    const bool canOpen = desktop.hasHandler(kXlsxMime);
    QString path;
    if (canOpen) {
        // The workbook stays behind for the spreadsheet program, which opens it as a new document.
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/orvanta-XXXXXX.xlsx"));
        file.setAutoRemove(false);
        if (!file.open()) {
            showMessage(AppError{kFileAccessError, file.errorString()}.text(), Dialogs::Icon::Critical, QString(),
                        parent);
            return;
        }
        path = file.fileName();
    } else {
        path = keptWorkbookPath(WorkSheetName);
    }
    WorkbookExporter exporter;
    if (!exporter.exportToFile(TheFlexgrid, TheRows, TheCols, GridStyle, WorkSheetName, path)) {
        QFile::remove(path);
        showMessage(AppError{kFileAccessError, exporter.errorString()}.text(), Dialogs::Icon::Critical, QString(),
                    parent);
        return;
    }
    if (canOpen && desktop.open(path))
        return;
    showMessage(QStringLiteral("Δεν βρέθηκε πρόγραμμα λογιστικών φύλλων (όπως το LibreOffice Calc) για να ανοίξει "
                               "τη λίστα. Η λίστα αποθηκεύτηκε στο αρχείο:\n%1")
                    .arg(QDir::toNativeSeparators(path)),
                Dialogs::Icon::Information, QStringLiteral("Εξαγωγή λίστας"), parent);
}

} // namespace orv::reports
