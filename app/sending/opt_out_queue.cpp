#include "app/sending/opt_out_queue.h"

#include "common/folders.h"
#include "common/ui/dialogs.h"

#include <QFileInfo>
#include <QUrl>


namespace orv::optoutqueue {

namespace {

// Detaches the list's database when the work is done, whatever its outcome.
struct AttachedList
{
    Database &db;
    bool attached = false;
    ~AttachedList()
    {
        if (attached)
            db.execute(QStringLiteral("DETACH DATABASE optoutlist"));
    }
};

} // namespace

std::optional<int> leaveOutListedRows(Database &queueDb, const QString &listPath, AppError *error)
{
    const auto unreadable = [error](const AppError &cause) -> std::optional<int> {
        if (error)
            *error = OptOutList::unreadableError(cause);
        return std::nullopt;
    };
    // One pass: every queued number in its comparison key (phonekey, the connection's function
    // of the normal form) looked up in the list's unique index of normal forms.
    const auto leaveOut = [&](const QString &list) -> std::optional<int> {
        if (!queueDb.execute(QStringLiteral("UPDATE MESSAGES SET SENTED=NULL, Status=? WHERE SENTED=FALSE AND "
                                            "phonekey(PHONE) IN (SELECT Phone FROM %1)")
                                 .arg(list),
                             {LeftOutStatus})) {
            if (error)
                *error = queueDb.lastError();
            return std::nullopt;
        }
        return queueDb.rowsAffected();
    };
    // On a database server the list lives beside the queue, in the same database.
    if (queueDb.isServer()) {
        if (!queueDb.hasTable(OptOutList::Table))
            return unreadable(OptOutList::missingTableError());
        return leaveOut(OptOutList::Table);
    }
    const QFileInfo listFile(listPath);
    if (!listFile.exists())
        return unreadable(databaseError(ErrorNumber::CannotOpenDatabase, QString(), listFile.absoluteFilePath()));
    // The list is compared where it is kept. A list in the queue's own file is read as it is:
    // attaching that file a second time would make the connection wait for its own lock at commit
    // under the rollback journal.
    AttachedList list{queueDb};
    QString schema = QStringLiteral("main");
    if (listFile.canonicalFilePath() != QFileInfo(queueDb.path()).canonicalFilePath()) {
        QUrl uri = QUrl::fromLocalFile(listFile.absoluteFilePath());
        uri.setQuery(QStringLiteral("mode=rw")); // never creates a missing file
        if (!queueDb.execute(QStringLiteral("ATTACH DATABASE ? AS optoutlist"), {uri.toString(QUrl::FullyEncoded)}))
            return unreadable(queueDb.lastError());
        list.attached = true;
        schema = QStringLiteral("optoutlist");
    }
    const QVariant hasList = queueDb.scalar(
        QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type='table' AND name=? COLLATE NOCASE").arg(schema),
        {OptOutList::Table});
    if (!hasList.isValid())
        return unreadable(queueDb.lastError());
    if (hasList.toInt() == 0)
        return unreadable(OptOutList::missingTableError());
    return leaveOut(schema + QStringLiteral(".OptOut"));
}

std::optional<int> leaveOutUnreadableRows(Database &queueDb)
{
    // A number without a normal form keys as its bare digits, without the "+" every normal form has.
    if (!queueDb.execute(QStringLiteral("UPDATE MESSAGES SET SENTED=NULL, Status=? WHERE SENTED=FALSE AND "
                                        "COALESCE(substr(phonekey(PHONE), 1, 1), '') <> ?"),
                         {UnreadableStatus, QStringLiteral("+")}))
        return std::nullopt;
    return queueDb.rowsAffected();
}

bool leaveOutBeforeRun(Database &queueDb, QWidget *parent)
{
    AppError error;
    const std::optional<int> leftOut = leaveOutListedRows(queueDb, folders::defaultDatabase(), &error);
    if (!leftOut) {
        showMessage(error.text(), Dialogs::Icon::Critical, QString(), parent);
        return false;
    }
    const std::optional<int> unreadable = leaveOutUnreadableRows(queueDb);
    if (!unreadable) {
        showMessage(queueDb.lastError().text(), Dialogs::Icon::Critical, QString(), parent);
        return false;
    }
    QStringList notices;
    if (*leftOut > 0)
        notices << leftOutNotice(*leftOut);
    if (*unreadable > 0)
        notices << unreadableNotice(*unreadable);
    if (!notices.isEmpty())
        showMessage(notices.join(u'\n'), Dialogs::Icon::Information, QString(), parent);
    return true;
}

QString unreadableNotice(int rows)
{
    if (rows == 1)
        return QStringLiteral("1 αριθμός δεν διαβάζεται ως τηλέφωνο και δεν θα σταλεί");
    return QString::number(rows) + QStringLiteral(" αριθμοί δεν διαβάζονται ως τηλέφωνα και δεν θα σταλούν");
}

QString leftOutNotice(int rows)
{
    if (rows == 1)
        return QStringLiteral("1 αριθμός της λίστας διαγραφής δεν θα λάβει το μήνυμα");
    return QString::number(rows) + QStringLiteral(" αριθμοί της λίστας διαγραφής δεν θα λάβουν το μήνυμα");
}

QString refusedNumberMessage(const QString &number)
{
    return QStringLiteral("Ο αριθμός %1 είναι στη λίστα διαγραφής: ο πελάτης δεν επιθυμεί μηνύματα. Το μήνυμα δεν "
                          "στάλθηκε.")
        .arg(number);
}

} // namespace orv::optoutqueue
