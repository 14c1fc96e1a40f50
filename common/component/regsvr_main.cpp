// orvanta-regsvr [-u] LIBRARY: registers (or with -u unregisters) the component classes of a
// component library in the registry of the data folder. Prints one line; exit status 0 on
// success, 1 when the library or its entry point fails, 2 on a usage error.
#include "common/component/component.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include <cstdio>

namespace {

int report(FILE *stream, const QString &line, int status)
{
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool unregister = arguments.removeAll(QStringLiteral("-u")) > 0;
    if (arguments.size() != 1 || arguments.first().startsWith(QLatin1Char('-')))
        return report(stderr, QStringLiteral("usage: orvanta-regsvr [-u] LIBRARY"), 2);

    // An absolute path, so the library records where hosts will find it.
    const QString path = QFileInfo(arguments.first()).absoluteFilePath();
    QLibrary library(path);
    if (!library.load())
        return report(stderr, QStringLiteral("cannot load %1: %2").arg(path, library.errorString()), 1);

    const char *symbol = unregister ? orv::components::UnregisterServerSymbol : orv::components::RegisterServerSymbol;
    const auto entryPoint = reinterpret_cast<OrvRegisterServer>(library.resolve(symbol));
    if (!entryPoint)
        return report(stderr, QStringLiteral("%1 has no entry point %2").arg(path, QLatin1String(symbol)), 1);
    if (const int result = entryPoint(); result != 0)
        return report(stderr, QStringLiteral("%1 in %2 failed (%3)").arg(QLatin1String(symbol), path).arg(result), 1);
    return report(stdout, QStringLiteral("%1 in %2 succeeded").arg(QLatin1String(symbol), path), 0);
}
