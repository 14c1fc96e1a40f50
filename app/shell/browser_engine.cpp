#include "app/shell/browser_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

#include <unistd.h>

namespace orv::browser_engine {

namespace {

// A GPU the browser could render with shows up as a DRM render node.
bool machineHasGpu()
{
    return !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
}

} // namespace

QString chromiumFlags(const QString &flags, bool superuser, bool hasGpu)
{
    QStringList switches = flags.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const auto add = [&](const QString &flag) {
        if (!switches.contains(flag))
            switches.append(flag);
    };
    if (superuser)
        add(QStringLiteral("--no-sandbox"));
    if (!hasGpu)
        add(QStringLiteral("--disable-gpu"));
    return switches.join(QLatin1Char(' '));
}

void prepare()
{
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const QString flags = chromiumFlags(qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"), geteuid() == 0,
                                        machineHasGpu());
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.toLocal8Bit());
    // Qt WebEngine prints its OpenGL set-up at every start; it means nothing to the user.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

} // namespace orv::browser_engine
