#pragma once

#include "common/ui/dialogs.h"

#include <QList>
#include <QString>

namespace orv {

// A message that a lower layer hands up instead of showing it: the text of one OK box and its
// icon. Only windows and the shell show notices, in the order they were made (showNotices).
struct Notice
{
    QString text;
    Dialogs::Icon icon = Dialogs::Icon::None;

    friend bool operator==(const Notice &, const Notice &) = default;
};
using Notices = QList<Notice>;

// One OK box per notice, in order.
inline void showNotices(const Notices &notices, QWidget *parent = nullptr)
{
    for (const Notice &notice : notices)
        showMessage(notice.text, notice.icon, QString(), parent);
}

} // namespace orv
