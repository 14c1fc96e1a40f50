#include "app/reports/report_store.h"

#include "common/folders.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace orv::reports {

ListQuery ListQuery::sentLog()
{
    return {QStringLiteral("SELECT * FROM MESSAGES where sented=true ORDER BY messageid"), {}, true};
}

ListQuery ListQuery::bySender(const QString &sender)
{
    return {QStringLiteral("SELECT * FROM MESSAGES WHERE SENTED=TRUE AND SMSFrom=? ORDER BY MESSAGEID"), {sender}, true};
}

ListQuery ListQuery::byStatus(const QString &status)
{
    return {QStringLiteral("SELECT * FROM MESSAGES WHERE Status=? ORDER BY MESSAGEID"), {status}, true};
}

ListQuery ListQuery::hlrLog()
{
    return {QStringLiteral("SELECT Id, MyDate, MyTime, Phone, Ported, OldNetwork, NewNetwork, Country FROM hlr ORDER BY "
                           "Mydate Desc"),
            {},
            false};
}

namespace {

AppError errorOf(const QSqlQuery &query)
{
    const QSqlError error = query.lastError();
    return AppError{error.nativeErrorCode().toInt(), error.text()};
}

void setError(AppError *error, const AppError &value)
{
    if (error)
        *error = value;
}

} // namespace

struct ReportStore::Private
{
    QString connection;
};

ReportStore::ReportStore() : d(std::make_unique<Private>())
{
    static int opened = 0;
    d->connection = QStringLiteral("reports-%1").arg(++opened);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connection);
    db.setDatabaseName(folders::defaultDatabase());
    db.open();
}

ReportStore::~ReportStore()
{
    QSqlDatabase::database(d->connection, false).close();
    const QString name = d->connection;
    d.reset();
    QSqlDatabase::removeDatabase(name);
}

QString ReportStore::connectionName() const
{
    return d->connection;
}

namespace {

std::optional<QSqlQuery> run(const QString &connection, const QString &sql, const QVariantList &parameters,
                             AppError *error)
{
    QSqlQuery query(QSqlDatabase::database(connection, false));
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        setError(error, errorOf(query));
        return std::nullopt;
    }
    for (const QVariant &value : parameters)
        query.addBindValue(value);
    if (!query.exec()) {
        setError(error, errorOf(query));
        return std::nullopt;
    }
    return query;
}

QStringList distinctValues(const QString &connection, const QString &sql, AppError *error)
{
    QStringList values;
    if (auto query = run(connection, sql, {}, error)) {
        while (query->next())
            values << query->value(0).toString();
    }
    return values;
}

} // namespace

QStringList ReportStore::senders(AppError *error) const
{
    return distinctValues(d->connection, QStringLiteral("SELECT DISTINCT SMSFROM FROM MESSAGES ORDER BY SMSFROM"), error);
}

QStringList ReportStore::statuses(AppError *error) const
{
    return distinctValues(d->connection, QStringLiteral("SELECT DISTINCT STATUS FROM MESSAGES ORDER BY STATUS"), error);
}

std::optional<int> ReportStore::count(const ListQuery &list, AppError *error) const
{
    auto query = run(d->connection, QStringLiteral("SELECT COUNT(*) FROM (") + list.sql + QStringLiteral(")"),
                     list.parameters, error);
    if (!query)
        return std::nullopt;
    return query->next() ? query->value(0).toInt() : 0;
}

std::optional<QList<StatusRecord>> ReportStore::statusRecords(const ListQuery &list, AppError *error) const
{
    auto query = run(d->connection, list.sql, list.parameters, error);
    if (!query)
        return std::nullopt;
    const QSqlRecord fields = query->record();
    const int key = fields.indexOf(QStringLiteral("MESSAGEID"));
    const int msgid = fields.indexOf(QStringLiteral("Msgid"));
    const int phone = fields.indexOf(QStringLiteral("PHONE"));
    const int status = fields.indexOf(QStringLiteral("Status"));
    if (key < 0 || msgid < 0 || phone < 0 || status < 0) {
        setError(error, AppError{ErrorNumber::ItemNotFound, QStringLiteral("Item not found in this collection.")});
        return std::nullopt;
    }
    QList<StatusRecord> records;
    while (query->next())
        records.append({query->value(key).toLongLong(), query->value(msgid).toString(), query->value(phone).toString(),
                        query->value(status)});
    return records;
}

bool ReportStore::saveStatus(qint64 messageId, const QString &status, AppError *error) const
{
    return run(d->connection, QStringLiteral("UPDATE MESSAGES SET Status=? WHERE MESSAGEID=?"), {status, messageId},
               error)
        .has_value();
}

std::optional<int> ReportStore::deleteCustomersByStatus(const QString &status,
                                                        const std::function<void(const QString &)> &visiting,
                                                        AppError *error) const
{
    auto phones = run(d->connection, QStringLiteral("SELECT PHONE FROM MESSAGES WHERE Status=? ORDER BY MESSAGEID"),
                      {status}, error);
    if (!phones)
        return std::nullopt;
    QStringList numbers;
    while (phones->next())
        numbers << phones->value(0).toString();
    int deleted = 0;
    for (const QString &phone : numbers) {
        visiting(phone);
        auto removal = run(d->connection, QStringLiteral("DELETE FROM customers WHERE mobile=?"), {phone}, error);
        if (!removal)
            return std::nullopt;
        deleted += std::max(0, removal->numRowsAffected());
    }
    return deleted;
}

bool ReportStore::clearSentLog(AppError *error) const
{
    return run(d->connection, QStringLiteral("delete * from MESSAGES where SENTED=true"), {}, error).has_value();
}

} // namespace orv::reports
