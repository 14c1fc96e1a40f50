#pragma once

#include "app/phonebook/import/workbook.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orv {

// One phone-book entry an importer is about to store.
struct ImportEntry
{
    ImportEntry() = default;
    ImportEntry(QString name, QString mobile, QStringList variables = {})
        : name(std::move(name)), mobile(std::move(mobile)), variables(std::move(variables))
    {
    }

    QString name;
    QString mobile;
    QStringList variables; // empty, or the three personalisation values
    bool numberedName = false; // the name is only the row's running number, not a customer's name
    QStringList otherNumbers;  // further numbers of the contact, shown but not stored
    QString birthDate;         // in its stored form (birth_date.h), or empty
    QString rejectedBirthDate; // a birthday the file gave that is no date, as given; not stored

    // Entries are equal when they store the same customer.
    bool operator==(const ImportEntry &other) const
    {
        return name == other.name && mobile == other.mobile && variables == other.variables &&
               birthDate == other.birthDate;
    }
};

// ---- Workbooks ----

// The number rule of both workbook imports, applied to the text of a phone cell.
struct WorkbookNumber
{
    QStringList pieces; // the cell split at every ","
    QString shown;      // the number with its prefix, before trimming (what the caption shows)
    QString mobile;     // what is stored

    bool twoPieces() const { return pieces.size() == 2; }
};
WorkbookNumber workbookNumber(const QString &cell);

// The name rule of the column import: the first column's text when the chosen column is the
// second and that text is not empty; else the first piece of a "name,number" cell; else the
// running number.
QString workbookName(const WorkbookNumber &number, int chosenColumn, const QString &firstColumn, int runningNumber);

// One row a workbook import stores, with the sheet row it came from.
struct WorkbookImportRow
{
    int sheetRow = 0; // 1 = first data row
    QString caption;  // what the window's caption shows while the row is stored; "" for none
    ImportEntry entry;
};

// "Εισαγωγή": every data row whose cell in the chosen column is not empty. The ".xls" reading
// numbers unnamed entries by imported rows, the ".xlsx" reading by sheet rows.
QList<WorkbookImportRow> columnImportRows(const SheetTable &sheet, int chosenColumn, Workbook::Reading reading);

// "Εισαγωγή βιβλίου με μεταβλητές": 1st column name, 2nd phone, 3rd to 5th the variables.
QList<WorkbookImportRow> fixedLayoutImportRows(const SheetTable &sheet, int chosenColumn, Workbook::Reading reading);

// ---- Text files ----

// An import file's text: UTF-8 when the bytes are valid UTF-8 (a byte-order mark is dropped),
// otherwise the Greek code page Windows-1253 that the program's own exports write.
QString decodeImportText(const QByteArray &bytes);

// The lines of a text, ended by LF, CR LF or CR; a final line end opens no further line.
QList<QStringView> textLines(QStringView text);

// One line of a text file, counted from 1: "name,number" or a bare number.
ImportEntry textLineEntry(QStringView line, int lineNumber);

// Longest line an import file may have; longer lines are not lists of phone numbers.
constexpr int kMaxImportLineLength = 1000;

// The entries of a whole text file; blank lines are skipped (they still count as lines). A file
// that is not text (it holds NUL bytes) or has an overlong line yields nothing and the error.
struct TextImport
{
    QList<ImportEntry> entries;
    std::optional<AppError> error;
};
TextImport textFileImport(const QByteArray &bytes);

// ---- Mail-client contacts ----

// The list line of a contact at `position` (from 1): "00007 | LastName FirstName | number", the
// name cut to 20 characters, every space taken out of the number. Nothing without a number.
std::optional<QString> contactListLine(int position, const QString &firstName, const QString &lastName,
                                       const QString &mobile);

// The entry a ticked list line imports: the name and the number, trimmed; nothing without a number.
std::optional<ImportEntry> contactLineEntry(const QString &line);

} // namespace orv
