/*
 * Works out where the program's files live and which database it uses. Environment variables come
 * first, then XDG or executable-relative defaults; the data and configuration folders are created
 * on the way. fileIn resolves names inside such a folder, and the chosen database is shared state
 * behind a mutex.
 */
#include "common/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace orv::folders {

namespace {

QString fromEnvironment(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

QString ensured(const QString &path)
{
    // Does nothing when the folder exists; a failure is not reported here and shows when a file is
    // opened.
    QDir().mkpath(path);
    return QDir::cleanPath(path);
}

QString xdgHome(const char *variable, const char *fallbackUnderHome)
{
    QString base = fromEnvironment(variable);
    // An empty variable counts as unset, as the XDG rules ask.
    if (base.isEmpty())
        base = QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackUnderHome);
    return base;
}

} // namespace

QString resourceDir()
{
    const QString fromEnv = fromEnvironment("ORVANTA_RESOURCES");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    const QString exeDir = QCoreApplication::applicationDirPath();
    // The first existing folder wins. With the executable in /usr/bin, the first candidate is
    // /usr/share/orvanta.
    for (const char *relative : {"/../share/orvanta", "/../resources", "/resources"}) {
        const QString candidate = QDir::cleanPath(exeDir + QLatin1String(relative));
        if (QFileInfo(candidate).isDir())
            return candidate;
    }
    // With no folder found, the installed location is still returned, so callers get a path that
    // may not exist.
    return QDir::cleanPath(exeDir + QLatin1String("/../share/orvanta"));
}

QString dataDir()
{
    const QString fromEnv = fromEnvironment("ORVANTA_HOME");
    if (!fromEnv.isEmpty())
        return ensured(fromEnv);
    return ensured(xdgHome("XDG_DATA_HOME", ".local/share") + QLatin1String("/orvanta"));
}

QString configDir()
{
    return ensured(xdgHome("XDG_CONFIG_HOME", ".config") + QLatin1String("/orvanta"));
}

QString fileIn(const QString &dir, const QString &name)
{
    QString bare = name;
    while (bare.startsWith(QLatin1Char('/')) || bare.startsWith(QLatin1Char('\\')))
        bare.remove(0, 1);
    const QDir folder(dir);
    // An exact match wins over one that differs in case and saves listing the folder.
    if (!folder.exists(bare)) {
        const QStringList entries = folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            if (entry.compare(bare, Qt::CaseInsensitive) == 0)
                return folder.filePath(entry);
        }
    }
    return folder.filePath(bare);
}

namespace {

QMutex chosenDatabaseLock;
QString chosenDatabase; // guarded by chosenDatabaseLock

} // namespace

QString defaultDatabase()
{
    {
        // The inner block releases the lock before localDatabase() goes to the disk.
        const QMutexLocker locker(&chosenDatabaseLock);
        if (!chosenDatabase.isEmpty())
            return chosenDatabase;
    }
    return localDatabase();
}

QString localDatabase()
{
    return dataFile(QStringLiteral("sms.mdb"));
}

void setDefaultDatabase(const QString &location)
{
    const QMutexLocker locker(&chosenDatabaseLock);
    chosenDatabase = location;
}

} // namespace orv::folders
