/*
 * Builds a modal dialog that picks members of the phone book group by group and puts the ticked
 * ones in the send queue. A left click on a node sets m_selectedNode, which search, delete,
 * transfer and export then read through selectedGroupId(). Here listMembers() is the one path by
 * which rows reach the list model; the ticks live in that model, and the add button reads them
 * back from it. The tree is filled once, at the end of the constructor, after the database and the
 * widgets exist.
 */
#include "app/phonebook/recipient_tree_window.h"

#include "app/phonebook/group_rules.h"
#include "app/phonebook/greek_sorted_item.h"
#include "app/phonebook/group_target_window.h"
#include "app/phonebook/phonebook_database.h"
#include "app/phonebook/recipient_list_model.h"
#include "app/phonebook/recipient_queue.h"
#include "app/storage/database.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orv {

namespace {

// Item data role under which a group node carries its key. The root node gets no key, which is how
// groupIdOf() tells it from a group.
constexpr int kKeyRole = Qt::UserRole;
// Appended when buildTree() makes a key and cut off again in groupIdOf(), so both must use this
// one constant.
const QString kKeySuffix = QStringLiteral(" ID");
// The error of a count that is not a number, as the program's runtime words it.
const AppError kTypeMismatch{13, QStringLiteral("Ασυμβατότητα τύπων")};
// A file that cannot be written.
constexpr int kFileAccessError = 75;

void showError(const AppError &error, QWidget *parent)
{
    showMessage(error.text(QStringLiteral("-")), Dialogs::Icon::Critical, QString(), parent);
}

// The bar owns the label as its parent. A stretch of 0 leaves a panel at the width of its content,
// while panels with equal positive stretch share what remains.
QLabel *panel(const QString &name, QStatusBar *bar, int stretch)
{
    auto *created = new QLabel(bar);
    created->setObjectName(name);
    bar->addWidget(created, stretch);
    return created;
}

} // namespace

