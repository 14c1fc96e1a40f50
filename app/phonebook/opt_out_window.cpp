/*
 * Shows the opt-out list in a searchable grid and lets the user add, remove and export numbers.
 * The window reads and removes through m_list, which works on the window's own connection to the
 * default database, while adding goes through optout::askAndAdd(). The model holds only a copy of
 * the entries, so a change becomes visible when reload() fetches them again. Both ways of adding,
 * typed and from a file, meet in askAndAdd() with the same note box and phone-book database.
 */
#include "app/phonebook/opt_out_window.h"

#include "app/phonebook/opt_out_asking.h"
#include "common/folders.h"
#include "common/ui/dialogs.h"
#include "common/ui/wait_cursor.h"

#include <QAbstractTableModel>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QVBoxLayout>

namespace orv {

namespace {
// A list file larger than this is refused rather than read into memory.
constexpr qint64 MaxListFileBytes = 64 * 1024 * 1024;
const QString TextFilter = QStringLiteral("Αρχεία κειμένου (*.txt);;Όλα τα αρχεία (*)");
} // namespace

// The entries shown in the grid: number, date added, note.
class OptOutModel final : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The whole content is swapped inside a model reset, so the view drops its old indexes and its
    // selection; row numbers taken before this call no longer mean anything.
    void setEntries(QList<OptOutList::Entry> entries)
    {
        beginResetModel();
        m_entries = std::move(entries);
        endResetModel();
    }
    const OptOutList::Entry &entry(int row) const { return m_entries.at(row); }

    // A flat table: a valid parent is a cell, and cells have no children, hence 0 here and in
    // columnCount().
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }

    // Roles other than the display text get an empty value, which leaves alignment, colours and
    // the like to the view's defaults.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const OptOutList::Entry &shown = m_entries.at(index.row());
        switch (index.column()) {
        case 0: return shown.phone;
        case 1: return QLocale().toString(shown.added, QStringLiteral("dd/MM/yyyy HH:mm"));
        default: return shown.note;
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        static const QStringList headers = {QStringLiteral("Τηλέφωνο"), QStringLiteral("Ημερομηνία"),
                                            QStringLiteral("Σημείωση")};
        // value() gives an empty string for a section past the three headings, where at() would
        // assert.
        return headers.value(section);
    }

private:
    QList<OptOutList::Entry> m_entries;
};

// m_list is built on *m_db, so m_db must stay declared before m_list: members are initialised in
// declaration order and destroyed in reverse. The model belongs to the window as its QObject
// parent.
frmOptOut::frmOptOut(QWidget *parent, Database *phoneBook)
    : QDialog(parent), m_db(std::make_unique<Database>(folders::defaultDatabase())),
      m_list(std::make_unique<OptOutList>(*m_db)), m_phoneBook(phoneBook), m_model(new OptOutModel(this))
{
    setWindowTitle(QStringLiteral("Λίστα διαγραφής"));
    setModal(true);
    resize(720, 480);

    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Αριθμοί που δεν θέλουν να λαμβάνουν μηνύματα"), this));
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Αναζήτηση :"), this));
    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setToolTip(QStringLiteral("Αναζήτηση στον αριθμό ή στη σημείωση"));
    search->addWidget(txtSearch, 1);
    left->addLayout(search);
    grdList = new QTableView(this);
    grdList->setObjectName(QStringLiteral("grdList"));
    grdList->setModel(m_model);
    grdList->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdList->verticalHeader()->hide();
    grdList->horizontalHeader()->setStretchLastSection(true);
    grdList->setColumnWidth(0, 130);
    grdList->setColumnWidth(1, 140);
    left->addWidget(grdList, 1);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    left->addWidget(lblCount);
    layout->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Αριθμοί (ένας σε κάθε γραμμή) :"), this));
    txtNumbers = new QPlainTextEdit(this);
    txtNumbers->setObjectName(QStringLiteral("txtNumbers"));
    txtNumbers->setFixedWidth(200);
    // Tab moves on to the note box instead of putting a tab character among the numbers.
    txtNumbers->setTabChangesFocus(true);
    right->addWidget(txtNumbers, 1);
    right->addWidget(new QLabel(QStringLiteral("Σημείωση :"), this));
    txtNote = new QLineEdit(this);
    txtNote->setObjectName(QStringLiteral("txtNote"));
    right->addWidget(txtNote);
    const auto button = [this, right](const QString &name, const QString &caption) {
        auto *created = new QPushButton(caption, this);
        created->setObjectName(name);
        // Push buttons in a dialog are auto-default unless told otherwise, so Enter in the search
        // or note box would press one of them.
        created->setAutoDefault(false);
        right->addWidget(created);
        return created;
    };
    cmdAdd = button(QStringLiteral("cmdAdd"), QStringLiteral("Προσθήκη στη λίστα"));
    cmdFromFile = button(QStringLiteral("cmdFromFile"), QStringLiteral("Προσθήκη από αρχείο κειμένου..."));
    right->addSpacing(12);
    cmdRemove = button(QStringLiteral("cmdRemove"), QStringLiteral("Αφαίρεση επιλεγμένων"));
    cmdExport = button(QStringLiteral("cmdExport"), QStringLiteral("Εξαγωγή σε αρχείο κειμένου..."));
    layout->addLayout(right);

    connect(txtSearch, &QLineEdit::textChanged, this, &frmOptOut::txtSearch_Changed);
    connect(cmdAdd, &QPushButton::clicked, this, &frmOptOut::cmdAdd_Click);
    connect(cmdFromFile, &QPushButton::clicked, this, &frmOptOut::cmdFromFile_Click);
    connect(cmdRemove, &QPushButton::clicked, this, &frmOptOut::cmdRemove_Click);
    connect(cmdExport, &QPushButton::clicked, this, &frmOptOut::cmdExport_Click);

    // A database that did not open is reported, but the window is still built.
    if (!m_db->isOpen())
        showMessage(m_db->lastError().text(), Dialogs::Icon::Critical, QString(), this);
    reload();
}

