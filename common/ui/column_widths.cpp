#include "common/ui/column_widths.h"

#include <QFontMetrics>
#include <QString>

namespace orv {

namespace {

// Room for the cell's margins and a sort arrow in the heading.
int padded(int textWidth, const QFontMetrics &metrics)
{
    return textWidth + 3 * metrics.averageCharWidth();
}

} // namespace

int phoneColumnWidth(const QFontMetrics &metrics)
{
    return padded(metrics.horizontalAdvance(QStringLiteral("+306999999999")), metrics);
}

int nameColumnWidth(const QFontMetrics &metrics)
{
    return padded(metrics.horizontalAdvance(QStringLiteral("Γιώργος Παπαδόπουλος")), metrics);
}

int dateColumnWidth(const QFontMetrics &metrics)
{
    return padded(metrics.horizontalAdvance(QStringLiteral("28/12/2026")), metrics);
}

} // namespace orv
