/*
 * Runs the modal dialog that reads a workbook, shows one of its sheets and hands rows to the phone
 * book import. openWorkbook replaces the workbook and loadSheet the sheet; both import buttons end
 * in importRows, which accepts the dialog only when the rows were stored. The handlers share
 * m_workbook, m_sheet, m_reading and m_shownSheet, so a sheet has to be loaded before rows are
 * taken from it. m_reading, set from the file name, decides which of the two grids is used and
 * whether the progress bar shows. Code that selects a list row blocks signals, because List1_Click
 * would otherwise run.
 */
#include "app/phonebook/import/excel_import_window.h"

#include "app/phonebook/group_chooser_window.h"
#include "app/phonebook/import/customer_import.h"
#include "app/phonebook/import/import_review.h"
#include "app/phonebook/import/import_rules.h"
#include "app/phonebook/import/sheet_model.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"
#include "common/ui/wait_cursor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace orv {

namespace {

const QString kCaption = QStringLiteral("Εισαγωγή απο Excel");
const QString kFileFilter = QStringLiteral("*.xls;*.xlsx;*.ods (*.xls *.xlsx *.ods *.XLS *.XLSX *.ODS)");
const QString kChooseColumn = QStringLiteral("Επιλέξτε τώρα την στήλη που περιέχει τα κινητά τηλέφωνα");
const QString kPleaseWait = QStringLiteral("Παρακαλώ περιμένετε...");
const QString kFinished = QStringLiteral("Η εισαγωγή τελείωσε");
const QString kNoRecords = QStringLiteral("Δεν υπάρχουν εγγραφές");
const QString kFixedLayoutQuestion = QStringLiteral(
    "Η ενέργεια θα προσθέσει τα δεδομένα απο ένα βιβλίο Excel το οποίο πρέπει να έχει στην 1η στήλη το όνομα, "
    "2η το τηλέφωνο, 3η στήλη Μεταβλητή 1, 4η στήλη Μεταβλητή 2, 5η στήλη Μεταβλητή 3. Θέλετε να συνεχίσετε;");
const QString kExcelMissing = QStringLiteral(
    "Το Microsoft Excel δείχνει ότι δεν είναι εγκατεστημένο ή αν πιστεύετε οτι το έχετε εγκαταστήσει σωστά, "
    "τότε η συγκεκριμένη έκδοση δεν υποστηρίζεται.");

QString rowCountText(int rows)
{
    return QStringLiteral("Υπάρχουν ") + QString::number(rows) + QStringLiteral(" εγγραφές");
}

// setModel does not take ownership, so the model must have another owner; here both models are
// children of the window. With word wrap off, one text line plus 6 pixels is enough for a row: a
// font height of 16 gives rows of 22.
QTableView *makeGrid(const char *name, SheetModel *model, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setHighlightSections(true);
    grid->setWordWrap(false);
    return grid;
}

} // namespace

// m_sheet begins as an empty table, so code that asks it for rows needs no null test before a
// workbook is opened. buildWindow has to come first in the body, as Command3 does not exist until
// it has run.
frmExcelImport::frmExcelImport(Database &db, RecordSet *customers, QWidget *parent)
    : QDialog(parent), m_db(db), m_customers(customers), m_sheet(std::make_shared<SheetTable>())
{
    buildWindow();
    keepEnterForObviousAction(this, Command3);
}

frmExcelImport::~frmExcelImport() = default;

