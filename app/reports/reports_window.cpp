#include "app/reports/reports_window.h"

#include "app/reports/grid_export.h"
#include "app/reports/message_list_model.h"
#include "app/reports/sends_window.h"
#include "app/reports/status_check.h"
#include "app/reports/status_run.h"
#include "app/reports/status_words.h"
#include "app/storage/opt_out_adding.h"
#include "common/ui/column_widths.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"
#include "common/ui/wait_cursor.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTableView>

#include <algorithm>

namespace orv {

using namespace reports;

namespace {

// The window's measures are given in twips; 15 twips make one pixel at 96 dpi.
constexpr int px(int twips)
{
    return (twips + 7) / 15;
}

// Widths of the grid's columns (selector column 0 excluded), set once at load; 0 hides a column.
// Columns not named here keep the grid's default width.
struct ColumnWidth
{
    int column;
    int twips;
};
constexpr ColumnWidth kColumnWidths[] = {{1, 0}, {2, 1000}, {3, 0},  {4, 1300}, {5, 1000}, {6, 3684},
                                         {7, 0}, {9, 1200}, {10, 0}, {11, 0},   {12, 0}};
constexpr int kSelectorTwips = 300;
constexpr int kDateField = 1;
constexpr int kNameField = 3;
constexpr int kPhoneField = 4;
constexpr int kMessageFields = 13; // MESSAGEID to SMSFrom

void showError(const AppError &error, QWidget *parent)
{
    showMessage(error.text(), Dialogs::Icon::Question, QString(), parent);
}

Dialogs::Answer ask(const QString &text, Dialogs::Icon icon, std::optional<Dialogs::Answer> defaultAnswer,
                    QWidget *parent)
{
    Dialogs::Message box;
    box.text = text;
    box.icon = icon;
    box.buttons = Dialogs::Buttons::YesNo;
    box.defaultAnswer = defaultAnswer;
    return Dialogs::instance().message(box, parent);
}

} // namespace

frmAnafores::frmAnafores(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("Αναφορές"));
    setFixedSize(px(13485), px(8340));
    setModal(true);
    m_statusCheck = new StatusCheckRun(this);
    connect(m_statusCheck, &StatusCheckRun::progressed, this, [this](int done, const QString &text) {
        ProgressBar1->setValue(1 + done);
        if (!text.isEmpty())
            setSecondPanel(text);
    });
    connect(m_statusCheck, &StatusCheckRun::failed, this, [this](const AppError &failure) { showError(failure, this); });
    connect(m_statusCheck, &StatusCheckRun::finished, this, &frmAnafores::statusCheckFinished);

