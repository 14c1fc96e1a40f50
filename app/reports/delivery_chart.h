#pragma once

#include "app/reports/send_report.h"

#include <QWidget>

namespace orv::reports {

// A bar chart of delivery statuses, drawn with QPainter: one bar per status (one send) or one
// stacked bar per label (days), with a legend of the four statuses.
class DeliveryChart final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeliveryChart)

public:
    struct Bar
    {
        QString label;
        DeliveryCounts counts;
    };

    explicit DeliveryChart(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // One bar per status, each with its count above it.
    void showStatuses(const DeliveryCounts &counts);
    // One stacked bar per entry; only every `labelEvery`-th label is written under its bar.
    void showStacked(const QList<Bar> &bars, int labelEvery = 1);

    QString title() const { return m_title; }
    const QList<Bar> &bars() const { return m_bars; }

    static QColor colourOf(Delivery delivery);

    QSize sizeHint() const override { return {360, 220}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QList<Bar> m_bars;
    bool m_stacked = false;
    int m_labelEvery = 1;
};

} // namespace orv::reports