// Defined here because deleting through unique_ptr needs the full type of Database, which the
// constructor needs as well.
frmOptOut::~frmOptOut() = default;

// Runs on each change of the text, so every keystroke queries the list again.
void frmOptOut::txtSearch_Changed()
{
    reload();
}

// Numbers typed or pasted into the box, one a line, with the note.
void frmOptOut::cmdAdd_Click()
{
    // A non-empty `refused` is the reason the text as a whole was turned down, and nothing of it
    // is added.
    const NumberLines lines = parseNumberLines(txtNumbers->toPlainText());
    if (!lines.refused.isEmpty()) {
        showMessage(lines.refused, Dialogs::Icon::Critical, QString(), this);
        return;
    }
    // Only a box without any usable or faulty line stops here. With three lines that are all not
    // numbers, notNumbers is 3 and askAndAdd() does the explaining.
    if (lines.numbers.isEmpty() && lines.notNumbers == 0) {
        showMessage(QStringLiteral("Γράψτε τους αριθμούς, έναν σε κάθε γραμμή."), Dialogs::Icon::Warning, QString(),
                    this);
        return;
    }
    // When askAndAdd() returns false the box keeps its text, so the numbers can be corrected or
    // tried again. The note is kept in either case, ready for the next batch.
    if (optout::askAndAdd(lines.numbers, txtNote->text(), this, m_phoneBook, lines.notNumbers)) {
        txtNumbers->clear();
        reload();
    }
}

// A text file of numbers, one a line.
void frmOptOut::cmdFromFile_Click()
{
    const QString path = Dialogs::instance().file(
        {Dialogs::FileRequest::Mode::Open, QStringLiteral("Αρχείο με αριθμούς"), QString(), TextFilter}, this);
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    QFile file(path);
    // Checked before the file is opened, since readAll() below takes it into memory at once. A
    // file of exactly 67,108,864 bytes still passes; a missing one has size 0 and is reported by
    // the failing open().
    if (file.size() > MaxListFileBytes) {
        showMessage(QStringLiteral("Το αρχείο «%1» είναι πολύ μεγάλο για λίστα αριθμών.").arg(path),
                    Dialogs::Icon::Critical, QString(), this);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(QStringLiteral("Δεν είναι δυνατό το άνοιγμα του αρχείου «%1».").arg(path), Dialogs::Icon::Critical,
                    QString(), this);
        return;
    }
    NumberLines lines;
    {
        const WaitCursor wait;
        lines = parseNumberFile(file.readAll());
    }
    if (!lines.refused.isEmpty()) {
        showMessage(QStringLiteral("Το αρχείο «%1» δεν διαβάστηκε. ").arg(QFileInfo(path).fileName()) + lines.refused,
                    Dialogs::Icon::Critical, QString(), this);
        return;
    }
    // The note box applies to numbers from a file too. A file without any number needs no check of
    // its own, because askAndAdd() reports it.
    if (optout::askAndAdd(lines.numbers, txtNote->text(), this, m_phoneBook, lines.notNumbers))
        reload();
}