    const int rowHeight = px(405) - px(45) - 2;
    Label15 = new QPushButton(QStringLiteral("&Καθαρισμός"), this);
    Label15->setObjectName(QStringLiteral("Label15"));
    // The caption must stay whole in every look, whose padding may be wider than the original's.
    const int clearWidth = std::max(px(1395) - px(45) - 4, Label15->sizeHint().width());
    Label15->setGeometry(px(45), px(45), clearWidth, rowHeight);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    const int progressLeft = px(45) + clearWidth + 4;
    ProgressBar1->setGeometry(progressLeft, px(45), px(1395) + px(2625) - progressLeft, rowHeight);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setVisible(false);
    DBCombo1 = new QComboBox(this);
    DBCombo1->setObjectName(QStringLiteral("DBCombo1"));
    DBCombo1->setGeometry(px(4095), px(45), px(5625) - px(4095) - 4, rowHeight);
    DBCombo1->setPlaceholderText(QStringLiteral("Αποστολέας"));
    Command1 = new QPushButton(QStringLiteral("&Αναφορά"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(px(5625), px(45), px(7245) - px(5625) - 4, rowHeight);
    DBCombo2 = new QComboBox(this);
    DBCombo2->setObjectName(QStringLiteral("DBCombo2"));
    DBCombo2->setGeometry(px(7245), px(45), px(9360) - px(7245) - 4, rowHeight);
    DBCombo2->setPlaceholderText(QStringLiteral("Status"));
    Command2 = new QPushButton(QStringLiteral("&Διαγραφή"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(px(9360), px(45), px(11520) - px(9360) - 4, rowHeight);
    Command3 = new QPushButton(QStringLiteral("Προβολή &HLR"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setGeometry(px(11520), px(45), px(13485) - px(11520) - px(45), rowHeight);

    m_model = new MessageListModel(this);
    MSFlexGrid1 = new QTableView(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setGeometry(0, px(405), px(13470), px(7530));
    MSFlexGrid1->setModel(m_model);
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    MSFlexGrid1->setWordWrap(false);
    MSFlexGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    MSFlexGrid1->verticalHeader()->setFixedWidth(px(kSelectorTwips));
    MSFlexGrid1->verticalHeader()->setDefaultSectionSize(MSFlexGrid1->fontMetrics().height() + 4);
    MSFlexGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(0, px(405) + px(7530), width(), height() - px(405) - px(7530));
    m_namePanel = new QLabel(QStringLiteral("Vellamo Software Orvanta"), StatusBar1);
    m_countPanel = new QLabel(StatusBar1);
    m_countPanel->setObjectName(QStringLiteral("Panel2"));
    StatusBar1->addWidget(m_namePanel);
    StatusBar1->addWidget(m_countPanel, 1);
    m_sendsButton = new QPushButton(QStringLiteral("Αποστολές"), StatusBar1);
    m_sendsButton->setObjectName(QStringLiteral("cmdSends"));
    m_sendsButton->setToolTip(QStringLiteral("Οι αποστολές με την κατάσταση παράδοσης των μηνυμάτων τους"));
    StatusBar1->addPermanentWidget(m_sendsButton);

    connect(Label15, &QPushButton::clicked, this, &frmAnafores::Label15_Click);
    connect(DBCombo1, &QComboBox::activated, this, &frmAnafores::DBCombo1_Click);
    connect(Command1, &QPushButton::clicked, this, &frmAnafores::Command1_Click);
    connect(DBCombo2, &QComboBox::activated, this, &frmAnafores::DBCombo2_Click);
    connect(Command2, &QPushButton::clicked, this, &frmAnafores::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmAnafores::Command3_Click);
    connect(MSFlexGrid1, &QTableView::customContextMenuRequested, this, &frmAnafores::MSFlexGrid1_MouseDown);
    connect(m_sendsButton, &QPushButton::clicked, this, &frmAnafores::showSends);

    loadWindow();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    keepEnterForObviousAction(this);
}

// The list's query lives on the store's connection: the model goes before the store closes it.
frmAnafores::~frmAnafores()
{
    delete m_model;
}

// The window opens with the hourglass of its caller, which it drops once it is in front.
void frmAnafores::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_callerCursorDropped) {
        m_callerCursorDropped = true;
        if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
    QDialog::changeEvent(event);
}

void frmAnafores::loadWindow()
{
    fillStatusFilter();
    DBCombo1->addItems(m_store.senders());
    DBCombo1->setCurrentIndex(-1);
    AppError error;
    if (!showList(ListQuery::sentLog(), &error))
        showError(error, this);
    applyColumnLayout();
}

// Sender filter: the sent messages of the chosen sender.
void frmAnafores::DBCombo1_Click()
{
    if (m_busy)
        return;
    AppError error;
    if (!showList(ListQuery::bySender(DBCombo1->currentText()), &error))
        showError(error, this);
}

// Delivery-status check over the listed messages.
void frmAnafores::Command1_Click()
{
    if (m_busy)
        return;
    if (ask(QStringLiteral("Για να πάρετε αναφορά παράδοσης, απο την κεντρική οθόνη του προγράμματος πατήστε Live "
                           "αναφορά παράδοσης. Θέλετε να πάρετε αναφορά απο εδώ;"),
            Dialogs::Icon::Information, Dialogs::Answer::No, this) != Dialogs::Answer::Yes)
        return;
    m_busy = true;
    AppError error;
    const std::optional<QList<StatusRecord>> records = m_store.statusRecords(m_query, &error);
    if (!records)
        showError(error, this);
    const int total = records ? int(records->size()) : 0;
    ProgressBar1->setRange(0, total + 1);
    ProgressBar1->setValue(1);
    ProgressBar1->setVisible(true);
    setSecondPanel(QStringLiteral("Εγγραφές :") + QString::number(total));

    // The check runs as a job; the window waits for it with a busy pointer and stays until it ends.
    if (!records || !m_statusCheck->start(*records, m_store.database().path(), AccountSnapshot::current())) {
        statusCheckFinished({});
        return;
    }
    setCursor(Qt::BusyCursor);
}

void frmAnafores::statusCheckFinished(const StatusCheckRun::Result &result)
{
    unsetCursor();
    AppError error;
    if (!result.completed)
        showMessage(statusCheckStoppedMessage(result.checked, result.toCheck), Dialogs::Icon::Critical, QString(),
                    this);
    else
        showMessage(QStringLiteral("Ο έλεγχος τελείωσε. Κοιτάξτε την τελευταία στήλη για να δείτε την κατάσταση "
                                   "των μηνυμάτων"),
                    Dialogs::Icon::Information, QString(), this);
    if (!showList(m_query, &error))
        showError(error, this);
    ProgressBar1->setVisible(false);
    setSecondPanel(finalTally().text());
    fillStatusFilter(); // the check may have brought new statuses
    m_busy = false;
}

// Status filter: every message with the chosen status, sent or not. Failures are not shown.
void frmAnafores::DBCombo2_Click()
{
    if (m_busy)
        return;
    showList(ListQuery::byStatus(DBCombo2->currentData().toString()), nullptr);
}

// Deletes from the phone book the numbers whose messages carry the chosen status.
void frmAnafores::Command2_Click()
{
    if (m_busy)
        return;
    const QString status = DBCombo2->currentData().toString();
    if (ask(QStringLiteral("Η συγκεκριμένη ενέργεια θα διαγράψει απο την βάση δεδομένων τα τηλέφωνα που έχουν στο "
                           "Status την κατάσταση: ") +
                DBCombo2->currentText() + QStringLiteral(" Θέλετε να συνεχίσετε;"),
            Dialogs::Icon::Critical, Dialogs::Answer::No, this) != Dialogs::Answer::Yes)
        return;
    m_busy = true;
    AppError error;
    if (!showList(ListQuery::byStatus(status), &error))
        showError(error, this);
    const auto visiting = [this](const QString &phone) {
        setWindowTitle(QStringLiteral("Διαγραφή του ") + phone);
        QCoreApplication::processEvents();
    };
    std::optional<int> deleted;
    {
        WaitCursor busy;
        deleted = m_store.deleteCustomersByStatus(status, visiting, &error);
    }
    m_busy = false;
    if (!deleted) {
        showError(error, this);
        return;
    }
    showMessage(*deleted == 1 ? QStringLiteral("Η εργασία τελείωσε επιτυχώς. Διαγράφηκε 1 εγγραφή")
                              : QStringLiteral("Η εργασία τελείωσε επιτυχώς. Διαγράφηκαν ") + QString::number(*deleted) +
                                    QStringLiteral(" εγγραφές"),
                Dialogs::Icon::Information, QString(), this);
}

// The log of number lookups.
void frmAnafores::Command3_Click()
{
    if (m_busy)
        return;
    AppError error;
    if (!showList(ListQuery::hlrLog(), &error))
        showError(error, this);
}

// Clears the sent log; the program ends afterwards so no window keeps showing deleted rows.
void frmAnafores::Label15_Click()
{
    if (m_busy)
        return;
    if (ask(QStringLiteral("Θέλετε να διαγραφούν τα απεσταλμένα μηνύματα;"), Dialogs::Icon::Question, std::nullopt,
            this) != Dialogs::Answer::Yes)
        return;
    AppError error;
    bool cleared = false;
    {
        WaitCursor busy;
        cleared = m_store.clearSentLog(&error);
    }
    if (!cleared) {
        showError(error, this);
        return;
    }
    showMessage(QStringLiteral("Τα απεσταλμένα μηνύματα διαγράφτηκαν. Η εφαρμογή πρέπει να κλείσει για την ενημέρωση"),
                Dialogs::Icon::Information, QString(), this);
    reject();
    Q_EMIT programEnding();
}

// Right button on the grid: the two exports and, on a row, its number to the opt-out list.
void frmAnafores::MSFlexGrid1_MouseDown(const QPoint &position)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("mnuExport"));
    menu.addAction(QStringLiteral("Εξαγωγή λίστας σε σημειωματάριο"), this, &frmAnafores::exportToNotepad);
    menu.addAction(QStringLiteral("Εξαγωγή λίστας σε Excel"), this, &frmAnafores::exportToExcel);
    const QModelIndex clicked = MSFlexGrid1->indexAt(position);
    if (clicked.isValid()) {
        menu.addSeparator();
        menu.addAction(QStringLiteral("Προσθήκη στη λίστα διαγραφής"), this,
                       [this, row = clicked.row()] { addRowsToOptOutList(row); });
    }
    menu.exec(MSFlexGrid1->viewport()->mapToGlobal(position));
}

// The sends view; a resend to the failed closes the reports for the send window.
void frmAnafores::showSends()
{
    if (m_busy)
        return;
    SendsWindow window(m_store, this);
    std::optional<std::pair<QString, QString>> resent; // sender and text
    connect(&window, &SendsWindow::resendQueued, this,
            [&resent](const QString &sender, const QString &text) { resent.emplace(sender, text); });
    window.exec();
    if (resent) {
        accept();
        Q_EMIT sendWindowRequested(resent->first, resent->second);
        return;
    }
    // A status check there may have changed what the list shows.
    showList(m_query, nullptr);
}

// The numbers of the clicked row, or of every selected row when the clicked one is among them.
void frmAnafores::addRowsToOptOutList(int clickedRow)
{
    QList<int> rows{clickedRow};
    const QModelIndexList selected = MSFlexGrid1->selectionModel()->selectedRows();
    if (std::any_of(selected.begin(), selected.end(),
                    [clickedRow](const QModelIndex &i) { return i.row() == clickedRow; })) {
        rows.clear();
        for (const QModelIndex &index : selected)
            rows << index.row();
    }
    const int phoneColumn = m_model->record().indexOf(QStringLiteral("PHONE"));
    const int nameColumn = m_model->record().indexOf(QStringLiteral("CUSTOMERNAME"));
    if (phoneColumn < 0)
        return;
    QStringList numbers;
    for (const int row : rows)
        numbers << m_model->record(row).value(phoneColumn).toString();
    const QString note = rows.size() == 1 && nameColumn >= 0
                             ? m_model->record(rows.first()).value(nameColumn).toString().trimmed()
                             : QString();
    optout::askAndAdd(numbers, note, this);
}

void frmAnafores::exportToNotepad()
{
    WaitCursor busy;
    exportTextReport(listForExport(), this);
}

void frmAnafores::exportToExcel()
{
    WaitCursor busy;
    const QueryGridSource grid = listForExport();
    FlexGrid_To_Excel(grid, grid.rowCount(), grid.columnCount(), 1, QString(), this);
}

// The list as the grid shows it, read from the database as the export goes: the grid itself
// holds only the rows scrolled to.
QueryGridSource frmAnafores::listForExport()
{
    return QueryGridSource(m_store.database(), m_query.sql, m_query.parameters,
                           m_store.count(m_query, nullptr).value_or(m_model->rowCount()), m_model,
                           [messages = m_query.messages](int field, const QVariant &value) {
                               return MessageListModel::cellText(field, value, messages);
                           });
}

// Binds the list to a query and shows its record count; on failure the list stays as it was.
bool frmAnafores::showList(const ListQuery &query, AppError *error)
{
    AppError failure;
    std::optional<int> records = m_store.count(query, &failure);
    if (!records || !m_model->setListQuery(query, m_store.database(), &failure)) {
        if (error)
            *error = failure;
        return false;
    }
    m_query = query;
    applyColumnLayout();
    setSecondPanel(QStringLiteral("Εγγραφές : ") + QString::number(*records));
    return true;
}

// Column widths of the message list; they stay the same for every list the window shows.
// The widths were made for a small 8-point font: they grow with the grid's own font.
void frmAnafores::applyColumnLayout()
{
    constexpr double kDesignCharWidth = 5.0;
    const double scale = std::max(1.0, MSFlexGrid1->fontMetrics().averageCharWidth() / kDesignCharWidth);
    QHeaderView *header = MSFlexGrid1->horizontalHeader();
    for (const ColumnWidth &width : kColumnWidths) {
        const int section = width.column - 1;
        MSFlexGrid1->setColumnHidden(section, width.twips == 0);
        if (width.twips == 0)
            continue;
        int pixels = int(px(width.twips) * scale);
        // A whole number and a usual name are always shown, measured in the grid's font.
        if (section == kPhoneField)
            pixels = std::max(pixels, phoneColumnWidth(MSFlexGrid1->fontMetrics()));
        else if (section == kNameField)
            pixels = std::max(pixels, nameColumnWidth(MSFlexGrid1->fontMetrics()));
        else if (section == kDateField)
            pixels = std::max(pixels, dateColumnWidth(MSFlexGrid1->fontMetrics()));
        header->resizeSection(section, pixels);
    }
    // Fields the upgrade appends to MESSAGES after SMSFrom (the send id) are the program's own.
    for (int section = kMessageFields; section < header->count(); ++section)
        MSFlexGrid1->setColumnHidden(section, m_query.messages);
}

// After a check: the listed rows by what their statuses say of delivery.
StatusTally frmAnafores::finalTally()
{
    StatusTally tally;
    if (!m_query.messages) {
        for (int row = m_store.count(m_query, nullptr).value_or(0); row > 0; --row)
            tally.add(QString());
        return tally;
    }
    if (const auto records = m_store.statusRecords(m_query, nullptr)) {
        for (const StatusRecord &record : *records)
            tally.add(record.status.toString());
    }
    return tally;
}

// The status filter: every stored status, shown in Greek, the stored word kept as the item's data.
// A status chosen before stays chosen.
void frmAnafores::fillStatusFilter()
{
    const QVariant chosen = DBCombo2->currentData();
    DBCombo2->clear();
    for (const QString &status : m_store.statuses())
        DBCombo2->addItem(statusText(status), status);
    DBCombo2->setCurrentIndex(chosen.isValid() ? DBCombo2->findData(chosen) : -1);
}

void frmAnafores::setSecondPanel(const QString &text)
{
    m_countPanel->setText(text);
}

} // namespace orv
