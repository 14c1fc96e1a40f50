#pragma once

#include <QString>

namespace orv::browser_engine {

// The Chromium switches the embedded browser needs here, added to `flags` (the user's own
// QTWEBENGINE_CHROMIUM_FLAGS) when missing: no sandbox for the superuser (Chromium refuses to run
// as root with it) and software rendering where the machine offers no GPU.
QString chromiumFlags(const QString &flags, bool superuser, bool hasGpu);

// Sets what Qt WebEngine reads at its start: shared OpenGL contexts (only possible before the
// application object exists), the switches above, and no dump of its graphics set-up on the terminal.
void prepare();

} // namespace orv::browser_engine
