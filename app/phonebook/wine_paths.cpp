/*
 * Turns Windows paths into paths inside a Wine prefix on the Linux disk. resolveWindowsPath()
 * picks the directory of the drive under prefixDir() and walks down part by part, asking
 * matchEntry() for the spelling on disk at each level. No result is kept, so each call looks at
 * the environment and the directories again.
 */
#include "app/phonebook/wine_paths.h"

#include <QDir>
#include <QRegularExpression>

namespace orv::wine {

namespace {

// The entry of `dir` spelled like `name` without regard to case, or `name` itself.
QString matchEntry(const QDir &dir, const QString &name)
{
    // An exact match wins where several entries differ only in case.
    if (dir.exists(name))
        return name;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return name;
}

} // namespace

QString prefixDir()
{
    const QString fromEnv = QString::fromLocal8Bit(qgetenv("WINEPREFIX"));
    return QDir::cleanPath(fromEnv.isEmpty() ? QDir::homePath() + QStringLiteral("/.wine") : fromEnv);
}

bool isWindowsPath(const QString &path)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return form.match(path).hasMatch();
}

QString resolveWindowsPath(const QString &path)
{
    if (!isWindowsPath(path))
        return path;
    const QChar drive = path.at(0).toLower();
    const QDir prefix(prefixDir());
    QString current = drive == QLatin1Char('c')
                          ? prefix.filePath(QStringLiteral("drive_c"))
                          : prefix.filePath(QStringLiteral("dosdevices/") + drive + QLatin1Char(':'));
    static const QRegularExpression separators(QStringLiteral("[\\\\/]+"));
    // mid(3) drops the drive, colon and first separator: "c:\a\\b" gives "a" and "b".
    const QStringList parts = path.mid(3).split(separators, Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String("."))
            continue;
        const QDir dir(current);
        // ".." is not looked up; cleanPath() resolves it at the end.
        current = dir.filePath(part == QLatin1String("..") ? part : matchEntry(dir, part));
    }
    return QDir::cleanPath(current);
}

} // namespace orv::wine
