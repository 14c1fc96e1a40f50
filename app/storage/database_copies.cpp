/*
 * Keeps at most one dated snapshot per day beside a database file and swaps a chosen one back in
 * at a later start. A snapshot's file name is the sole record of its day: copyPathFor writes it
 * and copiesOf reads it back, so both must keep the same format. Restoring takes two steps:
 * scheduleRestore leaves a marker file naming the copy, and restoreScheduled consumes it, moves
 * the current database away with setAside and fills the gap through putInPlace. Snapshots and
 * restored databases are built under a temporary name and then renamed without replacing, so a
 * half-written file never carries the final name.
 */
#include "app/storage/database_copies.h"

#include "app/storage/database.h"
#include "app/storage/durable_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace orv::dbcopies {

namespace {

const QString CopyInfix = QStringLiteral(".copy-");
const QString RestoreMarkerSuffix = QStringLiteral(".restore");
// The files SQLite keeps beside a database: they belong to it wherever it goes.
const QStringList CompanionSuffixes = {QStringLiteral("-wal"), QStringLiteral("-shm")};

QString copyPathFor(const QString &database, const QDate &day)
{
    return database + CopyInfix + day.toString(Qt::ISODate);
}

QString nativeName(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

QList<Copy> copiesOf(const QString &database)
{
    const QFileInfo info(database);
    // Anchored at both ends, so a ".part" file left by an interrupted makeDailyCopy is not taken
    // for a copy.
    static const QRegularExpression dated(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})$"));
    QList<Copy> copies;
    const QString prefix = info.fileName() + CopyInfix;
    for (const QFileInfo &file : info.dir().entryInfoList({prefix + QLatin1Char('*')}, QDir::Files)) {
        const QRegularExpressionMatch match = dated.match(file.fileName().mid(prefix.size()));
        // The pattern checks digits only; a month 13 passes it, gives an invalid date and is
        // skipped.
        const QDate day = match.hasMatch() ? QDate::fromString(match.captured(1), Qt::ISODate) : QDate();
        if (day.isValid())
            copies.append({file.absoluteFilePath(), day});
    }
    // makeDailyCopy deletes from the end of this list, so the newest must come first.
    std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) { return a.day > b.day; });
    return copies;
}

std::optional<AppError> makeDailyCopy(Database &db, const QDate &today)
{
    const QString target = copyPathFor(db.path(), today);
    // A file already under today's name ends the work here, pruning included, so further calls on
    // the same day cost one lookup.
    if (QFileInfo::exists(target))
        return std::nullopt;
    // VACUUM INTO writes a consistent snapshot of the file as this connection sees it; it is
    // put in place only once whole and on the disk.
    const QString building = target + QStringLiteral(".part");
    // VACUUM INTO refuses a target that already has contents, so what an interrupted run left must
    // go first.
    QFile::remove(building);
    if (!db.execute(QStringLiteral("VACUUM INTO ?"), {building})) {
        QFile::remove(building);
        return db.lastError();
    }
    if (!durablefile::moveIntoPlace(building, target, false)) {
        QFile::remove(building);
        return AppError{ErrorNumber::PathFileAccess,
                        QStringLiteral("Το αντίγραφο «%1» της βάσης δεδομένων δεν μπορεί να γραφτεί.").arg(nativeName(target))};
    }
    // Listed again so that today's copy counts among the kept ones: with eight copies, indexes 0
    // to 6 stay and index 7, the oldest, goes. A removal that fails is not reported; the next new
    // copy tries it again.
    const QList<Copy> copies = copiesOf(db.path());
    for (qsizetype i = Kept; i < copies.size(); ++i)
        QFile::remove(copies.at(i).path);
    return std::nullopt;
}

