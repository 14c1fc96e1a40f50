/*
 * Loads the Greek texts and installs them; the translator belongs to the application, because Qt
 * keeps using it after this call.
 */
#include "common/ui/qt_greek.h"

#include "common/folders.h"

#include <QCoreApplication>
#include <QTranslator>

namespace orv {

bool installQtGreekTexts(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qt_el"), folders::resourceDir() + QStringLiteral("/translations"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace orv
