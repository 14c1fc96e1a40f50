#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace orv {

// A column of captioned groups, each holding a list of items with icons. Items that are links
// can be clicked; the others are plain text. Groups and items are addressed by position,
// counted from 1 as the main window and the balance display count them.
class TaskPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskPanel)

public:
    explicit TaskPanel(QWidget *parent = nullptr);

    // Removes every group.
    void clear();
    // Appends a group and returns its position.
    int addGroup(const QString &caption);
    // Appends an item to the group at `group` and returns its position in the group.
    int addItem(int group, const QString &caption, const QIcon &icon = QIcon(), bool link = true);

    int groupCount() const { return int(m_groups.size()); }
    int itemCount(int group) const;
    QString groupCaption(int group) const;
    QString itemCaption(int group, int item) const;
    // Out-of-range positions are ignored.
    void setItemCaption(int group, int item, const QString &caption);
    bool isLink(int group, int item) const;
    // The widget that shows an item, for clicks and looks; nullptr when out of range.
    QWidget *itemWidget(int group, int item) const;

Q_SIGNALS:
    void itemClicked(int group, int item, const QString &caption);

private:
    struct Group
    {
        QWidget *frame = nullptr;
        QLabel *caption = nullptr;
        QVBoxLayout *items = nullptr;
        QList<QWidget *> itemWidgets;
    };

    const Group *groupAt(int group) const;

    QVBoxLayout *m_layout = nullptr;
    QList<Group> m_groups;
};

} // namespace orv