void frmOptOut::cmdRemove_Click()
{
    // The numbers are copied out of the model before the question and the removal, so nothing
    // later depends on the grid's rows.
    const QStringList numbers = selectedNumbers();
    if (numbers.isEmpty()) {
        showMessage(QStringLiteral("Επιλέξτε πρώτα τους αριθμούς που θα αφαιρεθούν."), Dialogs::Icon::Warning,
                    QString(), this);
        return;
    }
    // One number is named in the question, several are only counted: five selected rows put 5 in
    // the text.
    const QString question =
        numbers.size() == 1
            ? QStringLiteral("Να αφαιρεθεί ο αριθμός %1 από τη λίστα διαγραφής; Θα μπορεί ξανά να λαμβάνει μηνύματα.")
                  .arg(numbers.first())
            : QStringLiteral("Να αφαιρεθούν οι %1 επιλεγμένοι αριθμοί από τη λίστα διαγραφής; Θα μπορούν ξανά να "
                             "λαμβάνουν μηνύματα.")
                  .arg(numbers.size());
    if (!askYesNo(question, QString(), this, Dialogs::Answer::No))
        return;
    bool removed = false;
    {
        const WaitCursor wait;
        removed = m_list->remove(numbers);
    }
    if (!removed)
        showMessage(m_list->lastError().text(), Dialogs::Icon::Critical, QString(), this);
    // Reloads after a failure too, so the grid shows what the list really holds.
    reload();
}

// The whole list, whatever the search shows.
void frmOptOut::cmdExport_Click()
{
    const QString path = Dialogs::instance().file(
        {Dialogs::FileRequest::Mode::Save, QStringLiteral("Εξαγωγή της λίστας διαγραφής"), QString(), TextFilter},
        this);
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and puts it in place only at commit(). If opening,
    // writing or committing fails, the chain stops there and an existing file of that name keeps
    // its old content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(OptOutList::exportText(m_list->entries())) < 0 ||
        !file.commit()) {
        showMessage(QStringLiteral("Δεν ήταν δυνατή η εγγραφή του αρχείου «%1».").arg(path), Dialogs::Icon::Critical,
                    QString(), this);
        return;
    }
    showMessage(QStringLiteral("Το αρχείο δημιουργήθηκε"), Dialogs::Icon::Information, QString(), this);
}

// Brings grid and count label back in line with the database, keeping the current search. Call it
// after anything that may have changed the list.
void frmOptOut::reload()
{
    m_model->setEntries(m_list->entries(txtSearch->text()));
    const int total = m_list->count();
    const int found = m_model->rowCount();
    // A search of blanks alone is labelled as no search, with just the total. Otherwise 3 hits
    // among 250 numbers read "Βρέθηκαν 3 από 250", and a single hit takes the singular verb.
    if (txtSearch->text().trimmed().isEmpty())
        lblCount->setText(QStringLiteral("Αριθμοί στη λίστα : %1").arg(total));
    else
        lblCount->setText((found == 1 ? QStringLiteral("Βρέθηκε %1 από %2") : QStringLiteral("Βρέθηκαν %1 από %2"))
                              .arg(found)
                              .arg(total));
}

QStringList frmOptOut::selectedNumbers() const
{
    QStringList numbers;
    // selectedRows() yields one index per fully selected row, so a number is not repeated for each
    // of its three cells.
    for (const QModelIndex &index : grdList->selectionModel()->selectedRows())
        numbers << m_model->entry(index.row()).phone;
    return numbers;
}

} // namespace orv
