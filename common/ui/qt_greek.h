#pragma once

class QCoreApplication;

namespace orv {

// Installs the Greek texts of Qt's own dialogs and menus (standard buttons, file dialog, text-box
// context menus), compiled at build time into translations/qt_el.qm of the resource folder.
// Returns false when that file is missing; Qt's English texts stay then.
bool installQtGreekTexts(QCoreApplication &app);

} // namespace orv
