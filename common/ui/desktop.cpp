/*
 * Hands addresses, files and programs to the operating system through one replaceable service.
 * Callers reach it with Desktop::instance() or ShellOpen(); both go to the object held by
 * installed(), a SystemDesktop until install() puts another, such as a RecordingDesktop, in its
 * place.
 */
#include "common/ui/desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace orv {

namespace {

std::unique_ptr<Desktop> &installed()
{
    static std::unique_ptr<Desktop> desktop = std::make_unique<SystemDesktop>();
    return desktop;
}

} // namespace

Desktop &Desktop::instance()
{
    return *installed();
}

void Desktop::install(std::unique_ptr<Desktop> desktop)
{
    // Destroys the previous service, so a reference from instance() or a pointer from
    // RecordingDesktop::install() must not be used after this.
    installed() = desktop ? std::move(desktop) : std::make_unique<SystemDesktop>();
}

bool ShellOpen(const QString &verb, const QString &target, const QString &parameters, const QString &folder,
               int showCommand)
{
    Q_UNUSED(verb)
    Q_UNUSED(parameters)
    Q_UNUSED(folder)
    Q_UNUSED(showCommand)
    return Desktop::instance().open(target);
}

bool SystemDesktop::open(const QString &target)
{
    // An existing file becomes an absolute file URL; other text is read as typed input, which
    // gives a bare host name its scheme.
    const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath())
                                               : QUrl::fromUserInput(target);
    return QDesktopServices::openUrl(url);
}

bool SystemDesktop::startProgram(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool SystemDesktop::hasHandler(const QString &mimeType)
{
    // xdg-mime answers with the .desktop file of the default program, or nothing.
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // The answer is false too when xdg-mime is not installed, fails or takes over five seconds;
    // the caller is blocked meanwhile.
    if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return false;
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

RecordingDesktop *RecordingDesktop::install()
{
    auto desktop = std::make_unique<RecordingDesktop>();
    RecordingDesktop *raw = desktop.get();
    Desktop::install(std::move(desktop));
    return raw;
}

bool RecordingDesktop::open(const QString &target)
{
    opened.append(target);
    return true;
}

bool RecordingDesktop::startProgram(const QString &program, const QStringList &arguments)
{
    // "viewer" with "-p" and "a.txt" is kept as "viewer -p a.txt".
    started.append(arguments.isEmpty() ? program : program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
    return true;
}

bool RecordingDesktop::hasHandler(const QString &)
{
    return handlersAvailable;
}

} // namespace orv
