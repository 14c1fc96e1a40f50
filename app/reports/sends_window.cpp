/*
 * Lists the logged sends in a table with two charts, and runs the status check and the resend on
 * the chosen row. refresh() is the one place that fills m_sends and the table, and a row number is
 * also the index into m_sends, which is how chosen() turns the selection into a send. A change of
 * selection leads to showChosen(), while the end of a check leads through statusCheckFinished()
 * back to refresh(). m_busy is set from the start of a check until its results have been read
 * again, and both commands refuse to run meanwhile.
 */
#include "app/reports/sends_window.h"

#include "app/reports/delivery_chart.h"
#include "app/reports/status_run.h"
#include "app/storage/schema.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"
#include "common/ui/wait_cursor.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orv {

using namespace reports;

namespace {
// The title of daysChart spells out the 30 days as text, so it has to change together with this
// number.
constexpr int ChartDays = 30;

// The last four captions stand in the order of the Delivery values, because refresh() writes the
// count of each kind into column 4 + kind: Pending has the value 2 and so lands in column 6.
const QStringList &columnHeaders()
{
    static const QStringList headers = {QStringLiteral("Ημερομηνία"), QStringLiteral("Αποστολέας"),
                                        QStringLiteral("Κείμενο"),    QStringLiteral("Μηνύματα"),
                                        deliveryCaption(Delivery::Delivered), deliveryCaption(Delivery::Failed),
                                        deliveryCaption(Delivery::Pending),   deliveryCaption(Delivery::Unknown)};
    return headers;
}

// The flags leave out ItemIsEditable, so a cell can be selected but not typed in. The item belongs
// to the table once setItem() has taken it. Counts are held as text, so sorting on them would put
// "10" before "9".
QTableWidgetItem *cell(const QString &text, bool number = false)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The queue of the send window: the database the phone book and the send window use.
QString queueDatabasePath()
{
    const QString chosen = schema::phoneBookDatabase();
    return chosen.isEmpty() ? folders::defaultDatabase() : chosen;
}

void showError(const AppError &error, QWidget *parent)
{
    showMessage(error.text(), Dialogs::Icon::Critical, QString(), parent);
}
} // namespace

SendsWindow::SendsWindow(ReportStore &store, QWidget *parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("frmSends"));
    setWindowTitle(QStringLiteral("Αποστολές"));
    setModal(true);
    m_statusCheck = new StatusCheckRun(this);
    // The lambda reads the member progress when the signal arrives, so it can be connected before
    // the label is created further down.
    connect(m_statusCheck, &StatusCheckRun::progressed, this, [this](int, const QString &text) { progress->setText(text); });
    connect(m_statusCheck, &StatusCheckRun::failed, this, [this](const AppError &failure) { showError(failure, this); });
    connect(m_statusCheck, &StatusCheckRun::finished, this, &SendsWindow::statusCheckFinished);

    sendList = new QTableWidget(0, int(columnHeaders().size()), this);
    sendList->setObjectName(QStringLiteral("grdSends"));
    sendList->setHorizontalHeaderLabels(columnHeaders());
    sendList->setSelectionBehavior(QAbstractItemView::SelectRows);
    sendList->setSelectionMode(QAbstractItemView::SingleSelection);
    sendList->setWordWrap(false);
    sendList->verticalHeader()->setVisible(false);
    sendList->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);

    sendChart = new DeliveryChart(this);
    sendChart->setObjectName(QStringLiteral("chartSend"));
    daysChart = new DeliveryChart(this);
    daysChart->setObjectName(QStringLiteral("chartDays"));
    daysChart->setTitle(QStringLiteral("Μηνύματα των τελευταίων 30 ημερών"));

    progress = new QLabel(this);
    progress->setObjectName(QStringLiteral("lblProgress"));
    checkButton = new QPushButton(QStringLiteral("Έλεγχος κατάστασης"), this);
    checkButton->setObjectName(QStringLiteral("cmdCheck"));
    resendButton = new QPushButton(QStringLiteral("Αποστολή ξανά στα αποτυχημένα"), this);
    resendButton->setObjectName(QStringLiteral("cmdResend"));
    includeUnknown = new QCheckBox(QStringLiteral("και στα άγνωστης κατάστασης"), this);
    includeUnknown->setObjectName(QStringLiteral("chkUnknown"));
    auto *closeButton = new QPushButton(QStringLiteral("Κλείσιμο"), this);

    auto *charts = new QHBoxLayout;
    charts->addWidget(sendChart, 1);
    charts->addWidget(daysChart, 2);
    auto *commands = new QHBoxLayout;
    commands->addWidget(checkButton);
    commands->addWidget(resendButton);
    commands->addWidget(includeUnknown);
    commands->addStretch();
    commands->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sendList, 3);
    layout->addLayout(charts, 2);
    layout->addWidget(progress);
    layout->addLayout(commands);
    resize(900, 620);

    connect(sendList, &QTableWidget::itemSelectionChanged, this, &SendsWindow::showChosen);
    connect(checkButton, &QPushButton::clicked, this, &SendsWindow::checkStatuses);
    connect(resendButton, &QPushButton::clicked, this, &SendsWindow::resendToFailed);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    keepEnterForObviousAction(this);

    // Comes last because refresh(), and the showChosen() it calls, use the table, both charts and
    // the two command buttons.
    refresh();
}

