#include "app/sending/send_queue.h"

#include "app/storage/in_flight_column.h"
#include "app/storage/phone_number.h"
#include "app/storage/settings.h"
#include "common/folders.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

namespace orv::sendqueue {

namespace {
const QString DataFields = QStringLiteral("MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, MESSAGE, SENTED, Msgid, Status, "
                                          "Variable1, Variable2, Variable3, SMSFrom");

Outcome failed(Database &db)
{
    return {db.lastError()};
}

// The scratch table of the duplicate removal, as the start-up upgrade makes it in sms.mdb.
bool ensureScratchTable(Database &db)
{
    if (db.hasTable(QStringLiteral("tmpMESSAGES")))
        return true;
    return db.execute(QStringLiteral("CREATE TABLE tmpMESSAGES ([MESSAGEID] COUNTER, [MDATE] Date/Time, "
                                     "[CUSTOMERID] Text, [CUSTOMERNAME] Text, [PHONE] Text, [MESSAGE] Memo, "
                                     "[SENTED] Yes/No, [Msgid] Text, [Status] Text, [Variable1] Text, "
                                     "[Variable2] Text, [Variable3] Text, [sender] Text, [SMSFrom] Text)"));
}
} // namespace

int columnWidth(int column)
{
    switch (column) {
    case NameColumn:
    case PhoneColumn: return 1400;
    case MsgidColumn:
    case StatusColumn: return 2000;
    default: return 0;
    }
}

QString openingCountCaption(int rows)
{
    return QStringLiteral("Τηλέφωνα : ") + QString::number(rows);
}

QString changedCountCaption(int rows)
{
    return QStringLiteral("Εγγραφές : ") + QString::number(rows);
}

QString databasePath()
{
    if (settingNumber(GetSetting(keys::StartUp, keys::SelItem)) == 8) {
        const QString chosen = GetSetting(keys::StartUp, keys::Database);
        if (!chosen.isEmpty())
            return chosen;
    }
    return folders::defaultDatabase();
}

int count(Database &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM MESSAGES WHERE SENTED=FALSE")).toInt();
}

QList<int> messageIds(Database &db)
{
    QList<int> ids;
    QSqlQuery query = db.query(QStringLiteral("SELECT MESSAGEID FROM MESSAGES WHERE SENTED=FALSE "
                                              "ORDER BY MDATE, MESSAGEID"));
    while (query.next())
        ids.append(query.value(0).toInt());
    return ids;
}

std::optional<Row> queuedRow(Database &db, int messageId, std::optional<AppError> *error)
{
    // Read once per row of a run: the statement stays prepared on the connection.
    const Database::KeptQuery query = db.keptQuery(QStringLiteral("SELECT CUSTOMERNAME, PHONE, Variable1, Variable2, "
                                                                  "Variable3 FROM MESSAGES WHERE MESSAGEID=? AND "
                                                                  "SENTED=FALSE"),
                                                   {messageId});
    if (error)
        *error = query.isActive() ? std::nullopt : std::optional<AppError>(db.lastError());
    if (!query->next())
        return std::nullopt;
    return Row{messageId,
               query->value(0).toString(),
               query->value(1).toString(),
               query->value(2).toString(),
               query->value(3).toString(),
               query->value(4).toString()};
}

Outcome addTypedNumbers(Database &db, const QString &text)
{
    Transaction work(db);
    const QStringList pieces = text.split(QStringLiteral("\r\n"));
    for (int i = 0; i < pieces.size(); ++i) {
        if (!db.execute(QStringLiteral("INSERT INTO MESSAGES (CUSTOMERID, CUSTOMERNAME, PHONE, SENTED) "
                                       "VALUES (1, ?, ?, FALSE)"),
                        {QString::number(i), normalisedOrTyped(pieces.at(i))}))
            return failed(db);
    }
    if (!work.commit())
        return failed(db);
    return {};
}

Outcome removeDuplicates(Database &db)
{
    // One transaction: a failure puts every queued row back. It acts on the database that holds
    // the queue, also when that is another file than sms.mdb.
    Transaction work(db);
    if (!ensureScratchTable(db) || !db.execute(QStringLiteral("delete * from tmpmessages")))
        return failed(db);
    const bool hasMark = db.fieldNames(QStringLiteral("MESSAGES")).contains(inflight::Column, Qt::CaseInsensitive);
    // The first row of each number in the order of all twelve data fields stays. A number some of
    // whose rows may already have gone out keeps the in-flight mark on the row that stays.
    QList<qint64> keep;
    QList<bool> marked;
    {
        QSqlQuery rows = db.query(QStringLiteral("SELECT MESSAGEID, PHONE%1 FROM MESSAGES WHERE SENTED=FALSE "
                                                 "ORDER BY %2, MESSAGEID")
                                      .arg(hasMark ? QStringLiteral(", ") + inflight::Column : QString(), DataFields));
        if (!rows.isActive())
            return failed(db);
        QHash<QString, qsizetype> keptAt;
        while (rows.next()) {
            const bool inFlight = hasMark && rows.value(2).toBool();
            const auto kept = rows.value(1).isNull() ? keptAt.end() : keptAt.find(rows.value(1).toString());
            if (kept == keptAt.end()) {
                if (!rows.value(1).isNull())
                    keptAt.insert(rows.value(1).toString(), keep.size());
                keep.append(rows.value(0).toLongLong());
                marked.append(inFlight);
            } else if (inFlight) {
                marked[*kept] = true;
            }
        }
    }
    // The rows that stay are written again in that order with every field the table has (the
    // in-flight mark and what the upgrade appended included); MESSAGEID is assigned anew.
    QStringList fields = db.fieldNames(QStringLiteral("MESSAGES"));
    fields.removeIf([](const QString &field) { return field.compare(QLatin1String("MESSAGEID"), Qt::CaseInsensitive) == 0; });
    for (QString &field : fields)
        field = QLatin1Char('[') + field + QLatin1Char(']');
    const QString columns = fields.join(QStringLiteral(", "));
    const QVariant last = db.scalar(QStringLiteral("SELECT MAX(MESSAGEID) FROM MESSAGES"));
    const QString copy =
        QStringLiteral("INSERT INTO MESSAGES (%1) SELECT %1 FROM MESSAGES WHERE MESSAGEID=?").arg(columns);
    const QString mark = QStringLiteral("UPDATE MESSAGES SET %1=TRUE WHERE MESSAGEID=?").arg(inflight::Column);
    for (qsizetype i = 0; i < keep.size(); ++i) {
        if (!db.execute(copy, {keep.at(i)}))
            return failed(db);
        if (marked.at(i) && !db.execute(mark, {db.lastInsertId()}))
            return failed(db);
    }
    if (!keep.isEmpty() &&
        !db.execute(QStringLiteral("DELETE FROM MESSAGES WHERE SENTED=FALSE AND MESSAGEID<=?"), {last}))
        return failed(db);
    if (!work.commit())
        return failed(db);
    return {};
}

Outcome deleteByName(Database &db, const QString &name)
{
    // The name must match exactly; the grid shows a missing name as an empty one, so an empty
    // name also takes the rows without one.
    if (!db.execute(QStringLiteral("DELETE FROM MESSAGES WHERE SENTED=FALSE AND "
                                   "(CUSTOMERNAME = ? COLLATE BINARY OR (? = '' AND CUSTOMERNAME IS NULL))"),
                    {name, name}))
        return failed(db);
    return {};
}

Outcome deleteRows(Database &db, const QList<qint64> &messageIds)
{
    Transaction work(db);
    for (const qint64 id : messageIds) {
        if (!db.execute(QStringLiteral("DELETE FROM MESSAGES WHERE MESSAGEID=? AND SENTED=FALSE"), {id}))
            return failed(db);
    }
    if (!work.commit())
        return failed(db);
    return {};
}

} // namespace orv::sendqueue
