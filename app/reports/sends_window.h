#pragma once

#include "app/reports/report_store.h"
#include "app/reports/status_run.h"
#include "app/reports/send_report.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace orv::reports {
class DeliveryChart;
}

namespace orv {

// "Αποστολές": the sends of the log with their delivery statuses, a chart of the chosen send and
// of the last 30 days, a status check of the chosen send and its resend to the failed numbers.
class SendsWindow final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SendsWindow)

public:
    explicit SendsWindow(reports::ReportStore &store, QWidget *parent = nullptr);

    // Re-reads the sends and keeps the chosen one chosen.
    void refresh();
    const QList<reports::SendSummary> &sends() const { return m_sends; }

    QTableWidget *sendList = nullptr;
    reports::DeliveryChart *sendChart = nullptr;
    reports::DeliveryChart *daysChart = nullptr;
    QLabel *progress = nullptr;
    QPushButton *checkButton = nullptr;
    QPushButton *resendButton = nullptr;
    QCheckBox *includeUnknown = nullptr;

Q_SIGNALS:
    // Recipients went back into the send window's queue: the send window should open with the
    // send's own sender and text (not with whatever text another window stored meanwhile).
    void resendQueued(const QString &sender, const QString &text);

private:
    void showChosen();
    void checkStatuses();
    void statusCheckFinished();
    void resendToFailed();
    std::optional<reports::SendSummary> chosen() const;

    reports::ReportStore &m_store;
    QList<reports::SendSummary> m_sends;
    bool m_busy = false;
    reports::StatusCheckRun *m_statusCheck;
};

} // namespace orv
