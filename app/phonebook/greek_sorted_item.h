#pragma once

#include "app/storage/greektext.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>

namespace orv {

// A tree or list row that sorts by the sorting column's text in Greek alphabetical order, ignoring
// letter case and accents: the comparison the phone book's database uses.
class GreekSortedItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? std::max(0, treeWidget()->sortColumn()) : 0;
        return greektext::compare(text(column), other.text(column)) < 0;
    }
};

} // namespace orv
