/*
 * Builds the statements behind the report lists and runs the reads and changes the reports need
 * through m_db. A ListQuery carries a statement, its parameters and a flag for message lists, so
 * the same list can be shown, counted by count or read by statusRecords. Failures come back as an
 * empty, null or false result, with the connection's last error copied out when the caller passed
 * a place for it.
 */
#include "app/reports/report_store.h"

#include "common/folders.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace orv::reports {

ListQuery ListQuery::sentLog()
{
    return {QStringLiteral("SELECT * FROM MESSAGES where sented=true ORDER BY messageid"), {}, true};
}

ListQuery ListQuery::bySender(const QString &sender)
{
    return {
        QStringLiteral("SELECT * FROM MESSAGES WHERE SENTED=TRUE AND SMSFrom=? ORDER BY MESSAGEID"), {sender}, true};
}

ListQuery ListQuery::byStatus(const QString &status)
{
    return {QStringLiteral("SELECT * FROM MESSAGES WHERE Status=? ORDER BY MESSAGEID"), {status}, true};
}

ListQuery ListQuery::bySend(qint64 sendId)
{
    return {QStringLiteral("SELECT * FROM MESSAGES WHERE SENTED=TRUE AND SendID=? ORDER BY MESSAGEID"), {sendId}, true};
}

ListQuery ListQuery::hlrLog()
{
    // The closing false keeps the MESSAGES headers off these columns: with true, Phone at position
    // 3 would be headed "Όνομα".
    return {
        QStringLiteral("SELECT Id, MyDate, MyTime, Phone, Ported, OldNetwork, NewNetwork, Country FROM hlr ORDER BY "
                       "Mydate Desc"),
        {},
        false};
}

ReportStore::ReportStore() : m_db(folders::defaultDatabase()) {}

ReportStore::~ReportStore() = default;

QStringList ReportStore::distinctValues(const QString &statement, AppError *error)
{
    // A failed query and a table without rows both return an empty list; only the error tells them
    // apart.
    QStringList values;
    QSqlQuery query = m_db.query(statement);
    if (!query.isActive()) {
        if (error)
            *error = m_db.lastError();
        return values;
    }
    while (query.next())
        values << query.value(0).toString();
    return values;
}

QStringList ReportStore::senders(AppError *error)
{
    return distinctValues(QStringLiteral("SELECT DISTINCT SMSFROM FROM MESSAGES ORDER BY SMSFROM"), error);
}

QStringList ReportStore::statuses(AppError *error)
{
    return distinctValues(QStringLiteral("SELECT DISTINCT STATUS FROM MESSAGES ORDER BY STATUS"), error);
}

std::optional<int> ReportStore::count(const ListQuery &list, AppError *error)
{
    // Wrapping the list's own statement keeps the count in step with its conditions and lets the
    // same parameters fill its placeholders. A list without rows counts as 0, while an invalid
    // value means the query failed.
    const QVariant rows =
        m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM (") + list.sql + QStringLiteral(")"), list.parameters);
    if (!rows.isValid()) {
        if (error)
            *error = m_db.lastError();
        return std::nullopt;
    }
    return rows.toInt();
}

std::optional<QList<StatusRecord>> ReportStore::statusRecords(const ListQuery &list, AppError *error)
{
    QSqlQuery query = m_db.query(list.sql, list.parameters);
    if (!query.isActive()) {
        if (error)
            *error = m_db.lastError();
        return std::nullopt;
    }
    // Fields are found by name, without regard to case, so their order in the table does not
    // matter here. A list lacking one of the four, such as hlrLog, ends with an error.
    const QSqlRecord fields = query.record();
    const int key = fields.indexOf(QStringLiteral("MESSAGEID"));
    const int msgid = fields.indexOf(QStringLiteral("Msgid"));
    const int phone = fields.indexOf(QStringLiteral("PHONE"));
    const int status = fields.indexOf(QStringLiteral("Status"));
    if (key < 0 || msgid < 0 || phone < 0 || status < 0) {
        if (error)
            *error = AppError{ErrorNumber::ItemNotFound, QStringLiteral("Item not found in this collection.")};
        return std::nullopt;
    }
    // Rows are copied out in full, so the caller can go through them and call saveStatus without a
    // query still open. The status stays a QVariant, which keeps a null apart from an empty text.
    QList<StatusRecord> records;
    while (query.next())
        records.append({query.value(key).toLongLong(), query.value(msgid).toString(), query.value(phone).toString(),
                        query.value(status)});
    return records;
}

bool ReportStore::saveStatus(qint64 messageId, const QString &status, AppError *error)
{
    if (m_db.execute(QStringLiteral("UPDATE MESSAGES SET Status=? WHERE MESSAGEID=?"), {status, messageId}))
        return true;
    if (error)
        *error = m_db.lastError();
    return false;
}

std::optional<int> ReportStore::deleteCustomersByStatus(const QString &status,
                                                        const std::function<void(const QString &)> &visiting,
                                                        AppError *error)
{
    QSqlQuery messages =
        m_db.query(QStringLiteral("SELECT PHONE FROM MESSAGES WHERE Status=? ORDER BY MESSAGEID"), {status});
    if (!messages.isActive()) {
        if (error)
            *error = m_db.lastError();
        return std::nullopt;
    }
    // The numbers are collected and the query finished before the first delete, so no read is
    // still open on the connection while customers are removed.
    QStringList phones;
    while (messages.next())
        phones << messages.value(0).toString();
    messages.finish();

    int deleted = 0;
    for (const QString &phone : phones) {
        // Called before the delete, so the caller learns of a number even if its delete then
        // fails. The function must not be empty, since calling an empty std::function throws. A
        // number with two messages is visited twice.
        visiting(phone);
        if (!m_db.execute(QStringLiteral("DELETE FROM customers WHERE mobile=?"), {phone})) {
            if (error)
                *error = m_db.lastError();
            return std::nullopt;
        }
        // Adds up customer rows, not numbers: one number shared by three customers adds 3.
        deleted += m_db.rowsAffected();
    }
    return deleted;
}

bool ReportStore::clearSentLog(AppError *error)
{
    // Uses the same condition as sentLog, so messages not marked as sent stay in the table.
    if (m_db.execute(QStringLiteral("delete * from MESSAGES where SENTED=true")))
        return true;
    if (error)
        *error = m_db.lastError();
    return false;
}

} // namespace orv::reports
