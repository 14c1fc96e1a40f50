#include "app/planning/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace orv::planning::autostart {

namespace {

// A desktop entry's Exec key takes the path quoted, with its quote, backquote, dollar and
// backslash characters escaped and its percent signs doubled, so no path can add an argument.
QString execArgument(const QString &path)
{
    QString escaped;
    for (const QChar c : path) {
        if (c == u'\\' || c == u'"' || c == u'`' || c == u'$')
            escaped += u'\\';
        escaped += c;
        if (c == u'%')
            escaped += u'%';
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

QString entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/gr.vellamo_sms.Orvanta.desktop");
}

bool isEnabled()
{
    return QFileInfo::exists(entryPath());
}

bool setEnabled(bool enabled, const QString &program)
{
    const QString path = entryPath();
    if (!enabled)
        return !QFileInfo::exists(path) || QFile::remove(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString entry =
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Orvanta\n"
                       "Comment=Αυτόματες ευχές στους πελάτες\nExec=%1 %2\nIcon=gr.vellamo_sms.Orvanta\n"
                       "Terminal=false\nX-GNOME-Autostart-enabled=true\n")
            .arg(execArgument(program), TrayOption);
    file.write(entry.toUtf8());
    return file.commit();
}

} // namespace orv::planning::autostart
