#include "common/ui/tray_window.h"

#include <QWidget>

namespace orv {

namespace {

constexpr char HiddenToTray[] = "orvHiddenToTray";

} // namespace

void hideToTray(QWidget &window)
{
    window.setProperty(HiddenToTray, true);
    window.hide();
}

bool isHiddenToTray(const QWidget &window)
{
    return window.isHidden() && window.property(HiddenToTray).toBool();
}

void restoreWindow(QWidget &window)
{
    // Window managers that minimise a transient window minimise the window it belongs to with it
    // (openbox does): that one comes back too, below it.
    QWidget *opener = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    if (opener && opener->isMinimized())
        opener->showNormal();
    window.setProperty(HiddenToTray, false);
    window.showNormal();
    window.raise();
    window.activateWindow();
}

void restoreOwnerWindow(QWidget *parent)
{
    if (!parent)
        return;
    QWidget &owner = *parent->window();
    if (isHiddenToTray(owner) || (owner.isVisible() && owner.isMinimized()))
        restoreWindow(owner);
}

} // namespace orv
