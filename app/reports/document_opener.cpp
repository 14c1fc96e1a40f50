/*
 * Finds out whether the desktop has a program for a file type and hands files to it, through one
 * replaceable opener shared by the whole process.
 */
#include "app/reports/document_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace orv::reports {

namespace {
std::unique_ptr<DocumentOpener> &installed()
{
    static std::unique_ptr<DocumentOpener> opener = std::make_unique<DocumentOpener>();
    return opener;
}
} // namespace

bool DocumentOpener::hasHandler(const QString &mimeType) const
{
    // xdg-mime answers with the .desktop file of the default program, or nothing.
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // A missing xdg-mime, a wait beyond 5 seconds, a crash and a failing exit code all count as no
    // handler.
    if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return false;
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

bool DocumentOpener::open(const QString &path) const
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

const DocumentOpener &DocumentOpener::instance()
{
    return *installed();
}

void DocumentOpener::install(std::unique_ptr<DocumentOpener> opener)
{
    // The previous opener is destroyed here, which ends references obtained from instance(). The
    // pointer is not left null, as instance() dereferences it unchecked.
    installed() = opener ? std::move(opener) : std::make_unique<DocumentOpener>();
}

} // namespace orv::reports
