#pragma once

class QWidget;

namespace orv {

// Moves a top-level window to the middle of the screen it is on (the primary screen before it is shown).
void centreOnScreen(QWidget &window);

} // namespace orv
