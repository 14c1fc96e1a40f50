#pragma once

#include <QString>

namespace orv {

// A spreadsheet number format (Excel's format codes, as .xlsx files carry them) applied to a cell's
// value, so a message variable carries the text the user sees in the sheet: "10%", "1.235,50 €",
// "01/05/2026", "12.345". Numbers are shown with the Greek decimal comma and thousands dot, as
// Excel shows them on a Greek desktop. General, text and fraction formats, and a scientific
// format (which drops the digits of a phone number), give numberCellText(value) instead.
QString formattedNumber(double value, QStringView formatCode, bool date1904 = false);

// The format code of one of Excel's built-in number formats by id; empty for General or an
// unknown id.
QString builtInNumberFormat(int id);

} // namespace orv
