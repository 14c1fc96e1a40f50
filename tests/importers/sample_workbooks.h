#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>

// Sample workbooks the importer tests write: ".xlsx" files through libxlsxwriter (a real
// producer), and hand-made packages for layouts it never writes.
namespace samples {

// One sheet: its name and rows (row 0 the header). A QString cell is written as text, a number as
// a number, a QDate as a date; an invalid QVariant leaves the cell empty.
using Rows = QList<QVariantList>;
using Sheet = QPair<QString, Rows>;

// With `inlineStrings` the library writes each text into its cell instead of a shared table.
bool writeXlsx(const QString &path, const QList<Sheet> &sheets, bool inlineStrings = false);

// A zip package of the given parts, written as they are.
bool writePackage(const QString &path, const QMap<QString, QByteArray> &parts);

// A one-sheet package around the given <sheetData> body and shared-string items.
bool writeSheetXml(const QString &path, const QByteArray &sheetData, const QByteArray &sharedItems = {});

// A head, `repeats` copies of `unit` and a tail, written to the package piece by piece and
// compressed as hard as zlib can: the body of a zip bomb without holding it in memory.
struct Repeated
{
    QByteArray head;
    QByteArray unit;
    qint64 repeats = 0;
    QByteArray tail;
};

// The one-sheet package of writeSheetXml with a repeated <sheetData> body and shared items.
bool writeSheetBomb(const QString &path, const Repeated &sheetData, const Repeated &sharedItems = {});

// An OpenDocument spreadsheet of one sheet whose <table:table> holds `rows` (its body may repeat,
// as for writeSheetBomb).
bool writeOds(const QString &path, const Repeated &rows, const QString &sheetName = QStringLiteral("Φύλλο1"));

// A LibreOffice Calc template (tests/fixtures/calc-template.ods or .xlsx: a header and customers
// saved by Calc) grown to `customers` rows: the first customer's row of Calc's own XML repeated,
// each with its own name ("Πελάτης N"), mobile (6900000000 + N), discount and balance, and every
// part written back in the template's order and compression. Row N of the sheet is customer N.
bool growCalcTemplate(const QString &templatePath, const QString &path, int customers);
// What the grown sheet shows in row N for the name, mobile, discount and balance.
QStringList calcCustomerRow(int customer);

} // namespace samples

Q_DECLARE_METATYPE(samples::Repeated)
