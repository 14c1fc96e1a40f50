/*
 * Lets the user browse the saved messages in a tree and hand one back to the window that opened
 * the picker. The constructor builds the controls and fills the tree; each node holds only its
 * text and its key. A click reads that row again, previews it and keeps it in m_clicked. The
 * button, once confirmed, copies m_clicked to m_chosen, which choose returns after the modal loop
 * ends.
 */
#include "app/sending/saved_messages_window.h"

#include "app/sending/message_text.h"
#include "common/folders.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orv {

namespace {

// The tree keeps each node's key ("<id> ID") here.
constexpr int KeyRole = Qt::UserRole;

} // namespace

frmSelectSMS::frmSelectSMS(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectSMS"));
    setWindowTitle(savedmessages::PickerCaption);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);

    Command1 = new QPushButton(QStringLiteral("Επιλογή αυτού"), this);
    Command1->setObjectName(QStringLiteral("Command1"));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel1 = new QLabel(savedmessages::IdleStatus, StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusBar1->addWidget(StatusPanel1, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(Text1, 1);
    right->addWidget(Command1, 0, Qt::AlignRight);
    auto *panes = new QHBoxLayout;
    panes->addWidget(TreeView1, 1);
    panes->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(panes, 1);
    layout->addWidget(StatusBar1);
    resize(640, 400);

    // itemClicked follows the mouse, so moving through the tree with the arrow keys neither reads
    // a row nor changes the preview.
    connect(TreeView1, &QTreeWidget::itemClicked, this, &frmSelectSMS::nodeClicked);
    connect(Command1, &QPushButton::clicked, this, &frmSelectSMS::chooseClicked);
    // Has to come after the controls are built, since it fills TreeView1 and may show an error box
    // over this window.
    load();
    keepEnterForObviousAction(this, Command1);
}

std::optional<savedmessages::SavedMessage> frmSelectSMS::choose(QWidget *parent)
{
    frmSelectSMS picker(parent);
    // The result code is not needed: m_chosen is set only on a confirmed choice, so closing the
    // picker returns nothing. The value is copied out before the picker is destroyed.
    picker.exec();
    return picker.chosen();
}

void frmSelectSMS::load()
{
    const QIcon closed = QIcon::fromTheme(QStringLiteral("folder"), style()->standardIcon(QStyle::SP_DirClosedIcon));
    // The root is added before the database is opened, so the tree has it even when reading fails.
    // The tree owns the root, and the root owns the message nodes.
    auto *root = new QTreeWidgetItem(TreeView1, {savedmessages::RootText});
    root->setIcon(0, closed);
    Database db(folders::defaultDatabase());
    AppError error;
    const QList<savedmessages::SavedMessage> messages =
        db.isOpen() ? savedmessages::newestFirst(db, &error) : QList<savedmessages::SavedMessage>();
    // newestFirst was skipped in this case and left error untouched, so the reason is taken from
    // the connection itself.
    if (!db.isOpen())
        error = db.lastError();
    for (const savedmessages::SavedMessage &message : messages) {
        auto *node = new QTreeWidgetItem(root, {savedmessages::nodeText(message)});
        node->setData(0, KeyRole, savedmessages::nodeKey(message.id));
        node->setIcon(0, closed);
    }
    root->setExpanded(true);
    if (error.number != 0 || !error.description.isEmpty())
        showMessage(error.text(QStringLiteral("-")), Dialogs::Icon::Critical, QString(), this);
}

void frmSelectSMS::nodeClicked(QTreeWidgetItem *node)
{
    if (!node)
        return;
    StatusPanel1->setText(savedmessages::statusText(node->text(0)));
    // The root was given no key, so clicking it changes only the status line; the preview and
    // m_clicked keep the message clicked before.
    const QString key = node->data(0, KeyRole).toString();
    if (key.isEmpty())
        return; // the root node
    Database db(folders::defaultDatabase());
    AppError error;
    // The row is looked up by id at each click, so one deleted since the tree was filled gives an
    // error instead of old text. After a failure m_clicked is empty, and the button then chooses
    // nothing.
    m_clicked = db.isOpen() ? savedmessages::byId(db, savedmessages::idOfKey(key), &error) : std::nullopt;
    if (!db.isOpen())
        error = db.lastError();
    if (!m_clicked) {
        showMessage(error.text(QStringLiteral("-")), Dialogs::Icon::Critical, QString(), this);
        return;
    }
    // The line breaks are converted only for display; m_clicked keeps the text as it was read.
    Text1->setPlainText(
        messagetext::toEditorLineBreaks(savedmessages::previewText(m_clicked->sender, m_clicked->text)));
}

void frmSelectSMS::chooseClicked()
{
    // Answering No keeps the picker open with the clicked message still held.
    if (!askYesNo(savedmessages::ChooseQuestion, QString(), this))
        return;
    // Choosing before any saved text was clicked leaves the opener as it was.
    m_chosen = m_clicked;
    accept();
}

} // namespace orv
