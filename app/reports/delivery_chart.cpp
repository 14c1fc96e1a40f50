/*
 * Paints delivery counts as bars, in two modes that share one list. showStatuses() splits one set
 * of counts into bars of a single status, showStacked() takes bars that may mix them, and both
 * just store their input and ask for a repaint. paintEvent() takes room for the title and legend
 * at the top and the labels at the bottom, then draws both kinds of bar with the same loop.
 */
#include "app/reports/delivery_chart.h"

#include <QPainter>

#include <algorithm>

namespace orv::reports {

namespace {
// Segments are stacked in this order from the baseline up; the legend and the single bars follow
// it from left to right.
constexpr Delivery StackOrder[] = {Delivery::Delivered, Delivery::Pending, Delivery::Unknown, Delivery::Failed};
} // namespace

DeliveryChart::DeliveryChart(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(240, 160);
}

QColor DeliveryChart::colourOf(Delivery delivery)
{
    switch (delivery) {
    case Delivery::Delivered: return QColor(0x2e, 0x7d, 0x32);
    case Delivery::Failed: return QColor(0xc6, 0x28, 0x28);
    case Delivery::Pending: return QColor(0xf9, 0xa8, 0x25);
    case Delivery::Unknown: break;
    }
    return QColor(0x9e, 0x9e, 0x9e);
}

void DeliveryChart::setTitle(const QString &title)
{
    m_title = title;
    update();
}

void DeliveryChart::showStatuses(const DeliveryCounts &counts)
{
    m_bars.clear();
    for (const Delivery delivery : StackOrder) {
        DeliveryCounts one;
        // With one status filled in, the bar is painted as a stack of one segment. A status with
        // count 0 still gets its bar entry and label.
        one.add(delivery, counts.of(delivery));
        m_bars.append({deliveryCaption(delivery), one});
    }
    m_stacked = false;
    m_labelEvery = 1;
    update();
}

void DeliveryChart::showStacked(const QList<Bar> &bars, int labelEvery)
{
    m_bars = bars;
    m_stacked = true;
    // paintEvent() takes the bar's index modulo this value, so it must not be 0.
    m_labelEvery = std::max(1, labelEvery);
    update();
}

void DeliveryChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().base());
    const QFontMetrics metrics(font());
    const int line = metrics.height();

    // Title, then the legend on one line.
    QRect area = rect().adjusted(8, 6, -8, -6);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().text().color());
    painter.drawText(area.left(), area.top() + metrics.ascent(), m_title);
    painter.setFont(font());
    area.setTop(area.top() + line + 4);
    // The stacked bars need a legend; one bar per status is labelled under each bar (two lines).
    int labelLines = 2;
    if (m_stacked) {
        labelLines = 1;
        int x = area.left();
        for (const Delivery delivery : StackOrder) {
            painter.fillRect(x, area.top() + 2, line - 4, line - 4, colourOf(delivery));
            x += line;
            painter.drawText(x, area.top() + metrics.ascent(), deliveryCaption(delivery));
            x += metrics.horizontalAdvance(deliveryCaption(delivery)) + 12;
        }
        area.setTop(area.top() + line + 6);
    }

    // Bars above their labels, scaled to the largest.
    const QRect plot = area.adjusted(0, line + 2, 0, -(labelLines * line + 4));
    // The bars share one scale: in a plot 200 high, totals of 10 and 40 rise to 50 and 200.
    int largest = 0;
    for (const Bar &bar : std::as_const(m_bars))
        largest = std::max(largest, bar.counts.total());
    painter.setPen(palette().mid().color());
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    if (m_bars.isEmpty())
        return;
    // A plot 300 wide with 4 bars gives slots of 75 and bars of 52.5, centred in them. With very
    // many bars the width stops shrinking at 2.
    const double slot = double(plot.width()) / m_bars.size();
    const double barWidth = std::max(2.0, slot * 0.7);
    // The status names under narrow bars get a smaller font, down to a legible size.
    QFont labelFont = font();
    if (!m_stacked) {
        for (const Bar &bar : std::as_const(m_bars)) {
            for (const QString &word : bar.label.split(u' ')) {
                // Words are measured singly because the drawing wraps at blanks; the size that
                // fits the widest one serves all labels. A font set in pixels reports a point size
                // of -1 and is left as it is.
                while (QFontMetrics(labelFont).horizontalAdvance(word) > slot - 2 && labelFont.pointSizeF() > 6)
                    labelFont.setPointSizeF(labelFont.pointSizeF() - 0.5);
            }
        }
    }
    for (int i = 0; i < m_bars.size(); ++i) {
        const Bar &bar = m_bars.at(i);
        const double left = plot.left() + i * slot + (slot - barWidth) / 2;
        // Moves up by the height of each segment, so after the loop it marks the bar's upper edge,
        // where the total is written.
        double top = plot.bottom();
        for (const Delivery delivery : StackOrder) {
            const int count = bar.counts.of(delivery);
            // `largest` is the divisor below and is 0 when all counts are.
            if (count == 0 || largest == 0)
                continue;
            const double height = double(plot.height()) * count / largest;
            top -= height;
            painter.fillRect(QRectF(left, top, barWidth, height), colourOf(delivery));
        }
        painter.setPen(palette().text().color());
        // A status bar shows its 0, while an empty stacked bar goes without a number.
        if (!m_stacked || bar.counts.total() > 0) {
            const QString value = QString::number(bar.counts.total());
            // The box reaches one slot beyond the bar on both sides, giving room to numbers wider
            // than a narrow bar.
            painter.drawText(QRectF(left - slot, top - line - 1, barWidth + 2 * slot, line), Qt::AlignCenter, value);
        }
        // With 30 bars and a step of 7, bars 0, 7, 14, 21 and 28 are labelled.
        if (i % m_labelEvery == 0) {
            const QRectF under = m_stacked ? QRectF(left - slot, plot.bottom() + 3, barWidth + 2 * slot, line)
                                           : QRectF(plot.left() + i * slot, plot.bottom() + 3, slot, 2 * line);
            painter.setFont(labelFont);
            painter.drawText(under, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, bar.label);
            painter.setFont(font());
        }
    }
}

} // namespace orv::reports