void SendsWindow::refresh()
{
    // A copy taken before m_sends is replaced, since chosen() looks the selected row up in the old
    // list.
    const std::optional<SendSummary> before = chosen();
    AppError error;
    const std::optional<QList<SendSummary>> read = sendSummaries(m_store.database(), &error);
    if (!read)
        showError(error, this);
    // A failed read gives an empty list: the table loses its rows and showChosen() then disables
    // both commands.
    m_sends = read.value_or(QList<SendSummary>());

    // Holds back itemSelectionChanged until the method returns, so showChosen() does not run on
    // half-filled rows; it is called once by hand at the end instead.
    const QSignalBlocker quiet(sendList);
    sendList->setRowCount(int(m_sends.size()));
    // The old choice is found again by id, because new sends shift the rows: a send chosen in row
    // 0 sits in row 1 after one newer send. If it is no longer listed, the newest send in row 0 is
    // chosen, and -1 means there is nothing to choose.
    int chosenRow = m_sends.isEmpty() ? -1 : 0;
    for (int row = 0; row < m_sends.size(); ++row) {
        const SendSummary &send = m_sends.at(row);
        if (before && before->id == send.id)
            chosenRow = row;
        sendList->setItem(row, 0, cell(send.at.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
        sendList->setItem(row, 1, cell(send.sender));
        sendList->setItem(row, 2, cell(firstWords(send.text)));
        sendList->setItem(row, 3, cell(QString::number(send.counts.total()), true));
        for (int kind = 0; kind < DeliveryKinds; ++kind)
            sendList->setItem(row, 4 + kind, cell(QString::number(send.counts.counts[kind]), true));
    }
    sendList->resizeColumnsToContents();
    sendList->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    if (chosenRow >= 0)
        sendList->selectRow(chosenRow);

    QList<DeliveryChart::Bar> bars;
    for (const DayCounts &day : lastDays(m_sends, Clock::currentDate(), ChartDays))
        bars.append({day.day.toString(QStringLiteral("d/M")), day.counts});
    daysChart->showStacked(bars, 5);
    showChosen();
}

// With single selection of whole rows the top row of the first range is the chosen row. The size
// check keeps a table row without an entry in m_sends from being looked up.
std::optional<SendSummary> SendsWindow::chosen() const
{
    const QList<QTableWidgetSelectionRange> ranges = sendList->selectedRanges();
    if (ranges.isEmpty() || ranges.first().topRow() >= m_sends.size())
        return std::nullopt;
    return m_sends.at(ranges.first().topRow());
}

void SendsWindow::showChosen()
{
    const std::optional<SendSummary> send = chosen();
    checkButton->setEnabled(send.has_value());
    resendButton->setEnabled(send.has_value());
    if (!send) {
        sendChart->setTitle(QStringLiteral("Καμία αποστολή"));
        sendChart->showStatuses({});
        return;
    }
    sendChart->setTitle(QStringLiteral("Αποστολή της ") + send->at.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    sendChart->showStatuses(send->counts);
}

// The delivery-status check of the chosen send's messages; the view and its charts follow.
void SendsWindow::checkStatuses()
{
    const std::optional<SendSummary> send = chosen();
    if (!send || m_busy)
        return;
    // Set before the records are read. Both ways on from here, a check that ends and one that
    // never starts, go through statusCheckFinished(), which clears it.
    m_busy = true;
    AppError error;
    const std::optional<QList<StatusRecord>> records = m_store.statusRecords(ListQuery::bySend(send->id), &error);
    // The check runs as a job; the view waits for it with a busy pointer.
    if (!records)
        showError(error, this);
    // The order of the test matters: records is dereferenced only after the read is known to have
    // succeeded. When no check starts, no finished() signal follows, so the clean-up is called
    // directly.
    if (!records || !m_statusCheck->start(*records, m_store.database().path(), AccountSnapshot::current())) {
        statusCheckFinished();
        return;
    }
    setCursor(Qt::BusyCursor);
}

// Also runs when no check could start, where resetting the cursor and the label changes nothing.
// m_busy is cleared only after refresh(), so neither command acts on the list from before the
// check.
void SendsWindow::statusCheckFinished()
{
    unsetCursor();
    progress->clear();
    refresh();
    m_busy = false;
}

// Puts the failed (and, when chosen, the unknown) recipients of the chosen send back into the
// send window's queue with the send's sender and text, for the user to send as a new send.
void SendsWindow::resendToFailed()
{
    const std::optional<SendSummary> send = chosen();
    if (!send || m_busy)
        return;
    AppError error;
    // The recipients come from the log itself, not from the counts in m_sends. A failed read or an
    // empty result returns before the queue is opened, so the queue stays as it was.
    const std::optional<QList<SentRecipient>> recipients =
        failedRecipients(m_store.database(), send->id, includeUnknown->isChecked(), &error);
    if (!recipients) {
        showError(error, this);
        return;
    }
    if (recipients->isEmpty()) {
        showMessage(QStringLiteral("Η αποστολή δεν έχει αποτυχημένα μηνύματα."), Dialogs::Icon::Information,
                    QString(), this);
        return;
    }
    Database queue(queueDatabasePath());
    if (!queue.isOpen()) {
        showError(queue.lastError(), this);
        return;
    }
    const int waiting = queue.scalar(QStringLiteral("SELECT COUNT(*) FROM MESSAGES WHERE SENTED=FALSE")).toInt();
    // The chain asks only when something is waiting and deletes only after a yes. A no does not
    // cancel the resend: the waiting messages stay and the recipients are queued alongside them. A
    // failed delete returns before anything is queued.
    if (waiting > 0 &&
        askYesNo(waiting == 1 ? QStringLiteral("Στην ουρά αποστολής περιμένει ήδη 1 μήνυμα. Να διαγραφεί, ώστε η νέα "
                                               "αποστολή να πάει μόνο στα αποτυχημένα;")
                              : QStringLiteral("Στην ουρά αποστολής περιμένουν ήδη %1 μηνύματα. Να διαγραφούν, ώστε "
                                               "η νέα αποστολή να πάει μόνο στα αποτυχημένα;")
                                    .arg(waiting),
                 QString(), this) &&
        !queue.execute(QStringLiteral("delete * from messages where sented=false"))) {
        showError(queue.lastError(), this);
        return;
    }
    if (!queueAgain(queue, *recipients, Clock::currentDate(), &error)) {
        showError(error, this);
        return;
    }
    showMessage(recipients->size() == 1 ? QStringLiteral("1 παραλήπτης μπήκε ξανά στην ουρά αποστολής.")
                                        : QStringLiteral("%1 παραλήπτες μπήκαν ξανά στην ουρά αποστολής.")
                                              .arg(recipients->size()),
                Dialogs::Icon::Information, QString(), this);
    // The dialog closes before the signal goes out, so a receiver that opens the send window does
    // not meet this modal one. The sender and text come from the local copy in send, whatever
    // happens to m_sends.
    accept();
    Q_EMIT resendQueued(send->sender, send->text);
}

} // namespace orv
