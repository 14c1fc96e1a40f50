#include "app/sending/opt_out_queue.h"

#include "app/storage/phone_number.h"
#include "common/ui/dialogs.h"

#include <functional>

namespace orv::optoutqueue {

namespace {
// Gives the queued rows whose number `leaveOut` picks the status, in one transaction.
std::optional<int> leaveOutRows(Database &queueDb, const std::function<bool(const QString &)> &leaveOut,
                                const QString &status)
{
    QList<qint64> rows;
    {
        QSqlQuery query = queueDb.query(QStringLiteral("SELECT MESSAGEID, PHONE FROM MESSAGES WHERE SENTED=FALSE"));
        if (!query.isActive())
            return std::nullopt;
        while (query.next()) {
            if (leaveOut(query.value(1).toString()))
                rows << query.value(0).toLongLong();
        }
    }
    Transaction work(queueDb);
    for (const qint64 row : rows) {
        if (!queueDb.execute(QStringLiteral("UPDATE MESSAGES SET SENTED=NULL, Status=? WHERE MESSAGEID=?"),
                             {status, row}))
            return std::nullopt;
    }
    if (!work.commit())
        return std::nullopt;
    return int(rows.size());
}
} // namespace

std::optional<int> leaveOutListedRows(Database &queueDb, const OptOutKeys &listed)
{
    if (listed.isEmpty())
        return 0;
    return leaveOutRows(queueDb, [&listed](const QString &phone) { return listed.isListed(phone); }, LeftOutStatus);
}

std::optional<int> leaveOutUnreadableRows(Database &queueDb)
{
    return leaveOutRows(
        queueDb, [](const QString &phone) { return !normalisePhoneNumber(phone).isValid(); }, UnreadableStatus);
}

bool leaveOutBeforeRun(Database &queueDb, QWidget *parent)
{
    AppError error;
    const std::optional<OptOutKeys> listed = OptOutList::currentKeys(&error);
    std::optional<int> leftOut;
    if (listed) {
        leftOut = leaveOutListedRows(queueDb, *listed);
        if (!leftOut)
            error = queueDb.lastError();
    }
    if (!leftOut) {
        showMessage(unreadableListMessage(error), Dialogs::Icon::Critical, QString(), parent);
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

QString unreadableListMessage(const AppError &error)
{
    return QStringLiteral("Η λίστα διαγραφής δεν διαβάστηκε και η αποστολή δεν έγινε.\n") + error.text();
}

} // namespace orv::optoutqueue
