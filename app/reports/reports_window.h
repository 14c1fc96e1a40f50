#pragma once

#include "app/reports/grid_export.h"
#include "app/reports/report_store.h"
#include "app/reports/status_run.h"
#include "app/reports/status_check.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableView;

namespace orv::reports {
class MessageListModel;
}

namespace orv {

// frmAnafores: the reports window — the sent log with filters, delivery-status check, HLR log and clean-up.
class frmAnafores final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAnafores)

public:
    explicit frmAnafores(QWidget *parent = nullptr);
    ~frmAnafores() override;

Q_SIGNALS:
    // The sent log was cleared and the window has closed: the program must end now.
    void programEnding();
    // Recipients of a send went back into the queue and the window has closed: the send
    // window should open with that send's sender and text.
    void sendWindowRequested(const QString &sender, const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void loadWindow();
    void DBCombo1_Click();
    void Command1_Click();
    void statusCheckFinished(const reports::StatusCheckRun::Result &result);
    void DBCombo2_Click();
    void Command2_Click();
    void Command3_Click();
    void Label15_Click();
    void MSFlexGrid1_MouseDown(const QPoint &position);
    void addRowsToOptOutList(int clickedRow);
    void exportToNotepad();
    void exportToExcel();
    void showSends();
    reports::QueryGridSource listForExport();

    bool showList(const reports::ListQuery &query, AppError *error);
    void applyColumnLayout();
    reports::StatusTally finalTally();
    void fillStatusFilter();
    void setSecondPanel(const QString &text);

    reports::ReportStore m_store;
    reports::ListQuery m_query;
    reports::MessageListModel *m_model;
    reports::StatusCheckRun *m_statusCheck;
    bool m_busy = false; // a check or deletion is running; further commands wait for it
    bool m_callerCursorDropped = false;

    QPushButton *Label15;
    QProgressBar *ProgressBar1;
    QComboBox *DBCombo1;
    QPushButton *Command1;
    QComboBox *DBCombo2;
    QPushButton *Command2;
    QPushButton *Command3;
    QTableView *MSFlexGrid1;
    QStatusBar *StatusBar1;
    QLabel *m_namePanel;
    QLabel *m_countPanel;
    QPushButton *m_sendsButton;
};

} // namespace orv
