#include "app/sending/opt_out_queue.h"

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

QString leftOutNotice(int rows)
{
    if (rows == 1)
        return QStringLiteral("1 αριθμός της λίστας διαγραφής δεν θα λάβει το μήνυμα");
    return QString::number(rows) + QStringLiteral(" αριθμοί της λίστας διαγραφής δεν θα λάβουν το μήνυμα");
}

} // namespace orv::optoutqueue