frmTREE::frmTREE(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_db(std::make_unique<Database>(phonebookfiles::treePath())), m_members(new RecipientListModel(this))
{
    setWindowTitle(QStringLiteral("Επιλογή παραληπτών"));
    setModal(true);
    setFixedSize(720, 520);
    // When currentKeys() has no value an empty OptOutKeys is used, so the window opens either way.
    m_members->setOptOut(OptOutList::currentKeys().value_or(OptOutKeys()));

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Orvanta"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 6);
    title->setFont(bold);
    top->addWidget(title, 1);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    // Editable means that any text can be typed here, not just the five choices;
    // chameleonbutton1_Click() deals with text that gives no count.
    Combo1->setEditable(true);
    Combo1->addItems(
        {kAllRows, QStringLiteral("100"), QStringLiteral("1000"), QStringLiteral("2000"), QStringLiteral("5000")});
    Combo1->setCurrentIndex(0);
    chameleonbutton1 = new QPushButton(QStringLiteral("Επιλογή όλων"), this);
    chameleonbutton1->setObjectName(QStringLiteral("chameleonbutton1"));
    chameleonButton2 = new QPushButton(QStringLiteral("Προσθήκη"), this);
    chameleonButton2->setObjectName(QStringLiteral("chameleonButton2"));
    top->addWidget(Combo1);
    top->addWidget(chameleonbutton1);
    top->addWidget(chameleonButton2);
    layout->addLayout(top);

    auto *lists = new QHBoxLayout;
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setFixedWidth(230);
    // Mouse events of an item view arrive at its viewport, not at the tree itself, so the filter
    // is installed there and eventFilter() compares against the same object.
    TreeView1->viewport()->installEventFilter(this);
    lists->addWidget(TreeView1);

    auto *right = new QVBoxLayout;
    ListView1 = new QTreeView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setModel(m_members);
    ListView1->header()->setSectionsClickable(true);
    // Off, so that only the two columns set to Stretch below divide the width between them.
    ListView1->header()->setStretchLastSection(false);
    // Name and number share the list's width; the variables travel in hidden columns.
    ListView1->header()->setSectionResizeMode(RecipientListModel::NameColumn, QHeaderView::Stretch);
    ListView1->header()->setSectionResizeMode(RecipientListModel::MobileColumn, QHeaderView::Stretch);
    // Needs setModel() to have run, since a header without a model has no sections to hide. The
    // loop runs up to ColumnCount, so a column added after Variable1Column is hidden as well.
    for (int column = RecipientListModel::Variable1Column; column < RecipientListModel::ColumnCount; ++column)
        ListView1->setColumnHidden(column, true);
    right->addWidget(ListView1, 1);
    auto *search = new QHBoxLayout;
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setToolTip(QStringLiteral("Αναζήτηση στο πεδίο όνομα"));
    search->addWidget(Text1, 1);
    search->addWidget(new QLabel(QStringLiteral("Εισάγετε κριτήρια"), this));
    Command1 = new QPushButton(QStringLiteral("Προβολή όλων"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setToolTip(QStringLiteral("Προβολή όλων ανεξαάρτητα από ομάδα"));
    search->addWidget(Command1);
    right->addLayout(search);
    lists->addLayout(right, 1);
    layout->addLayout(lists, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    m_groupPanel = panel(QStringLiteral("Panel1"), StatusBar1, 2);
    m_countPanel = panel(QStringLiteral("Panel2"), StatusBar1, 2);
    m_tickedPanel = panel(QStringLiteral("Panel3"), StatusBar1, 2);
    // These two panels get their text once and no member keeps them; the three above are kept
    // because their text changes.
    panel(QStringLiteral("Panel4"), StatusBar1, 0)->setText(QStringLiteral("NUM"));
    panel(QStringLiteral("Panel5"), StatusBar1, 0)->setText(QStringLiteral("SCRL"));
    layout->addWidget(StatusBar1);
    m_menu = buildMenu();

    connect(TreeView1, &QTreeWidget::itemClicked, this, &frmTREE::TreeView1_NodeClick);
    connect(Command1, &QPushButton::clicked, this, &frmTREE::Command1_Click);
    connect(Text1, &QLineEdit::textChanged, this, &frmTREE::Text1_Change);
    connect(chameleonbutton1, &QPushButton::clicked, this, &frmTREE::chameleonbutton1_Click);
    connect(chameleonButton2, &QPushButton::clicked, this, &frmTREE::chameleonButton2_Click);
    // The order passed is fixed, so a second click on the same header sorts ascending again and
    // does not reverse the rows.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_members->sort(column, Qt::AscendingOrder); });
    // A click may have changed a tick, so the count is read afresh from the model after each one.
    connect(ListView1, &QTreeView::clicked, this, &frmTREE::showTicked);

    buildTree();
    keepEnterForObviousAction(this);
}

// Defined here because the header only forward-declares Database, and the unique_ptr needs the
// complete type to delete it.
frmTREE::~frmTREE() = default;

// The entries act on the last left-clicked node, not on the one under the pointer. Copy and move
// share transferGroup(); the lambdas fix its flag, false to copy and true to move.
QMenu *frmTREE::buildMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuGroup"));
    menu->addAction(QStringLiteral("Διαγραφή ομάδας"), this, &frmTREE::deleteGroup);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Αντιγραφή περιεχομένου ομάδας  σε άλλη ομάδα"), this,
                    [this] { transferGroup(false); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Μετακίνηση περιεχομένου ομάδας σε άλλη ομάδα"), this,
                    [this] { transferGroup(true); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Εξαγωγή ομάδας σε αρχείο κειμένου"), this, &frmTREE::exportGroup);
    return menu;
}

// The root "Groups" and one node per group, keyed "<GroupID> ID", in the order of their names.
void frmTREE::buildTree()
{
    const QIcon closed = QIcon::fromTheme(QStringLiteral("folder"), style()->standardIcon(QStyle::SP_DirClosedIcon));
    m_root = new QTreeWidgetItem(TreeView1, {QStringLiteral("Groups")});
    m_root->setIcon(0, closed);
    AppError error;
    const auto groups = loadGroups(*m_db, &error);
    // On failure the tree keeps the bare root and the window still opens, with no group to choose.
    if (!groups) {
        showError(error, this);
        return;
    }
    QList<QTreeWidgetItem *> nodes;
    nodes.reserve(groups->size());
    for (const Group &group : *groups) {
        // The text is trimmed for display only; later steps find the group by the id in the key,
        // so the shown name need not match the stored one.
        auto *node = new GreekSortedItem({group.name.trimmed()});
        node->setData(0, kKeyRole, QString::number(group.id) + kKeySuffix);
        node->setIcon(0, closed);
        nodes.append(node);
    }
    // The nodes are attached in one call and belong to the root from then on. Sorting has to
    // follow, as it works on the children already attached.
    m_root->addChildren(nodes);
    m_root->sortChildren(0, Qt::AscendingOrder);
    m_root->setExpanded(true);
}

// A null node, a node without a key and a key whose front part is not an int all give nothing. For
// "12 ID" the suffix test passes, chopped(3) leaves "12" and toInt() gives 12.
std::optional<int> frmTREE::groupIdOf(const QTreeWidgetItem *node)
{
    const QString key = node ? node->data(0, kKeyRole).toString() : QString();
    // Also protects chopped() below, which needs a string at least as long as what it cuts off.
    if (!key.endsWith(kKeySuffix))
        return std::nullopt;
    bool isNumber = false;
    const int id = key.chopped(kKeySuffix.size()).toInt(&isNumber);
    return isNumber ? std::optional<int>(id) : std::nullopt;
}

// Empty before the first click and while the root is the selected node, so callers must test the
// result before using it.
std::optional<int> frmTREE::selectedGroupId() const
{
    return groupIdOf(m_selectedNode);
}

void frmTREE::TreeView1_NodeClick(QTreeWidgetItem *node)
{
    m_selectedNode = node;
    m_groupPanel->setText(QStringLiteral("Ομάδα : ") + node->text(0));
    // Without this test a click on the root would pass an empty id to listMembers(), which takes
    // that to mean everyone. As it is, the root changes the selection and the panel but leaves the
    // listed rows alone.
    if (const std::optional<int> id = groupIdOf(node))
        listMembers(id, std::nullopt);
}

// "Προβολή όλων": every customer, whatever its group.
void frmTREE::Command1_Click()
{
    // m_selectedNode stays as it was, so a later search or export still works on that group
    // although the list shows everyone.
    listMembers(std::nullopt, std::nullopt);
}

// Runs at each change of the text and queries the database each time. An emptied field passes an
// empty string, not nullopt, so listMembers() still treats it as a search.
void frmTREE::Text1_Change()
{
    const std::optional<int> id = selectedGroupId();
    if (!id) {
        showMessage(ChooseGroupFirstText, Dialogs::Icon::Question, QString(), this);
        return;
    }
    listMembers(id, Text1->text());
}

void frmTREE::listMembers(std::optional<int> groupId, const std::optional<QString> &nameFilter)
{
    AppError error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<QList<Recipient>> found = loadMembers(*m_db, groupId, nameFilter, &error);
    // Override cursors form a stack, so each set needs one restore; this one comes before any
    // message box, which then has the normal pointer.
    QApplication::restoreOverrideCursor();
    // A failed query continues with an empty list, so the rows of the previous group do not stay
    // under the new selection. Only a search, which has a name filter, shows the error.
    if (!found) {
        if (nameFilter)
            showError(error, this);
        found.emplace();
    }
    // Has to come before the move below, after which the size of the list can no longer be relied
    // on.
    m_countPanel->setText(QStringLiteral("Σύνολο εγγραφών : %1").arg(found->size()));
    m_members->setRecipients(std::move(*found));
}

// With nothing ticked the panel shows its label alone: three ticks give "Επιλεγμένα :3", none
// gives "Επιλεγμένα :".
void frmTREE::showTicked()
{
    const int ticked = m_members->tickedCount();
    m_tickedPanel->setText(QStringLiteral("Επιλεγμένα :") + (ticked > 0 ? QString::number(ticked) : QString()));
}

// "Επιλογή όλων": ticks the first N rows in the list's order (every row for "Όλα").
void frmTREE::chameleonbutton1_Click()
{
    const std::optional<int> count = selectAllCount(Combo1->currentText(), m_members->rowCount());
    // Typed text that gives no count ends here, before any tick is touched.
    if (!count) {
        showError(kTypeMismatch, this);
        return;
    }
    m_members->tickFirst(*count);
    // Makes the last row of the range current: a count of 100 selects row 99. A count of 0 would
    // ask for row -1, hence the test.
    if (*count > 0)
        ListView1->setCurrentIndex(m_members->index(*count - 1, RecipientListModel::NameColumn));
}

// "Προσθήκη": the ticked members with a mobile become unsent queue rows; the window stays open.
void frmTREE::chameleonButton2_Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool deleteUnsent = false;
    // The wait cursor is taken off while the question is open and set again afterwards, so the
    // single restore below matches on both paths. Unsent rows are deleted only after a Yes; with
    // none waiting there is no question and the flag stays false.
    if (recipientqueue::unsentCount(*m_db) > 0) {
        QApplication::restoreOverrideCursor();
        const Dialogs::Message question{recipientqueue::UnsentQuestion, QString(), Dialogs::Icon::Question,
                                        Dialogs::Buttons::YesNo, Dialogs::Answer::No};
        deleteUnsent = Dialogs::instance().message(question, this) == Dialogs::Answer::Yes;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    QList<recipientqueue::QueueRow> rows;
    for (const Recipient &member : m_members->tickedWithMobile())
        rows.append({0, member.name, member.mobile, member.variables});
    AppError error;
    const bool queued = recipientqueue::queueRecipients(*m_db, rows, deleteUnsent, &error);
    QApplication::restoreOverrideCursor();
    if (!queued) {
        showError(error, this);
        return;
    }
    showMessage(AddedText, Dialogs::Icon::Information, QString(), this);
}

// Success changes neither the tree, the list nor m_selectedNode; the message asks the user to
// close the window, and the next one reads the groups anew.
void frmTREE::deleteGroup()
{
    const std::optional<int> id = selectedGroupId();
    if (!id)
        return;
    const Dialogs::Message question{QStringLiteral("Θέλετε να διαγράψετε την ομάδα;"), QString(),
                                    Dialogs::Icon::Question, Dialogs::Buttons::YesNo, Dialogs::Answer::No};
    if (Dialogs::instance().message(question, this) != Dialogs::Answer::Yes)
        return;
    AppError error;
    // The orv:: is needed: inside the class the plain name finds this member function, which takes
    // no arguments.
    if (!orv::deleteGroup(*m_db, *id, true, &error)) {
        showError(error, this);
        return;
    }
    showMessage(QStringLiteral("Η ομάδα διαγράφτηκε. Πρέπει να κλείσετε το παράθυρο για να ανανεωθεί η προβολή σας."),
                Dialogs::Icon::Information, QString(), this);
}

// The target window works on the same database connection and blocks here until it closes. Nothing
// is reloaded afterwards, so the listed rows are those read before the transfer.
void frmTREE::transferGroup(bool move)
{
    const std::optional<int> id = selectedGroupId();
    if (!id)
        return;
    frmSelectGroupList target(*m_db, *id, move, this);
    target.exec();
}

// "Εξαγωγή ομάδας σε αρχείο κειμένου": one "name,mobile" line per member, read back by the text import.
void frmTREE::exportGroup()
{
    const std::optional<int> id = selectedGroupId();
    if (!id)
        return;
    AppError error;
    // Reads the group from the database and not from the list, so neither a search nor "Προβολή
    // όλων" affects what is exported. It comes before the file dialog, so a failed read is
    // reported before a name is asked for.
    const auto members = loadMembers(*m_db, id, std::nullopt, &error);
    if (!members) {
        showError(error, this);
        return;
    }
    Dialogs::FileRequest request;
    request.mode = Dialogs::FileRequest::Mode::Save;
    request.filter = QStringLiteral("*.txt (*.txt)");
    const QString path = Dialogs::instance().file(request, this);
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so an
    // existing file survives a failed write. The chain stops at the first failure, and commit()
    // must stay last.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(groupExportText(*members)) < 0 || !file.commit()) {
        showError({kFileAccessError, file.errorString()}, this);
        return;
    }
    showMessage(QStringLiteral("Το αρχείο δημιουργήθηκε"), Dialogs::Icon::Information, QString(), this);
}

// A right press anywhere in the tree opens the group menu without changing the selected node.
bool frmTREE::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested before the cast, which is valid only for a mouse event.
    if (watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        // popup() returns at once; the chosen action calls its slot later. Returning true keeps
        // the press from the tree.
        m_menu->popup(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace orv
