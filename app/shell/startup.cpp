#include "app/shell/startup.h"

#include "app/planning/autostart.h"
#include "app/shell/main_window.h"
#include "app/shell/pictures.h"
#include "app/shell/signin_window.h"
#include "app/shell/wait_window.h"
#include "app/storage/settings.h"
#include "common/component/component.h"
#include "common/ui/dialogs.h"
#include "common/ui/qt_greek.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace orv {

namespace {

// Owns the main window for the run and opens it once, from the sign-in window or straight away.
class Program final : public QObject
{
public:
    void start()
    {
        auto *signIn = new codecheck;
        signIn->setAttribute(Qt::WA_DeleteOnClose);
        connect(signIn, &codecheck::mainWindowRequested, this, &Program::openMainWindow);
        connect(signIn, &codecheck::programEnded, this, [this] { end(); });
        if (GetSetting(keys::StartUp, keys::FirstTime).isEmpty()) {
            signIn->show();
            return;
        }
        signIn->close();
        frmWait wait;
        wait.show();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        openMainWindow();
        wait.close();
        SaveSetting(keys::StartUp, keys::FirstTime, QStringLiteral("OK"));
    }

private:
    void openMainWindow()
    {
        if (m_main) {
            m_main->activateWindow();
            return;
        }
        m_main = std::make_unique<frmTaskPanel>();
        connect(m_main.get(), &frmTaskPanel::programEnded, this, [this] { end(); });
        if (!m_main->Form_Load()) {
            end(m_main->loadExitCode());
            return;
        }
        // Started with the desktop session (the autostart entry): in the background, for the wishes.
        if (QCoreApplication::arguments().contains(planning::autostart::TrayOption))
            m_main->showMinimized();
        else
            m_main->show();
    }

    // Queued, so that it also ends a program whose event loop has not started yet.
    void end(int exitCode = 0)
    {
        QApplication::closeAllWindows();
        QTimer::singleShot(0, qApp, [exitCode] { QCoreApplication::exit(exitCode); });
    }

    std::unique_ptr<frmTaskPanel> m_main;
};

// The control library shipped with the program: installed under the library folder (by its
// versioned name: the package ships no development link), or in the build tree.
QStringList shippedControlLibraries()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    return {exeDir + QStringLiteral("/../" ORVANTA_LIBDIR "/libVellamoSMS.so." ORVANTA_CONTROL_SOVERSION),
            exeDir + QStringLiteral("/../smscontrol/libVellamoSMS.so")};
}

} // namespace

int runProgram(QApplication &app)
{
    app.setApplicationName(keys::AppName);
    app.setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
    app.setDesktopFileName(QStringLiteral("gr.vellamo_sms.Orvanta"));
    app.setWindowIcon(pictures::programIcon());
    installQtGreekTexts(app);
    // The program ends when the main window or the sign-in window says so, not when the
    // sign-in window closes before the main window is up.
    app.setQuitOnLastWindowClosed(false);

    // The settings layer may notice a lost password key on any thread; the box shows on this one.
    password::setNoticeHandler([](const QString &text) {
        QMetaObject::invokeMethod(
            qApp, [text] { showMessage(text, Dialogs::Icon::Warning); }, Qt::QueuedConnection);
    });
    const QString settingsProblem = settings::checkReadable();
    if (!settingsProblem.isEmpty())
        showMessage(settingsProblem, Dialogs::Icon::Warning);

    // The control is registered per user; a first start registers the one shipped with the program.
    components::registerIfMissing(QStringLiteral("Vellamo_SMS_Halberd.SMSPost"), shippedControlLibraries());

    Program program;
    program.start();
    return app.exec();
}

} // namespace orv
