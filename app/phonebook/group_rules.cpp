/*
 * Reads and changes the groups and customers tables of the phone book with SQL run through
 * Database. The two loaders and appendGroup answer a failure with an empty optional, deleteGroup
 * with false, and transferMembers with a struct that carries its own error. Deleting and
 * transferring run inside a Transaction and report success only after commit succeeds, so an early
 * return leaves without committing. A customer belongs to a group through its groupID.
 */
#include "app/phonebook/group_rules.h"

#include "app/phonebook/phonebook_database.h"
#include "app/storage/database.h"

#include <QSqlQuery>

namespace orv {

namespace {

// The result is always false, so a bool function can store the error and leave in one statement.
// `error` may be null when the caller wants no detail.
bool failed(Database &db, AppError *error)
{
    if (error)
        *error = db.lastError();
    return false;
}

// The customer fields a copy carries over, as far as this database has them (older files lack
// the variables).
QStringList copiedFields(Database &db)
{
    // The names keep the table's own spelling but take the order of the wanted list: a table with
    // mobile and CUSTOMERNAME gives CUSTOMERNAME, mobile.
    const QStringList present = db.fieldNames(QStringLiteral("customers"));
    QStringList fields;
    for (const char *wanted : {"customerName", "Mobile", "Variable1", "Variable2", "Variable3"}) {
        for (const QString &field : present) {
            if (field.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0)
                fields.append(field);
        }
    }
    return fields;
}

} // namespace

std::optional<QList<Group>> loadGroups(Database &db, AppError *error)
{
    QSqlQuery query = db.query(QStringLiteral("select * from groups order by groupname"));
    if (!query.isActive()) {
        failed(db, error);
        return std::nullopt;
    }
    QList<Group> groups;
    // Columns are read by position from a select *, so the table must keep the id first and the
    // name second. An empty table gives an empty list, not nullopt.
    while (query.next())
        groups.append({query.value(0).toInt(), query.value(1).toString()});
    return groups;
}

std::optional<int> appendGroup(Database &db, const QString &name, AppError *error)
{
    if (!db.execute(QStringLiteral("INSERT INTO groups (GroupName) VALUES (?)"), {name})) {
        failed(db, error);
        return std::nullopt;
    }
    return int(db.lastInsertId());
}

bool deleteGroup(Database &db, int groupId, bool withMembers, AppError *error)
{
    Transaction work(db);
    if (withMembers && !db.execute(QStringLiteral("DELETE FROM customers WHERE groupID = ?"), {groupId}))
        return failed(db, error);
    // The commit is tried only when the delete succeeded, and a failed commit counts as a failed
    // deletion.
    if (!db.execute(QStringLiteral("DELETE FROM groups WHERE GroupID = ?"), {groupId}) || !work.commit())
        return failed(db, error);
    return true;
}

std::optional<QList<Recipient>> loadMembers(Database &db, std::optional<int> groupId,
                                            const std::optional<QString> &nameFilter, AppError *error)
{
    QString statement = QStringLiteral(
        "SELECT CUSTOMERNAME as Όνομα, mobile as Τηλέφωνο,variable1,variable2,variable3 FROM CUSTOMERS ");
    QVariantList params;
    // Conditions and params must grow in step, since each ? takes its value by position: group 3
    // with a name filter gives "groupid = ? and CUSTOMERNAME LIKE ?", bound to 3 and then the
    // pattern.
    QStringList conditions;
    if (groupId) {
        conditions.append(QStringLiteral("groupid = ?"));
        params.append(*groupId);
    }
    if (nameFilter) {
        conditions.append(QStringLiteral("CUSTOMERNAME LIKE ?"));
        params.append(containsPattern(*nameFilter));
    }
    if (!conditions.isEmpty())
        statement += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    QSqlQuery query = db.query(statement, params);
    if (!query.isActive()) {
        failed(db, error);
        return std::nullopt;
    }
    QList<Recipient> members;
    while (query.next()) {
        members.append({query.value(0).toString(),
                        query.value(1).toString(),
                        {query.value(2).toString(), query.value(3).toString(), query.value(4).toString()}});
    }
    return members;
}

MemberTransfer transferMembers(Database &db, int sourceGroupId, std::optional<int> targetGroupId, bool move)
{
    MemberTransfer outcome;
    if (!targetGroupId) {
        outcome.result = MemberTransfer::Result::Failed;
        outcome.error = {ErrorNumber::InvalidUseOfNull, QStringLiteral("Μη έγκυρη χρήση του Null")};
        return outcome;
    }
    if (*targetGroupId == sourceGroupId) {
        outcome.result = MemberTransfer::Result::SameGroup;
        return outcome;
    }
    // Takes the database's last error at the moment of the call, so it has to follow the failed
    // step directly.
    const auto fail = [&] {
        outcome.result = MemberTransfer::Result::Failed;
        outcome.error = db.lastError();
        return outcome;
    };
    const QStringList fields = copiedFields(db);
    if (fields.isEmpty())
        return fail();
    const QString list = fields.join(QStringLiteral(", "));
    Transaction work(db);
    // Both %1 are replaced by the same list, so each value lands in the column it came from. The
    // first ? is the target and the second the source: moving group 2 into group 5 binds 5, then
    // 2.
    if (!db.execute(QStringLiteral("INSERT INTO customers (%1, groupID) SELECT %1, ? FROM customers "
                                   "WHERE groupID = ? ORDER BY CustomerID")
                        .arg(list),
                    {*targetGroupId, sourceGroupId}))
        return fail();
    // Asked before the delete runs, so that it counts the inserted copies. The number holds only
    // when the result is Done.
    outcome.copied = db.rowsAffected();
    if (move && !db.execute(QStringLiteral("DELETE FROM customers WHERE groupID = ?"), {sourceGroupId}))
        return fail();
    if (!work.commit())
        return fail();
    return outcome;
}

} // namespace orv
