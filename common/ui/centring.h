#pragma once

class QWidget;

namespace orv {

// Moves a top-level window to the middle of the screen it is on (the primary screen before it is shown).
void centreOnScreen(QWidget &window);

// Moves a secondary window to the middle of the window that opened it, kept on that screen; on the
// screen's middle when there is no opener.
void centreOver(QWidget &window, const QWidget *opener);

} // namespace orv
