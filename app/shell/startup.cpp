#include "app/shell/startup.h"

#include "app/storage/schema.h"
#include "app/storage/settings.h"
#include "common/ui/dialogs.h"

#include <QApplication>
#include <QMainWindow>

namespace orv {

int runProgram(QApplication &app)
{
    app.setApplicationName(keys::AppName);
    app.setApplicationVersion(QStringLiteral(ORVANTA_VERSION));

    const QString settingsProblem = settings::checkReadable();
    if (!settingsProblem.isEmpty())
        showMessage(settingsProblem, Dialogs::Icon::Warning);

    if (const int exitCode = schema::prepareDefaultDatabase(); exitCode != 0)
        return exitCode;

    QMainWindow window;
    window.setWindowTitle(keys::AppName);
    window.resize(800, 600);
    window.show();
    return app.exec();
}

} // namespace orv
