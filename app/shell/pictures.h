#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace orv::pictures {

// Icon number `n` of the task panel's image list: the desktop theme's icon when it has one,
// else the program's own from the resources.
QIcon taskIcon(int n);
// A picture from the resources' images folder ("banner.png"); a null pixmap when missing.
QPixmap image(const QString &name);
// The program's own icon at every size drawn from its SVG (resources' icons/orvanta/SIZE.png):
// the icon of every window and of the tray.
QIcon programIcon();
// The cursor "link.cur" from the resources, or the pointing hand when it cannot be read.
QCursor linkCursor();

} // namespace orv::pictures
