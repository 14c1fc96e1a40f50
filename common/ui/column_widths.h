#pragma once

class QFontMetrics;

namespace orv {

// Column widths measured in the list's own font, so that what matters is shown whole whatever
// font the desktop uses: a phone number ("+30" and ten digits) and a usual full name.
int phoneColumnWidth(const QFontMetrics &metrics);
int nameColumnWidth(const QFontMetrics &metrics);
int dateColumnWidth(const QFontMetrics &metrics); // a date as dd/mm/yyyy

} // namespace orv
