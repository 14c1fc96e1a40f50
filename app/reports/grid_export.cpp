/*
 * Writes a grid of texts as a print-column report in Windows-1253 or as an xlsx workbook, and has
 * the desktop open the result. Both exporters read through GridSource; in the two sources here row
 * 0 holds the headers and column 0 is empty, one wrapping a model and the other walking a query
 * forwards. For the workbook, CellReader decides cell by cell whether a text becomes a number, a
 * date or stays text. The two free export functions choose the path, run the exporter and tell the
 * user of a failure or of where the file lies.
 */
#include "app/reports/grid_export.h"

#include "app/storage/database.h"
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
#include <QStringEncoder>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include <xlsxwriter.h>

namespace orv::reports {

// ---- grid over a model ---------------------------------------------------------------------

ModelGridSource::ModelGridSource(QAbstractItemModel *model) : m_model(model)
{
    // A model that loads in portions counts only the rows fetched so far, so all are fetched
    // before anyone asks for rowCount().
    while (m_model->canFetchMore(QModelIndex()))
        m_model->fetchMore(QModelIndex());
}

int ModelGridSource::rowCount() const
{
    // One more than the model has, for the header row; columnCount() likewise adds the empty
    // column 0.
    return m_model->rowCount() + 1;
}

int ModelGridSource::columnCount() const
{
    return m_model->columnCount() + 1;
}

QString ModelGridSource::text(int row, int column) const
{
    // Column 0 and positions outside the grid read as empty. Grid cell (1, 1) is therefore cell
    // (0, 0) of the model.
    if (row < 0 || column <= 0 || row >= rowCount() || column >= columnCount())
        return {};
    if (row == 0)
        return m_model->headerData(column - 1, Qt::Horizontal, Qt::DisplayRole).toString();
    return m_model->data(m_model->index(row - 1, column - 1), Qt::DisplayRole).toString();
}

// ---- grid over a query ----------------------------------------------------------------------

QueryGridSource::QueryGridSource(Database &db, const QString &statement, const QVariantList &params, int rows,
                                 const QAbstractItemModel *shown, Display display)
    : m_db(db), m_statement(statement), m_params(params), m_rows(std::max(rows, 0)), m_display(std::move(display))
{
    // The captions are copied, so `shown` is not needed after the constructor.
    for (int column = 0; column < shown->columnCount(); ++column)
        m_headers.append(shown->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
}

QString QueryGridSource::text(int row, int column) const
{
    if (row < 0 || column <= 0 || row >= rowCount() || column >= columnCount())
        return {};
    if (row == 0)
        return m_headers.at(column - 1);
    // A query that yields fewer records than the row count promised leaves the remaining rows
    // empty.
    return seek(row - 1) ? m_display(column - 1, m_query.value(column - 1)) : QString();
}

// Brings the forward-only query to `record`, counted from 0; m_at is the record it stands on, -1
// before the first. Reading the rows in rising order runs the statement once, and several columns
// of one row cost no further step. Going back to an earlier record runs the statement again from
// the start.
bool QueryGridSource::seek(int record) const
{
    // Once the end has been met, m_available holds the number of records, and requests beyond it
    // no longer run the statement.
    if (m_available >= 0 && record >= m_available)
        return false;
    if (record < m_at || !m_query.isActive()) {
        m_query = m_db.forwardQuery(m_statement, m_params);
        m_at = -1;
    }
    while (m_at < record) {
        if (!m_query.next()) {
            // m_at still stands on the last record read, so an end met after record 4 means 5
            // records.
            m_available = m_at + 1;
            // Lets go of the finished query. An earlier record asked for later finds it inactive
            // and starts afresh.
            m_query = QSqlQuery();
            m_at = -1;
            return false;
        }
        ++m_at;
    }
    return true;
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
        // After a line break only the characters behind it count: "ab\ncd" has size 5 and its
        // break at 2, so the next character goes to column 3.
        m_column = lastBreak >= 0 ? int(text.size() - lastBreak) : m_column + int(text.size());
    }

    void tab(int column)
    {
        // From column 20, tab(15) starts a new line and adds 14 blanks. From column 15 it adds
        // nothing, because only a column already passed forces a new line.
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
    // Starts at 1 to leave the header row out of the report.
    for (int row = 1; row < grid.rowCount(); ++row) {
        line.print(grid.text(row, PhoneColumn));
        // A ten-digit phone ends with the line at column 11, so 4 blanks follow. A phone that
        // reaches past column 15 puts the id on the next line.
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
    // A write that takes only part of the bytes is a failure too, not just one that returns -1.
    if (device->write(bytes) != bytes.size()) {
        m_error = device->errorString();
        return false;
    }
    return true;
}

bool TextReportExporter::exportToFile(const GridSource &grid, const QString &path)
{
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed export
    // leaves an earlier report as it was.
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

namespace {

// Digits from `at` on, at most `most` of them; their count.
int digitsAt(QStringView text, qsizetype at, int most = std::numeric_limits<int>::max())
{
    int count = 0;
    // isDigit() also accepts digits of other scripts. The test against 128 keeps them out, since
    // valueOf() and from_chars reckon with '0' to '9' only.
    while (at + count < text.size() && count < most && text[at + count].isDigit() &&
           text[at + count].unicode() < 128)
        ++count;
    return count;
}

// Expects ASCII digits, as counted by digitsAt(). The callers pass at most five of them, so the
// int cannot overflow.
int valueOf(QStringView digits)
{
    int value = 0;
    for (QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

// "H:mm" or "H:mm:ss".
bool isTimeOfDay(QStringView text)
{
    const int hourDigits = digitsAt(text, 0, 2);
    if (hourDigits == 0 || valueOf(text.first(hourDigits)) > 23)
        return false;
    qsizetype at = hourDigits;
    for (int part = 0; part < 2 && at < text.size(); ++part) {
        // Up to three digits are counted and exactly two demanded, so "10:155" is refused instead
        // of being read as 10:15.
        if (text[at] != u':' || digitsAt(text, at + 1, 3) != 2 || valueOf(text.sliced(at + 1, 2)) > 59)
            return false;
        at += 3;
    }
    // The position must have moved past the hour, so "10" alone is no time, and a fourth part as
    // in "10:15:00:00" leaves text over.
    return at == text.size() && at > hourDigits;
}

QChar firstCharacter(const QString &text)
{
    return text.isEmpty() ? QChar() : text.front();
}

} // namespace

CellReader::CellReader(const QLocale &locale)
    : m_decimal(firstCharacter(locale.decimalPoint())), m_group(firstCharacter(locale.groupSeparator()))
{
    // The short date format gives the order of day, month and year and their separator.
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(u'd');
    const qsizetype month = format.indexOf(u'M');
    const qsizetype year = format.indexOf(u'y');
    // The formats yyyy-MM-dd and M/d/yy are caught by these two tests. One like dd/MM/yyyy, with
    // day at 0 and month at 3, meets neither and leaves m_order at its initial value.
    if (year >= 0 && year < month && month < day)
        m_order = Order::YearMonthDay;
    else if (month >= 0 && month < day)
        m_order = Order::MonthDayYear;
    for (QChar c : format) {
        if (!c.isLetter()) {
            m_dateSeparator = c;
            break;
        }
    }
}

// Reads a number in the locale's notation; the whole text must be one. The shape is checked by
// position first, then the characters are copied without group separators and with a point as
// decimal mark, because from_chars knows no locale. With '.' for groups and ',' for decimals,
// "1.234,5" gives wholeEnd 5, decimalAt 5 and 5 digits, is copied as "1234.5" and returns 1234.5.
std::optional<double> CellReader::number(QStringView text) const
{
    const QStringView t = text.trimmed();
    std::array<char, 64> plain{};
    // The copy below writes at most one char for each character of the text, so this limit keeps
    // it inside `plain`.
    if (t.size() >= qsizetype(plain.size()))
        return std::nullopt;
    const qsizetype first = t.startsWith(u'-') ? 1 : 0;
    qsizetype at = first;
    // Whole part: plain digits, or one to three digits followed by groups of three; then the
    // fraction. Either may be missing ("12," and ",5"), not both.
    const int lead = digitsAt(t, at);
    int digits = lead;
    at += lead;
    if (lead > 0 && lead <= 3) {
        while (at < t.size() && t[at] == m_group) {
            // Where '.' separates groups, "1.23" has two digits after it and is refused, not read
            // as 123.
            if (digitsAt(t, at + 1, 4) != 3)
                return std::nullopt;
            at += 4;
            digits += 3;
        }
    }
    // Needed twice below. It shows a leading zero ("007" ends at 3 and stays text, "0,5" ends at 1
    // and passes), and it limits the dropping of group separators to the whole part.
    const qsizetype wholeEnd = at;
    const qsizetype decimalAt = (at < t.size() && t[at] == m_decimal) ? at : -1;
    if (decimalAt >= 0) {
        const int fraction = digitsAt(t, at + 1);
        at += 1 + fraction;
        digits += fraction;
    }
    // A lone "-" or "," ends here.
    if (digits == 0)
        return std::nullopt;
    if (at < t.size() && (t[at] == u'e' || t[at] == u'E')) {
        const qsizetype sign = (at + 1 < t.size() && (t[at + 1] == u'+' || t[at + 1] == u'-')) ? 1 : 0;
        const int power = digitsAt(t, at + 1 + sign);
        // An exponent mark needs digits after it, so "12e" is text while "12e3" and "12e+3" go on.
        if (power == 0)
            return std::nullopt;
        at += 1 + sign + power;
    }
    if (at != t.size())
        return std::nullopt;
    // A number the sheet would show differently from the grid is kept as text: a phone
    // number would lose its leading zeros, a long id its last digits.
    if (wholeEnd > first + 1 && t[first] == u'0')
        return std::nullopt;
    // A double keeps any 15 significant decimal digits, but not any 16. The digits of the exponent
    // are not in the count.
    if (digits > 15)
        return std::nullopt;

    std::size_t length = 0;
    for (qsizetype k = 0; k < t.size(); ++k) {
        if (k < wholeEnd && t[k] == m_group)
            continue;
        plain[length++] = k == decimalAt ? '.' : char(t[k].unicode());
    }
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + length, value);
    // A value beyond the range of double, such as 1e999, is reported as an error by from_chars and
    // stays text.
    if (error != std::errc() || end != plain.data() + length || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Tries one order and one separator. The digit counts run to one more than a part may have (5 for
// a year, 3 for a middle part), so an overlong run is noticed and refused, not cut short.
std::optional<QDate> CellReader::dateIn(QStringView text, Order order, QChar separator) const
{
    // Three runs of digits with one separator between them; the year has four digits.
    const int firstDigits = digitsAt(text, 0, 5);
    qsizetype at = firstDigits;
    if (firstDigits == 0 || at >= text.size() || text[at] != separator)
        return std::nullopt;
    const int secondDigits = digitsAt(text, at + 1, 3);
    const qsizetype second = at + 1;
    at = second + secondDigits;
    if (secondDigits == 0 || at >= text.size() || text[at] != separator)
        return std::nullopt;
    const qsizetype third = at + 1;
    const int thirdDigits = digitsAt(text, third, 5);
    if (third + thirdDigits != text.size())
        return std::nullopt;
    const int a = valueOf(text.first(firstDigits));
    const int b = valueOf(text.sliced(second, secondDigits));
    const int c = valueOf(text.sliced(third, thirdDigits));
    QDate date;
    if (order == Order::YearMonthDay) {
        if (firstDigits == 4 && secondDigits <= 2 && thirdDigits <= 2)
            date = QDate(a, b, c);
    } else if (thirdDigits == 4 && firstDigits <= 2 && secondDigits <= 2) {
        // In day-first order "20/12/2026" gives a = 20, b = 12 and c = 2026, hence QDate(2026, 12,
        // 20).
        date = order == Order::DayMonthYear ? QDate(c, b, a) : QDate(c, a, b);
    }
    // Dates the calendar lacks, such as 31/02/2026, have the right shape but come out invalid.
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<QDate> CellReader::date(QStringView text) const
{
    const QStringView t = text.trimmed();
    // Most cells are plainly not dates.
    if (t.size() < 6 || t.size() > 32 || !t[0].isDigit())
        return std::nullopt;
    qsizetype split = t.indexOf(u' ');
    if (split < 0)
        split = t.indexOf(u'T'); // ISO date and time written together ("2026-12-20T10:15:00")
    const QStringView datePart = split < 0 ? t : t.first(split);
    const QStringView timePart = split < 0 ? QStringView() : t.sliced(split + 1).trimmed();
    // A tail that is no time of day makes the whole cell text. A proper one is checked and then
    // dropped: "20/12/2026 10:15" returns 20 December 2026.
    if (split >= 0 && !isTimeOfDay(timePart))
        return std::nullopt;
    // The locale's order goes first and decides where two would fit: "03/04/2026" is 4 March if
    // the locale writes month first with '/', otherwise 3 April. In that month-first locale
    // "25/12/2026" fails as month 25 and is then read day first.
    for (const auto &[order, separator] : {std::pair{m_order, m_dateSeparator}, std::pair{Order::DayMonthYear, QChar(u'/')},
                                           std::pair{Order::YearMonthDay, QChar(u'-')}}) {
        if (const auto found = dateIn(datePart, order, separator))
            return found;
    }
    return std::nullopt;
}

bool WorkbookExporter::exportToFile(const GridSource &grid, int rows, int columns, int gridStyle,
                                    const QString &sheetName, const QString &path)
{
    m_error.clear();
    if (rows < 1 || columns < 1) {
        m_error = QStringLiteral("empty grid");
        return false;
    }
    const QByteArray file = QFile::encodeName(path);
    // Constant memory: each row goes to disk once written, so a large grid costs no more than a small one.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(file.constData(), &options);
    if (!workbook) {
        m_error = QStringLiteral("cannot create %1").arg(path);
        return false;
    }
    const QByteArray name = sheetName.toUtf8();
    // A name the sheet rules forbid, one over 31 characters for example, does not stop the export;
    // given null, the library names the sheet itself.
    const bool nameUsable =
        !sheetName.isEmpty() && workbook_validate_sheet_name(workbook, name.constData()) == LXW_NO_ERROR;
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nameUsable ? name.constData() : nullptr);

    // Stays null for style 0, meaning no format. The library ignores a blank cell without a
    // format, so empty captions leave a cell only in the styled sheet.
    lxw_format *headerFormat = nullptr;
    if (gridStyle != 0) {
        headerFormat = workbook_add_format(workbook);
        format_set_bold(headerFormat);
        format_set_bg_color(headerFormat, 0xD9E1F2);
        format_set_bottom(headerFormat, LXW_BORDER_THIN);
    }
    lxw_format *dateFormat = workbook_add_format(workbook);
    format_set_num_format(dateFormat, "dd/mm/yyyy");

    const CellReader reader(m_locale);
    // Cell texts go to the library in UTF-8 through one buffer, not a new one per cell.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray buffer;
    // The pointer returned is good until the next call, which overwrites the buffer, so two
    // results must not be held at once. The extra byte is for the closing zero.
    const auto utf8 = [&](const QString &text) {
        buffer.resize(encoder.requiredSpace(text.size()) + 1);
        char *end = encoder.appendToBuffer(buffer.data(), text);
        *end = '\0';
        return buffer.constData();
    };
    std::vector<int> widths(columns, 0);
    // Rows have to be written from top to bottom: in constant memory mode a row already left is on
    // disk and takes no more cells.
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QString text = grid.text(row, column);
            // Counted in characters, captions included. The width set at the end adds 2 and stays
            // within 6 to 60, so a longest text of 10 gives 12 and one of 100 gives 60.
            widths[column] = std::max(widths[column], int(text.size()));
            const auto r = lxw_row_t(row);
            const auto c = lxw_col_t(column);
            // Captions are written as text even where they look like a number or a date.
            if (row == 0) {
                if (text.isEmpty())
                    worksheet_write_blank(sheet, r, c, headerFormat);
                else
                    worksheet_write_string(sheet, r, c, utf8(text), headerFormat);
                continue;
            }
            if (text.isEmpty())
                continue;
            // Only these two readers turn a text into a value. Anything else, even "=A1+1", goes
            // in as a plain string and not as a formula.
            if (const auto number = reader.number(text)) {
                worksheet_write_number(sheet, r, c, *number, nullptr);
            } else if (const auto date = reader.date(text)) {
                // The time fields are 0 because CellReader::date() passes on no time.
                lxw_datetime when{date->year(), date->month(), date->day(), 0, 0, 0.0};
                worksheet_write_datetime(sheet, r, c, &when, dateFormat);
            } else {
                // A cell that cannot be written (too long) is skipped; the export goes on.
                worksheet_write_string(sheet, r, c, utf8(text), nullptr);
            }
        }
    }
    // Column widths fitted to the longest text, within reason.
    for (int column = 0; column < columns; ++column)
        worksheet_set_column(sheet, lxw_col_t(column), lxw_col_t(column), std::clamp(widths[column] + 2, 6, 60),
                             nullptr);

    // The xlsx file is put together here and the library frees the workbook, on failure too, so
    // neither it nor its sheet and formats may be used afterwards.
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR) {
        m_error = QString::fromUtf8(lxw_strerror(closed));
        return false;
    }
    return true;
}

QString keptWorkbookPath(const QString &sheetName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a usable documents folder the workbook goes to the program's data folder.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = folders::dataDir();
    // Only letters, digits, blanks and dashes of the sheet name reach the file name.
    QString name = sheetName.isEmpty() ? QStringLiteral("Λίστα") : sheetName;
    // A sheet name like "Sent 12/2026" becomes "Sent 12_2026", so a slash in it cannot point to
    // another folder.
    for (QChar &ch : name) {
        if (!ch.isLetterOrNumber() && ch != u' ' && ch != u'-')
            ch = u'_';
    }
    // The time, down to the second, keeps exports of the same list apart, as in "Sent
    // 12_2026-20261220-101500.xlsx".
    return folder + u'/' + name + u'-' + Clock::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           QStringLiteral(".xlsx");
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
        // Only the name is kept. The file object closes at the end of this block, and the exporter
        // then writes the workbook over the empty file.
        path = file.fileName();
    } else {
        path = keptWorkbookPath(WorkSheetName);
    }
    WorkbookExporter exporter;
    if (!exporter.exportToFile(TheFlexgrid, TheRows, TheCols, GridStyle, WorkSheetName, path)) {
        // Clears away the empty temporary file or a half-written workbook.
        QFile::remove(path);
        showMessage(AppError{kFileAccessError, exporter.errorString()}.text(), Dialogs::Icon::Critical, QString(),
                    parent);
        return;
    }
    // If a handler was named but the file could not be opened, the message below gives the
    // temporary path, where the workbook still lies.
    if (canOpen && desktop.open(path))
        return;
    showMessage(QStringLiteral("Δεν βρέθηκε πρόγραμμα λογιστικών φύλλων (όπως το LibreOffice Calc) για να ανοίξει "
                               "τη λίστα. Η λίστα αποθηκεύτηκε στο αρχείο:\n%1")
                    .arg(QDir::toNativeSeparators(path)),
                Dialogs::Icon::Information, QStringLiteral("Εξαγωγή λίστας"), parent);
}

} // namespace orv::reports
