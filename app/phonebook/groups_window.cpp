/*
 * Walks through the phone book's groups one record at a time and lists the members of the current
 * one. A RecordSet over the groups table holds the position, BoundForm ties the name box to its
 * GroupName field, and a query model feeds the grid. The navigation, deletion and closing call
 * storeOrDiscard first, so a pending edit is settled before the record changes; the slots that
 * change the record then call showCurrent to refresh the window. Adding a group switches the
 * buttons to the Adding state until Command2_Click has stored it.
 */
#include "app/phonebook/groups_window.h"

#include "app/phonebook/bound_form.h"
#include "app/phonebook/phonebook_database.h"
#include "app/storage/database.h"
#include "app/storage/recordset.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace orv {

namespace {

// The parent owns the button, so the caller keeps a plain pointer.
QToolButton *navigatorButton(const QString &name, const QString &text, const QString &tip, QWidget *parent)
{
    auto *created = new QToolButton(parent);
    created->setObjectName(name);
    created->setText(text);
    created->setToolTip(tip);
    created->setMinimumWidth(44);
    return created;
}

// Only Yes gives true; a different answer counts as a refusal.
bool askCritical(const QString &text, QWidget *parent)
{
    const Dialogs::Message question{text, QString(), Dialogs::Icon::Critical, Dialogs::Buttons::YesNo, {}};
    return Dialogs::instance().message(question, parent) == Dialogs::Answer::Yes;
}

} // namespace

