#pragma once

class QPushButton;
class QWidget;

namespace orv {

// Enter presses a button of `window` only where the window has one obvious action: Qt makes every
// push button of a dialog auto-default (pressed by Enter while focused, and the first one by Enter
// in any text box), which lets a stray Enter add, save or delete. Every button stops being
// auto-default; `obvious`, when given, becomes the window's default button.
void keepEnterForObviousAction(QWidget *window, QPushButton *obvious = nullptr);

// Escape closes `window`, a secondary window that is not a dialog (Qt's dialogs close on it already).
void closeOnEscape(QWidget *window);

} // namespace orv
