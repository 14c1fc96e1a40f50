/*
 * Lets the user open a CSV file, look at its rows, say which columns hold the contact's fields,
 * and send the rows on to be reviewed and stored. openFile() keeps the table and the proposed
 * columns, and the checkbox, the grid and the combo boxes are filled from them. From then on the
 * boxes hold the user's choice, and columns() reads it back. Each refresh runs showTable(),
 * fillColumnBoxes() and showColumns() in that order, since a box can only select an item it
 * already lists.
 */
#include "app/phonebook/import/csv_import_window.h"

#include "app/phonebook/group_chooser_window.h"
#include "app/phonebook/import/import_review.h"
#include "app/phonebook/import/sheet_model.h"
#include "common/ui/dialogs.h"
#include "common/ui/wait_cursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace orv {

namespace {

const QString kCaption = QStringLiteral("Εισαγωγή από αρχείο CSV");
const QString kFileFilter = QStringLiteral("Αρχεία CSV (*.csv *.CSV *.txt *.TXT)");
const QString kFinished = QStringLiteral("Η εισαγωγή τελείωσε");
const QString kRecognised = QStringLiteral("Οι στήλες αναγνωρίστηκαν από την επικεφαλίδα του αρχείου.");
const QString kChooseColumns =
    QStringLiteral("Επιλέξτε ποια στήλη έχει το όνομα, ποια το κινητό και ποιες τις μεταβλητές 1 έως 3.");
const QString kNoMobileColumn = QStringLiteral("Επιλέξτε πρώτα τη στήλη που έχει τα κινητά τηλέφωνα.");

// The separator's Greek name for the file label. The Greek question mark looks like a semicolon,
// hence its word here; whatever is neither semicolon nor tab is called a comma.
QString separatorName(QChar separator)
{
    if (separator == u';')
        return QStringLiteral("ερωτηματικό");
    if (separator == u'\t')
        return QStringLiteral("στηλοθέτης");
    return QStringLiteral("κόμμα");
}

// The table as the grid shows it: with a header row of the file's own, or "Στήλη 1", "Στήλη 2"...
// above rows that are all data.
std::shared_ptr<SheetTable> previewTable(const SheetTable &table, bool header)
{
    // Row 0 of the result is a heading row in both cases. A file of 3 lines gives 4 rows without a
    // header (a made-up heading and 3 of data) and 3 rows with one.
    auto shown = std::make_shared<SheetTable>();
    if (!header) {
        shown->beginRow();
        for (int column = 0; column < table.columnCount(); ++column)
            shown->addCell(column, QStringLiteral("Στήλη %1").arg(column + 1));
    }
    for (int row = 0; row < table.sheetRowCount(); ++row) {
        shown->beginRow();
        for (int column = 0; column < table.columnCount(); ++column)
            shown->addCell(column, table.text(row, column));
    }
    shown->finish();
    return shown;
}

// Selects the item that carries `value`. When no item does, findData() gives -1 and the first
// item, "(καμία)", is taken, so a column the box does not offer turns into no column.
void selectData(QComboBox *box, int value)
{
    const int index = box->findData(value);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace

frmCsvImport::frmCsvImport(Database &db, RecordSet *customers, QWidget *parent)
    : QDialog(parent), m_db(db), m_customers(customers)
{
    buildWindow();
}

// The widgets and the model are children of the window, so Qt deletes them with it.
frmCsvImport::~frmCsvImport() = default;

void frmCsvImport::buildWindow()
{
    setObjectName(QStringLiteral("frmCsvImport"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    cmdOpen = new QPushButton(QStringLiteral("Άνοιγμα αρχείου..."), this);
    cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
    lblFile = new QLabel(this);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    chkHeader = new QCheckBox(QStringLiteral("Η πρώτη γραμμή είναι επικεφαλίδα (δεν εισάγεται)"), this);
    chkHeader->setObjectName(QStringLiteral("chkHeader"));

    auto makeBox = [this](const char *name) {
        auto *box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        // The width follows the fixed minimum of 18 characters and not the longest item, so a long
        // heading in a file cannot stretch the window.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(18);
        return box;
    };
    cboName = makeBox("cboName");
    cboSurname = makeBox("cboSurname");
    cboMobile = makeBox("cboMobile");
    cboVariable[0] = makeBox("cboVariable1");
    cboVariable[1] = makeBox("cboVariable2");
    cboVariable[2] = makeBox("cboVariable3");
    auto *left = new QFormLayout;
    left->addRow(QStringLiteral("Όνομα:"), cboName);
    left->addRow(QStringLiteral("Επώνυμο:"), cboSurname);
    left->addRow(QStringLiteral("Κινητό:"), cboMobile);
    auto *right = new QFormLayout;
    for (int i = 0; i < 3; ++i)
        right->addRow(QStringLiteral("Μεταβλητή %1:").arg(i + 1), cboVariable[i]);
    auto *boxes = new QHBoxLayout;
    boxes->addLayout(left);
    boxes->addLayout(right);

    m_model = new SheetModel(this);
    grdPreview = new QTableView(this);
    grdPreview->setObjectName(QStringLiteral("grdPreview"));
    grdPreview->setModel(m_model);
    grdPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPreview->verticalHeader()->hide();
    grdPreview->setWordWrap(false);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblStatus->setWordWrap(true);

    cmdImport = new QPushButton(QStringLiteral("Εισαγωγή"), this);
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    // Disabled until openFile() has read a file, so that cmdImport_Click() finds a table and
    // filled boxes.
    cmdImport->setEnabled(false);
    cmdCancel = new QPushButton(QStringLiteral("Άκυρο"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press one
    // of them.
    for (QPushButton *button : {cmdOpen, cmdImport, cmdCancel})
        button->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(cmdOpen);
    top->addWidget(lblFile, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdImport);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(chkHeader);
    layout->addLayout(boxes);
    layout->addWidget(grdPreview, 1);
    layout->addWidget(lblStatus);
    layout->addLayout(buttons);
    resize(760, 560);

    connect(cmdOpen, &QPushButton::clicked, this, &frmCsvImport::cmdOpen_Click);
    // clicked() is sent for the user's clicks but not for setChecked(). With toggled(), the
    // setChecked() in openFile() would run the handler while the boxes still belong to the
    // previous file.
    connect(chkHeader, &QCheckBox::clicked, this, &frmCsvImport::chkHeader_Click);
    connect(cmdImport, &QPushButton::clicked, this, &frmCsvImport::cmdImport_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmCsvImport::cmdOpen_Click()
{
    Dialogs::FileRequest request;
    request.mode = Dialogs::FileRequest::Mode::Open;
    request.filter = kFileFilter;
    const QString fileName = Dialogs::instance().file(request, this);
    // An empty name means that no file was chosen; what the window shows stays as it is.
    if (!fileName.isEmpty())
        openFile(fileName);
}

bool frmCsvImport::openFile(const QString &fileName)
{
    // The reading goes into a local first. If it fails, the file opened before, its table and the
    // choices in the boxes remain usable. The inner block ends the wait cursor before a message
    // can appear.
    CsvReading reading;
    {
        const WaitCursor busy;
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            reading.error = AppError{WorkbookError::CannotOpen, QStringLiteral("Δεν είναι δυνατό να ανοίξει το αρχείο «%1».")
                                                                      .arg(QFileInfo(fileName).fileName())};
        } else {
            reading = readCsv(file, fileName);
        }
    }
    if (reading.error) {
        showMessage(reading.error->text(), Dialogs::Icon::Critical, QString(), this);
        return false;
    }
    m_reading = std::move(reading);
    const std::optional<ContactColumns> recognised = recogniseHeader(m_reading.table);
    m_headerRecognised = recognised.has_value();
    // A recognised header decides the columns; without one they are guessed from the cells.
    // m_headerRecognised remembers which it was, for the status text.
    m_recognised = recognised.value_or(guessColumns(m_reading.table));
    lblFile->setText(QStringLiteral("%1 (διαχωριστικό: %2)")
                         .arg(QFileInfo(fileName).fileName(), separatorName(m_reading.separator)));
    // Must come before showTable() and fillColumnBoxes(), which both read the checkbox to decide
    // what row 0 is.
    chkHeader->setChecked(m_recognised.header);
    showTable();
    fillColumnBoxes();
    showColumns(m_recognised);
    cmdImport->setEnabled(true);
    return true;
}

void frmCsvImport::chkHeader_Click()
{
    // Read before fillColumnBoxes() clears the boxes. The header changes only the headings and not
    // the column numbers, so a mobile chosen in column 2 is selected again afterwards.
    const ContactColumns chosen = columns();
    showTable();
    fillColumnBoxes();
    showColumns(chosen);
}

// "Εισαγωγή": the rows with the chosen columns, reviewed against the phone book, into one group.
void frmCsvImport::cmdImport_Click()
{
    const ContactColumns chosen = columns();
    // Only -1, no column, is refused. AllPhoneColumns is -2 and passes, as the mobile is then
    // chosen among the phone columns.
    if (chosen.mobile == -1) {
        showMessage(kNoMobileColumn, Dialogs::Icon::Warning, QString(), this);
        return;
    }
    QList<ImportEntry> entries;
    {
        const WaitCursor busy;
        entries = csvEntries(m_reading.table, chosen);
    }
    // The group chooser is handed over as a callback, so the review decides when to ask for the
    // group.
    const std::optional<ImportOutcome> outcome = reviewAndStoreImport(
        entries, [this] { return ChooseImportGroup(kImportCategoryPrompt, m_db, this); }, m_db, m_customers, this);
    // Without an outcome there is nothing to report. The window stays open with its choices, as it
    // does after a failed store, and the user can try again.
    if (!outcome)
        return;
    if (!outcome->stored) {
        showMessage(outcome->error.text(), Dialogs::Icon::Critical, QString(), this);
        return;
    }
    showMessage(kFinished, Dialogs::Icon::Information, QString(), this);
    accept();
}

ContactColumns frmCsvImport::columns() const
{
    // Starts from the recognised columns because the boxes do not show everything: the phone
    // columns, their types and the birth date are carried over unchanged. The boxes must have been
    // filled before, since an empty box yields 0, which is the first column and not "none".
    ContactColumns chosen = m_recognised;
    chosen.header = chkHeader->isChecked();
    chosen.name = cboName->currentData().toInt();
    chosen.surname = cboSurname->currentData().toInt();
    chosen.mobile = cboMobile->currentData().toInt();
    for (int i = 0; i < 3; ++i)
        chosen.variables[i] = cboVariable[i]->currentData().toInt();
    return chosen;
}

void frmCsvImport::showTable()
{
    m_model->setSheet(previewTable(m_reading.table, chkHeader->isChecked()));
    grdPreview->resizeColumnsToContents();
    // The header line is not a record: 101 lines with a header count as 100.
    const int rows = m_reading.table.sheetRowCount() - (chkHeader->isChecked() ? 1 : 0);
    // The user may untick a recognised header; the text then asks for the columns again.
    lblStatus->setText(QStringLiteral("Υπάρχουν ") + QString::number(rows) + QStringLiteral(" εγγραφές. ") +
                       (m_headerRecognised && chkHeader->isChecked() ? kRecognised : kChooseColumns));
}

// Every box lists "(καμία)" and the columns by their heading; the mobile's box also offers the
// choice among all phone columns when the header named several.
void frmCsvImport::fillColumnBoxes()
{
    for (QComboBox *box : {cboName, cboSurname, cboMobile, cboVariable[0], cboVariable[1], cboVariable[2]}) {
        box->clear();
        box->addItem(QStringLiteral("(καμία)"), -1);
        for (int column = 0; column < m_reading.table.columnCount(); ++column) {
            const QString heading = chkHeader->isChecked() ? m_reading.table.header(column) : QString();
            // The heading is put in last, so a "%1" inside it is not taken for a placeholder.
            // Column 2 headed "Email" is listed as "3: Email" and carries the number 2.
            box->addItem(heading.isEmpty() ? QStringLiteral("Στήλη %1").arg(column + 1)
                                           : QStringLiteral("%1: %2").arg(column + 1).arg(heading),
                         column);
        }
    }
    // Inserted at 1 to keep "(καμία)" at index 0, where selectData() falls back to. It moves the
    // columns of this box down by one, so items are found by their data and not by their index.
    if (m_recognised.phones.size() > 1 || m_recognised.mobile == ContactColumns::AllPhoneColumns)
        cboMobile->insertItem(1, QStringLiteral("Το κινητό από όλα τα τηλέφωνα της επαφής"),
                              ContactColumns::AllPhoneColumns);
}

void frmCsvImport::showColumns(const ContactColumns &columns)
{
    selectData(cboName, columns.name);
    selectData(cboSurname, columns.surname);
    selectData(cboMobile, columns.mobile);
    for (int i = 0; i < 3; ++i)
        selectData(cboVariable[i], columns.variables[i]);
}

} // namespace orv
