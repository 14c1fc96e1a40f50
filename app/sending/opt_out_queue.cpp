#include "app/sending/opt_out_queue.h"

#include "common/ui/dialogs.h"

#include <algorithm>

namespace orv::optoutqueue {

std::optional<int> leaveOutListedRows(Database &queueDb, const OptOutKeys &listed)
{
    if (listed.isEmpty())
        return 0;
    QList<qint64> rows;
    {
        QSqlQuery query = queueDb.query(QStringLiteral("SELECT MESSAGEID, PHONE FROM MESSAGES WHERE SENTED=FALSE"));
        if (!query.isActive())
            return std::nullopt;
        while (query.next()) {
            if (listed.isListed(query.value(1).toString()))
                rows << query.value(0).toLongLong();
        }
    }
    Transaction work(queueDb);
    for (const qint64 row : rows) {
        if (!queueDb.execute(QStringLiteral("UPDATE MESSAGES SET SENTED=NULL, Status=? WHERE MESSAGEID=?"),
                             {LeftOutStatus, row}))
            return std::nullopt;
    }
    if (!work.commit())
        return std::nullopt;
    return int(rows.size());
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
        showMessage(error.text(), Dialogs::Icon::Critical, QString(), parent);
        return false;
    }
    if (*leftOut > 0)
        showMessage(leftOutNotice(*leftOut), Dialogs::Icon::Information, QString(), parent);
    return true;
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

int listedCount(const QStringList &numbers, const OptOutKeys &listed)
{
    return int(std::count_if(numbers.begin(), numbers.end(),
                             [&listed](const QString &number) { return listed.isListed(number); }));
}

} // namespace orv::optoutqueue
