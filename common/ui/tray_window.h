#pragma once

class QWidget;

namespace orv {

// A window sent to the notification area: hidden, and remembered as such, so that restoring it
// (from the tray, or before a message box opens over it) knows to bring it back.
void hideToTray(QWidget &window);
bool isHiddenToTray(const QWidget &window);

// Shows a window again that is minimised or hidden to the tray: normal size, raised and active.
void restoreWindow(QWidget &window);

// Restores the window a box is about to open over, when the user cannot see it now.
void restoreOwnerWindow(QWidget *parent);

} // namespace orv
