/*
 * Builds a column of captioned groups whose items are flat buttons (links) or labels (plain text).
 * Each group is a frame in one vertical layout that ends in a stretch, and m_groups keeps pointers
 * to the frame's parts in the same order. Positions start at 1 at the interface and are turned
 * into list indexes inside. The readers and setItemCaption() find their target through groupAt()
 * or itemWidget(), so the range checks sit there. A click on a link comes out as itemClicked with
 * the group, the position and the current caption.
 */
#include "app/shell/taskpanel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv {

namespace {

// Link items and text items share one look: icon left, caption beside it.
QWidget *makeItem(const QString &caption, const QIcon &icon, bool link, QWidget *parent)
{
    // The widget class is the only record of an item's kind: addItem(), isLink() and the caption
    // methods recover it with qobject_cast, so a link must stay a QPushButton and a text a QLabel.
    if (link) {
        auto *button = new QPushButton(icon, caption, parent);
        button->setObjectName(QStringLiteral("taskItemLink"));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(14, 14));
        button->setToolTip(caption);
        button->setStyleSheet(QStringLiteral("text-align: left;"));
        return button;
    }
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QStringLiteral("taskItemText"));
    return label;
}

} // namespace

TaskPanel::TaskPanel(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    setAttribute(Qt::WA_StyledBackground);
    m_layout->setContentsMargins(3, 6, 3, 6);
    m_layout->setSpacing(8);
    // The stretch takes up the free height and so keeps the groups at the top. addGroup() relies
    // on it being the last entry.
    m_layout->addStretch(1);
}

void TaskPanel::clear()
{
    // Deleting a frame also deletes its caption, items and inner layouts, and takes it out of
    // m_layout, which leaves the stretch. Pointers got from itemWidget() are dead afterwards.
    for (const Group &group : std::as_const(m_groups))
        delete group.frame;
    m_groups.clear();
}

int TaskPanel::addGroup(const QString &caption)
{
    Group group;
    group.frame = new QFrame(this);
    group.frame->setObjectName(QStringLiteral("taskGroup"));
    auto *column = new QVBoxLayout(group.frame);
    column->setContentsMargins(0, 0, 0, 6);
    column->setSpacing(0);
    group.caption = new QLabel(caption, group.frame);
    group.caption->setObjectName(QStringLiteral("taskGroupCaption"));
    column->addWidget(group.caption);
    group.items = new QVBoxLayout;
    group.items->setContentsMargins(2, 3, 1, 0);
    group.items->setSpacing(2);
    column->addLayout(group.items);
    m_layout->insertWidget(m_layout->count() - 1, group.frame); // keep the stretch last
    m_groups.append(group);
    return groupCount();
}

int TaskPanel::addItem(int group, const QString &caption, const QIcon &icon, bool link)
{
    // 0 is never a valid position, so it tells the caller that nothing was added.
    if (group < 1 || group > groupCount())
        return 0;
    Group &target = m_groups[group - 1];
    QWidget *widget = makeItem(caption, icon, link, target.frame);
    target.items->addWidget(widget);
    target.itemWidgets.append(widget);
    const int position = int(target.itemWidgets.size());
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        // The position can be fixed here because items are only appended or cleared together. The
        // text is read at the click, so a caption changed by setItemCaption() is the one sent.
        connect(button, &QPushButton::clicked, this,
                [this, group, position, button] { Q_EMIT itemClicked(group, position, button->text()); });
    }
    return position;
}

// The pointer leads into m_groups, so use it before the list changes.
const TaskPanel::Group *TaskPanel::groupAt(int group) const
{
    return group >= 1 && group <= groupCount() ? &m_groups[group - 1] : nullptr;
}

int TaskPanel::itemCount(int group) const
{
    const Group *found = groupAt(group);
    return found ? int(found->itemWidgets.size()) : 0;
}

QString TaskPanel::groupCaption(int group) const
{
    const Group *found = groupAt(group);
    return found ? found->caption->text() : QString();
}

QWidget *TaskPanel::itemWidget(int group, int item) const
{
    const Group *found = groupAt(group);
    if (!found || item < 1 || item > found->itemWidgets.size())
        return nullptr;
    return found->itemWidgets[item - 1];
}

QString TaskPanel::itemCaption(int group, int item) const
{
    QWidget *widget = itemWidget(group, item);
    if (auto *button = qobject_cast<QPushButton *>(widget))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    return {};
}

void TaskPanel::setItemCaption(int group, int item, const QString &caption)
{
    QWidget *widget = itemWidget(group, item);
    if (auto *button = qobject_cast<QPushButton *>(widget))
        button->setText(caption);
    else if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(caption);
}

bool TaskPanel::isLink(int group, int item) const
{
    // An out-of-range position gives a null widget, which the cast passes on, so the answer is
    // false there too.
    return qobject_cast<QPushButton *>(itemWidget(group, item)) != nullptr;
}

} // namespace orv