bool isDamaged(const QString &path, const AppError &openError)
{
    if (openError.number != ErrorNumber::NotADatabase && openError.number != ErrorNumber::DatabaseCorrupt)
        return false;
    // Only an SQLite file: anything else (an Access file of an older installation, say) is
    // someone's file, left where it is.
    QFile file(path);
    // The header is 15 characters and a zero byte; the explicit 16 keeps that zero in the
    // comparison. A shorter file compares unequal.
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

std::optional<QString> setAside(const QString &path, const QString &reason)
{
    const QString base = path + u'.' + reason + u'-' +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString aside = base;
    // The moment has whole seconds, so a second call within one second needs "-2", then "-3".
    // exists() follows links and is false for a dangling one, hence the separate link test.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = base + u'-' + QString::number(n);
    // The log first: a database renamed without it would lose what the log holds.
    for (const QString &suffix : CompanionSuffixes) {
        // The suffix is added to the new name too, so SQLite still finds the log beside the
        // renamed database.
        if (QFileInfo::exists(path + suffix) && !QFile::rename(path + suffix, aside + suffix))
            return std::nullopt;
    }
    if (!QFile::rename(path, aside))
        return std::nullopt;
    const QString folder = QFileInfo(path).absolutePath();
    // The result is ignored: the renames have already happened, and the caller needs the new name
    // either way.
    durablefile::FileCalls().syncFolder(folder);
    return aside;
}

bool putInPlace(const Copy &copy, const QString &database)
{
    const QString building = database + QStringLiteral(".restoring");
    // QFile::copy does not overwrite, so a leftover from an earlier attempt would make it fail.
    QFile::remove(building);
    if (!QFile::copy(copy.path, building))
        return false;
    if (durablefile::moveIntoPlace(building, database, false))
        return true;
    QFile::remove(building);
    return false;
}

bool scheduleRestore(const QString &database, const Copy &copy)
{
    // Stores the file name without its folder; scheduling again replaces the earlier choice.
    return durablefile::replace(database + RestoreMarkerSuffix, QFile::encodeName(QFileInfo(copy.path).fileName()));
}

QString restoreScheduled(const QString &database)
{
    const QString marker = database + RestoreMarkerSuffix;
    QFile file(marker);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString name = QFile::decodeName(file.readAll()).trimmed();
    file.close();
    QFile::remove(marker); // tried once: a copy that cannot be put back is not tried at every start
    std::optional<Copy> chosen;
    // The name is matched against the listed copies instead of being joined to a path, so the
    // marker can select only a valid dated copy beside this database.
    for (const Copy &copy : copiesOf(database)) {
        if (QFileInfo(copy.path).fileName() == name)
            chosen = copy;
    }
    if (!chosen)
        return QStringLiteral("Το αντίγραφο «%1» της βάσης δεδομένων δεν βρέθηκε. Η βάση δεδομένων δεν άλλαξε.").arg(name);
    std::optional<QString> kept;
    // With no database file there is nothing to set aside: `kept` stays empty and the restore goes
    // on.
    if (QFileInfo::exists(database) && !(kept = setAside(database, QStringLiteral("replaced"))))
        return QStringLiteral("Η βάση δεδομένων «%1» δεν μπορεί να μετακινηθεί. Η επαναφορά του αντιγράφου "
                              "δεν έγινε και η βάση δεδομένων δεν άλλαξε.")
            .arg(nativeName(database));
    const QString keptText = kept ? QStringLiteral(" Η βάση δεδομένων όπως ήταν φυλάχτηκε ως «%1».").arg(nativeName(*kept))
                                  : QString();
    // The old database stays under its new name when this fails, so the message still ends by
    // saying where it is.
    if (!putInPlace(*chosen, database))
        return QStringLiteral("Το αντίγραφο της %1 δεν μπορεί να επαναφερθεί.").arg(dayText(chosen->day)) + keptText;
    return QStringLiteral("Η βάση δεδομένων επανήλθε από το αντίγραφο της %1.").arg(dayText(chosen->day)) + keptText;
}

} // namespace orv::dbcopies