void frmExcelImport::buildWindow()
{
    setObjectName(QStringLiteral("frmExcelImport"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    Frame1 = new QGroupBox(QStringLiteral("Φύλλα"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    List1 = new QListWidget(Frame1);
    List1->setObjectName(QStringLiteral("List1"));
    auto *frameLayout = new QVBoxLayout(Frame1);
    frameLayout->addWidget(List1);
    List1->setFixedHeight(List1->fontMetrics().height() * 4 + 8);

    m_model1 = new SheetModel(this);
    m_model2 = new SheetModel(this);
    MSFlexGrid1 = makeGrid("MSFlexGrid1", m_model1, this);
    MSFlexGrid2 = makeGrid("MSFlexGrid2", m_model2, this);
    MSFlexGrid2->hide();
    // Both grids lie in the same cell; loadSheet shows one and hides the other, so the visible one
    // takes the whole place.
    auto *grids = new QGridLayout;
    grids->addWidget(MSFlexGrid1, 0, 0);
    grids->addWidget(MSFlexGrid2, 0, 0);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label1->setMinimumHeight(Label1->fontMetrics().height() + 8);

    Command3 = new QPushButton(QStringLiteral("Εισαγωγή βιβλίου με μεταβλητές"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setDefault(true);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    Command2 = new QPushButton(QStringLiteral("Εισαγωγή"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    // Stays disabled until grid_Click has a column for it.
    Command2->setEnabled(false);
    Command1 = new QPushButton(QStringLiteral("Άνοιγμα Βιβλίου..."), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // Buttons in a QDialog are auto-default unless told otherwise, and a focused one would then
    // take Enter. The loop turns this off for the three buttons and the line after it gives it
    // back to Command3 alone.
    for (QPushButton *button : {Command3, Command2, Command1})
        button->setAutoDefault(false);
    Command3->setAutoDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Command3);
    buttons->addWidget(ProgressBar1, 1);
    buttons->addStretch();
    buttons->addWidget(Command2);
    buttons->addWidget(Command1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(grids, 1);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
    setFixedSize(680, 540);

    // Connected last, so nothing done while the window is being built reaches a handler.
    connect(Command1, &QPushButton::clicked, this, &frmExcelImport::Command1_Click);
    // currentRowChanged also fires when code moves the current row, which is why such changes
    // elsewhere hold a QSignalBlocker.
    connect(List1, &QListWidget::currentRowChanged, this, &frmExcelImport::List1_Click);
    for (QTableView *grid : {MSFlexGrid1, MSFlexGrid2}) {
        connect(grid, &QTableView::clicked, this, [this](const QModelIndex &index) { grid_Click(index.column()); });
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &frmExcelImport::grid_Click);
    }
    connect(Command2, &QPushButton::clicked, this, &frmExcelImport::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmExcelImport::Command3_Click);
}

// "Άνοιγμα Βιβλίου...": the chosen workbook replaces the one shown.
void frmExcelImport::Command1_Click()
{
    // openWorkbook touches no member before the file has opened, so an empty name or a failure
    // leaves the earlier sheet in place.
    const QString fileName = askForWorkbook();
    if (fileName.isEmpty() || !openWorkbook(fileName))
        return;
    showSheetLoaded();
}

// Another sheet of the open workbook; when it cannot be read the sheet shown stays.
void frmExcelImport::List1_Click()
{
    const int index = List1->currentRow();
    // Passes over a change without a workbook, a list with no current row (-1) and the sheet
    // already shown, which would only be read again.
    if (!m_workbook || index < 0 || index == m_shownSheet)
        return;
    // Reading blocks the window, so the label needs a turn of the event loop to be painted first.
    Label1->setText(kPleaseWait);
    UpdatePacer::letEventsRun();
    if (!loadSheet(index)) {
        // m_shownSheet still names the old sheet, as loadSheet changes it only after a good read.
        // Signals are blocked so that going back does not call this handler again, and
        // showRowCount replaces the waiting text.
        const QSignalBlocker blocker(List1);
        List1->setCurrentRow(m_shownSheet);
        showRowCount();
        return;
    }
    showSheetLoaded();
}

// Clicks on cells and on column headers both arrive here. The column counts from zero, so a click
// in the second column stores 1.
void frmExcelImport::grid_Click(int column)
{
    m_chosenColumn = column;
    Command2->setEnabled(true);
}

// "Εισαγωγή": the chosen column of every data row.
void frmExcelImport::Command2_Click()
{
    // Both import buttons store through importRows; they differ in how the rows are picked and in
    // the prompt for the group.
    importRows(columnImportRows(*m_sheet, m_chosenColumn, m_reading), kImportCategoryPrompt);
}

// "Εισαγωγή βιβλίου με μεταβλητές": a workbook of fixed layout, imported whole.
void frmExcelImport::Command3_Click()
{
    if (!askYesNo(kFixedLayoutQuestion, QString(), this))
        return;
    const QString fileName = askForWorkbook();
    if (fileName.isEmpty() || !openWorkbook(fileName))
        return;
    // Unlike Command1_Click, this shows the count without asking for a phone column.
    showRowCount();
    // A sheet with one data row ends here with a message when the reading is Xls; under the other
    // reading the same sheet only disables Command2 and goes on to importRows.
    if (m_sheet->dataRowCount() < 2) {
        if (m_reading == Workbook::Reading::Xls) {
            showMessage(kNoRecords, Dialogs::Icon::Critical, QString(), this);
            return;
        }
        Command2->setEnabled(false);
    }
    importRows(fixedLayoutImportRows(*m_sheet, m_chosenColumn, m_reading), kImportGroupPrompt);
}

QString frmExcelImport::askForWorkbook()
{
    Dialogs::FileRequest request;
    request.mode = Dialogs::FileRequest::Mode::Open;
    request.filter = kFileFilter;
    return Dialogs::instance().file(request, this);
}

// Opens into a local pointer and changes the window's state only on success. The result tells
// whether the workbook opened; a first sheet that cannot be read is reported by loadSheet itself.
bool frmExcelImport::openWorkbook(const QString &fileName)
{
    AppError error;
    std::unique_ptr<Workbook> workbook;
    {
        // The inner block ends the wait cursor before a message box can appear.
        const WaitCursor busy;
        workbook = Workbook::open(fileName, error);
    }
    if (!workbook) {
        showMessage(error.number == WorkbookError::ReaderUnavailable ? kExcelMissing : error.text(),
                    Dialogs::Icon::Critical, QString(), this);
        return false;
    }
    m_workbook = std::move(workbook);
    m_fileName = fileName;
    m_reading = Workbook::readingFor(fileName);
    // A new table and cleared models keep rows of the previous workbook from being shown or
    // imported if the first sheet then cannot be read.
    m_sheet = std::make_shared<SheetTable>();
    m_model1->clear();
    m_model2->clear();
    // -1 matches no sheet, so List1_Click accepts any row of the new list, the first included.
    m_shownSheet = -1;
    {
        // Clearing and filling the list can move the current row, and List1_Click would then load
        // a sheet in the middle of this change.
        const QSignalBlocker blocker(List1);
        List1->clear();
        List1->addItems(m_workbook->sheetNames());
    }
    loadSheet(0);
    return true;
}

// Shows one sheet in the grid of the reading in use. The ".xlsx" grid grows while the caption
// counts the rows read.
bool frmExcelImport::loadSheet(int index)
{
    // Read into a table of its own: m_sheet, m_shownSheet and the grids stay as they were when the
    // read fails, which List1_Click relies on to go back.
    auto table = std::make_shared<SheetTable>();
    AppError error;
    bool read = false;
    {
        const WaitCursor busy;
        read = m_workbook->readSheet(index, *table, error);
    }
    if (!read) {
        showMessage(error.text(), Dialogs::Icon::Critical, QString(), this);
        return false;
    }
    m_sheet = table;
    m_shownSheet = index;
    {
        const QSignalBlocker blocker(List1);
        List1->setCurrentRow(index);
    }
    const bool xlsx = m_reading == Workbook::Reading::Xlsx;
    MSFlexGrid1->setVisible(!xlsx);
    MSFlexGrid2->setVisible(xlsx);
    if (!xlsx) {
        // This grid gets the whole sheet at once; the other one starts with no rows and has them
        // revealed in steps below.
        m_model1->setSheet(m_sheet);
        MSFlexGrid1->resizeColumnsToContents();
        return true;
    }
    const WaitCursor busy;
    m_model2->setSheet(m_sheet, 0);
    UpdatePacer pacer;
    const int rows = m_sheet->dataRowCount();
    for (int row = 1; row <= rows; ++row) {
        // The last row passes whatever the pacer says, so the grid ends complete. With 1000 rows
        // the steps before it depend on the time taken, but revealRows(1000) is sure to come; with
        // no rows the loop does not run.
        if (row == rows || pacer.due()) {
            m_model2->revealRows(row);
            setWindowTitle(QString::number(row));
            UpdatePacer::letEventsRun();
        }
    }
    // Sized once after the last step, as doing it at each step would slow the loop.
    MSFlexGrid2->resizeColumnsToContents();
    return true;
}

void frmExcelImport::showRowCount()
{
    Label1->setText(rowCountText(m_sheet->dataRowCount()));
}

// A sheet is shown: with at least two data rows the user is asked to pick the phone column.
void frmExcelImport::showSheetLoaded()
{
    showRowCount();
    if (m_sheet->dataRowCount() >= 2)
        showMessage(kChooseColumn, Dialogs::Icon::Question, QString(), this);
    else
        Command2->setEnabled(false);
}

// Reviews the rows against the phone book, asks for the group with `groupPrompt` and stores them
// in one transaction, with the caption showing the number being stored and, for ".xlsx", the
// progress bar following the sheet rows. A row that cannot be stored ends the import with nothing
// stored.
void frmExcelImport::importRows(const QList<WorkbookImportRow> &rows, const QString &groupPrompt)
{
    // Entries keep the order of `rows`, and the plan makes one row for each entry, so the index
    // given to progress() fits `rows` as well.
    QList<ImportEntry> entries;
    entries.reserve(rows.size());
    for (const WorkbookImportRow &row : rows)
        entries << row.entry;
    const bool showProgress = m_reading == Workbook::Reading::Xlsx;
    // Called by reviewAndStoreImport after the review. The progress bar is set up only once a
    // group was picked, so a cancelled import never shows it.
    const auto chooseGroup = [&]() {
        const std::optional<int> group = ChooseImportGroup(groupPrompt, m_db, this);
        if (group && showProgress) {
            ProgressBar1->setRange(0, m_sheet->dataRowCount() + 1);
            ProgressBar1->setValue(0);
            ProgressBar1->show();
        }
        return group;
    };
    // Called now and then, not for each row, so the bar may jump. A row without a caption leaves
    // the window title as it is.
    const auto progress = [&](int index) {
        const WorkbookImportRow &row = rows[index];
        if (!row.caption.isEmpty())
            setWindowTitle(row.caption);
        if (showProgress)
            ProgressBar1->setValue(row.sheetRow);
    };
    const std::optional<ImportOutcome> outcome =
        reviewAndStoreImport(entries, chooseGroup, m_db, m_customers, this, progress);
    // Hidden before the result is looked at, so that it goes away on success, failure and
    // cancelling alike.
    ProgressBar1->hide();
    // No outcome means the import ended before storing; the window stays open for another try, as
    // it does after a failed store.
    if (!outcome)
        return;
    if (!outcome->stored) {
        showMessage(outcome->error.text(), Dialogs::Icon::Critical, QString(), this);
        return;
    }
    showMessage(kFinished, Dialogs::Icon::Information, QString(), this);
    accept();
}

} // namespace orv
