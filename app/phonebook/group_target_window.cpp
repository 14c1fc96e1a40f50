/*
 * Shows the groups in a modal dialog and hands the picked one to transferMembers as the target.
 * Each list item carries its group's id, which the button and a double click both read through
 * Command1_Click. The dialog closes itself only after a finished transfer; the other outcomes show
 * a message and leave it open for another choice.
 */
#include "app/phonebook/group_target_window.h"

#include "app/phonebook/group_rules.h"
#include "app/storage/database.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv {

// `db` is kept by reference and used again at the click, so it must outlive the dialog. The source
// group is listed too; transferMembers answers that choice with SameGroup.
frmSelectGroupList::frmSelectGroupList(Database &db, int sourceGroupId, bool moveMembers, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_db(db), m_sourceGroupId(sourceGroupId), m_moveMembers(moveMembers)
{
    setWindowTitle(QStringLiteral("Επιλογή ομάδας"));
    setModal(true);
    setFixedSize(300, 360);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Αντιγραφή"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    title->setFont(bold);
    layout->addWidget(title);

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    // A failed load is not reported here and leaves the list empty.
    if (const auto groups = loadGroups(db, nullptr)) {
        for (const Group &group : *groups) {
            // Constructing the item with List1 as parent appends it and gives the list its
            // ownership.
            auto *item = new QListWidgetItem(group.name, List1);
            // The id travels with the item, so two groups of the same name stay distinct.
            item->setData(Qt::UserRole, group.id);
        }
    }
    layout->addWidget(List1, 1);

    Command1 = new QPushButton(QStringLiteral("Επιλογή"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    layout->addWidget(Command1, 0, Qt::AlignRight);
    connect(Command1, &QPushButton::clicked, this, &frmSelectGroupList::Command1_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, &frmSelectGroupList::Command1_Click);
    keepEnterForObviousAction(this, Command1);
}

// "Επιλογή": copies or moves every member into the picked group; on failure the window stays open.
void frmSelectGroupList::Command1_Click()
{
    const QListWidgetItem *picked = List1->currentItem();
    // An item can be current without being selected, so both are checked. Without a selection the
    // target is empty, and transferMembers turns that into a Failed outcome with its own message.
    const std::optional<int> target =
        picked && picked->isSelected() ? std::optional<int>(picked->data(Qt::UserRole).toInt()) : std::nullopt;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MemberTransfer outcome = transferMembers(m_db, m_sourceGroupId, target, m_moveMembers);
    // Restored before the switch, so the message boxes do not appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    switch (outcome.result) {
    case MemberTransfer::Result::Done:
        showMessage(DoneText, Dialogs::Icon::Information, QString(), this);
        accept();
        break;
    case MemberTransfer::Result::SameGroup:
        showMessage(SameGroupText, Dialogs::Icon::Information, QString(), this);
        break;
    case MemberTransfer::Result::Failed:
        showMessage(outcome.error.text(QStringLiteral("-")), Dialogs::Icon::Critical, QString(), this);
        break;
    }
}

} // namespace orv