// m_groups is still null when the body starts, so nothing that reads the record set, such as
// showCurrent, may run before it is created below.
frmGroups::frmGroups(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_db(std::make_unique<Database>(phonebookfiles::phoneBookPath())), m_members(std::make_unique<QSqlQueryModel>()),
      m_form(new BoundForm(this))
{
    setWindowTitle(QStringLiteral("Ομάδες"));
    setModal(true);
    setFixedSize(470, 440);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *fields = new QGridLayout;
    txtGroupId = new QLineEdit(this);
    txtGroupId->setObjectName(QStringLiteral("txtGroupId"));
    txtGroupId->setReadOnly(true);
    txtGroupId->setMaximumWidth(80);
    txtGroupName = new QLineEdit(this);
    txtGroupName->setObjectName(QStringLiteral("txtGroupName"));
    fields->addWidget(new QLabel(QStringLiteral("Κωδικός"), this), 0, 0);
    fields->addWidget(txtGroupId, 0, 1, Qt::AlignLeft);
    fields->addWidget(new QLabel(QStringLiteral("Ονομα"), this), 1, 0);
    fields->addWidget(txtGroupName, 1, 1);
    top->addLayout(fields, 1);
    layout->addLayout(top);

    auto *buttons = new QHBoxLayout;
    Command1 = new QPushButton(QStringLiteral("Νέα ομάδα"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("Αποθήκευση"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new QPushButton(QStringLiteral("Διαγραφή"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // Row height follows the font: a font 16 pixels high gives rows of 22.
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    // The view does not take ownership of the model; m_members keeps it.
    DBGrid1->setModel(m_members.get());
    layout->addWidget(DBGrid1, 1);

    auto *bar = new QHBoxLayout;
    cmdFirst =
        navigatorButton(QStringLiteral("cmdFirst"), QStringLiteral("|<<"), QStringLiteral("Πρώτη εγγραφή"), this);
    cmdPrevious = navigatorButton(QStringLiteral("cmdPrevious"), QStringLiteral("<"),
                                  QStringLiteral("Προηγούμενη εγγραφή"), this);
    lblCount = new QLabel(QStringLiteral("-"), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    QFont big = lblCount->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 8);
    lblCount->setFont(big);
    lblCount->setAlignment(Qt::AlignCenter);
    cmdNext = navigatorButton(QStringLiteral("cmdNext"), QStringLiteral(">"), QStringLiteral("Επόμενη εγγραφή"), this);
    cmdLast =
        navigatorButton(QStringLiteral("cmdLast"), QStringLiteral(">>|"), QStringLiteral("Τελευταία εγγραφή"), this);
    bar->addWidget(cmdFirst);
    bar->addWidget(cmdPrevious);
    bar->addWidget(lblCount, 1);
    bar->addWidget(cmdNext);
    bar->addWidget(cmdLast);
    layout->addLayout(bar);

    connect(Command1, &QPushButton::clicked, this, &frmGroups::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmGroups::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmGroups::Command3_Click);
    connect(cmdFirst, &QToolButton::clicked, this, &frmGroups::moveFirst);
    connect(cmdPrevious, &QToolButton::clicked, this, &frmGroups::movePrevious);
    connect(cmdNext, &QToolButton::clicked, this, &frmGroups::moveNext);
    connect(cmdLast, &QToolButton::clicked, this, &frmGroups::moveLast);

    // The result is not checked: construction goes on after the report.
    reportUnopened(*m_db, this);
    m_form->bind(txtGroupName, QStringLiteral("GroupName"));
    m_groups = std::make_unique<RecordSet>(*m_db, QStringLiteral("groups"));
    m_form->setRecordSet(m_groups.get());
    setState(State::Browsing);
    // The record set has to stand on a record before showCurrent reads the GroupID from it.
    m_groups->moveFirst();
    showCurrent();
    keepEnterForObviousAction(this);
    // Typing at once must not rename the first group: the caret enters the name box only when asked.
    DBGrid1->setFocus();
}

// Defined here because the header only forward-declares the classes held by unique_ptr, and
// deleting them needs their full definitions.
frmGroups::~frmGroups() = default;

// "Νέα ομάδα": a new empty group.
void frmGroups::Command1_Click()
{
    // On failure the window stays in the Browsing state, with nothing switched.
    if (!m_form->addNew()) {
        showMessage(m_groups->lastError().text(QStringLiteral("-")), Dialogs::Icon::None, QString(), this);
        return;
    }
    // The id box turns empty here, since showCurrent shows an id only for a group that is not
    // being added.
    showCurrent();
    setState(State::Adding);
    txtGroupName->setFocus();
}

// "Αποθήκευση": stores the new group and shows it as the last one.
void frmGroups::Command2_Click()
{
    // On failure the state stays Adding, so the save button remains enabled for another try.
    if (!m_form->store()) {
        showMessage(m_groups->lastError().text(QStringLiteral("-")), Dialogs::Icon::Critical, QString(), this);
        return;
    }
    m_groups->moveLast();
    showCurrent();
    setState(State::Browsing);
}

// "Διαγραφή": the group, and its members when the user says so; failures are ignored.
void frmGroups::Command3_Click()
{
    if (!askCritical(QStringLiteral("Είστε σίγουροι οτι θέλετε να διαγραφεί;"), this))
        return;
    // Both questions are asked before anything changes. A No here still deletes the group; its
    // customers then keep their groupID.
    const bool withMembers =
        askCritical(QStringLiteral("Θέλετε να διαγραφούν και τα τηλέφωνα που υπάρχουν σ' αυτήν την ομάδα;"), this);
    // A pending edit is settled first, and that may leave no current record to delete, hence the
    // check after it.
    m_form->storeOrDiscard();
    if (!m_form->hasCurrent())
        return;
    // Read while the record set still stands on the group, before remove takes the row away.
    const QVariant groupId = m_groups->value(QStringLiteral("GroupID"));
    if (withMembers) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_db->execute(QStringLiteral("DELETE FROM customers WHERE groupID = ?"), {groupId});
        QApplication::restoreOverrideCursor();
    }
    if (m_groups->remove()) {
        // Shows the group after the deleted one, or the last one when none follows: of A, B and C,
        // deleting B shows C and deleting C shows B.
        m_groups->moveNext();
        if (m_groups->atEnd())
            m_groups->moveLast();
    }
    showCurrent();
}

void frmGroups::moveFirst()
{
    // The edit belongs to the record being left, so it is settled before the position changes.
    m_form->storeOrDiscard();
    m_groups->moveFirst();
    showCurrent();
}

void frmGroups::movePrevious()
{
    m_form->storeOrDiscard();
    // No further step back is made from before the first record.
    if (m_groups->position() >= 0)
        m_groups->movePrevious();
    // From position 0 the step gives -1: the message appears and the first group is shown again.
    // An empty table gets no message, as there is no record to return to.
    if (m_groups->position() < 0 && m_groups->recordCount() > 0) {
        showMessage(StartText, Dialogs::Icon::None, QString(), this);
        m_groups->moveFirst();
    }
    showCurrent();
}

void frmGroups::moveNext()
{
    m_form->storeOrDiscard();
    if (!m_groups->atEnd())
        m_groups->moveNext();
    // The mirror of movePrevious: stepping past the last group shows the message and returns to
    // that group, while an empty table stays silent.
    if (m_groups->atEnd() && m_groups->recordCount() > 0) {
        showMessage(EndText, Dialogs::Icon::None, QString(), this);
        m_groups->moveLast();
    }
    showCurrent();
}

void frmGroups::moveLast()
{
    m_form->storeOrDiscard();
    m_groups->moveLast();
    showCurrent();
}

// Brings the window in line with the record set, so it has to follow each change of the current
// record. The members are queried again only when a stored group is current.
void frmGroups::showCurrent()
{
    m_form->show();
    const bool onGroup = m_form->hasCurrent() && !m_form->isAdding();
    txtGroupId->setText(onGroup ? m_groups->value(QStringLiteral("GroupID")).toString() : QString());
    if (onGroup)
        showMembers();
}

// The members of the current group in the grid, and their number in the label.
void frmGroups::showMembers()
{
    m_members->setQuery(
        m_db->query(QStringLiteral("select customername as Όνομα, mobile as Τηλέφωνο from customers where groupid=?"),
                    {m_groups->value(QStringLiteral("GroupID"))}));
    // The model may fetch rows in batches, and rowCount counts just those fetched so far. Without
    // this loop the label could show too few members for a large group.
    while (m_members->canFetchMore())
        m_members->fetchMore();
    // Set after the query because the model has no columns before its first one.
    DBGrid1->setColumnWidth(0, 220);
    lblCount->setText(QString::number(m_members->rowCount()));
}

// New and delete are enabled while browsing, save while adding. A changed name of an existing
// group therefore goes through storeOrDiscard on the next move or on closing, not through the save
// button.
void frmGroups::setState(State state)
{
    const bool browsing = state == State::Browsing;
    Command1->setEnabled(browsing);
    Command2->setEnabled(!browsing);
    Command3->setEnabled(browsing);
}

// Accepting, rejecting and closing a QDialog all end here, which makes it the one place to settle
// a pending edit before the window goes.
void frmGroups::done(int result)
{
    m_form->storeOrDiscard();
    QDialog::done(result);
}

} // namespace orv
