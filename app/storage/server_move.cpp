/*
 * Copies a phone book from one database to another in a single transaction on the target. Most
 * steps first index the target's rows by a key made from their content, then walk the source and
 * insert only rows whose key is not there yet. The two databases number their rows independently,
 * so the steps record which target id stands for each source id, and later steps translate their
 * references through those maps. Groups therefore go before customers, and customers and sends
 * before messages. The opt-out list needs no map and leaves duplicates to the target's unique
 * index.
 */
#include "app/storage/server_move.h"

#include "app/storage/opt_out_list.h"
#include "app/storage/phone_number.h"

#include <QHash>
#include <QSet>
#include <QSqlRecord>

namespace orv::servermove {

namespace {

// A field of the row, or null when the table (an older file) lacks it.
QVariant field(const QSqlQuery &query, const char *name)
{
    // indexOf() gives -1 for a column that is not there. The null returned then lets the SELECT *
    // reads below work on tables with fewer columns.
    const int index = query.record().indexOf(QString::fromLatin1(name));
    return index < 0 ? QVariant() : query.value(index);
}

// One number, one customer; a customer without a number is told apart by name.
QString customerKey(const QVariant &mobile, const QVariant &name)
{
    // By the rules of phonekey, "690 000-0000" and "+306900000000" share one key. The "name:"
    // prefix keeps a name from ever matching a number's key. Customers without a number whose
    // names differ only in letter case count as one.
    const QString key = normalisePhoneNumber(mobile.toString()).comparisonKey();
    return key.isEmpty() ? QStringLiteral("name:") + name.toString().toCaseFolded() : key;
}

// A queue or log row as both databases read it back: dates and flags in one text form.
QString messageKey(const QSqlQuery &query)
{
    // The separator keeps neighbouring fields apart: without it "ab" + "c" and "a" + "bc" would
    // give the same key. The flag goes through toBool() because one database may hand back 1 where
    // the other hands back true.
    return QStringList{field(query, "MDATE").toString(), field(query, "PHONE").toString(),
                       field(query, "MESSAGE").toString(), field(query, "Msgid").toString(),
                       field(query, "SENTED").toBool() ? QStringLiteral("1") : QStringLiteral("0")}
        .join(QChar(0x1f));
}

QString sendKey(const QSqlQuery &query)
{
    // SendID stays out of the key, since each database gives its own.
    return QStringList{field(query, "SendTime").toString(), field(query, "SMSFrom").toString(),
                       field(query, "MESSAGE").toString()}
        .join(QChar(0x1f));
}

// Serves one run: the maps and counts fill up as it goes and are never reset. It keeps references,
// so both databases must outlive it.
class Move
{
public:
    Move(Database &from, Database &to) : m_from(from), m_to(to) {}

    bool run()
    {
        Transaction work(m_to);
        // The steps run from left to right and the first false ends the chain, so commit() is
        // reached only when all of them succeeded. Their order is the order in which the id maps
        // are needed.
        return work.isActive() && groups() && customers() && sends() && messages() && optOut() && work.commit();
    }
    const Counts &counts() const { return m_counts; }
    AppError error() const { return m_failed ? m_failed->lastError() : AppError(); }

private:
    bool failed(Database &db)
    {
        // Remembers which side failed, so that error() asks the right database. Returning false
        // lets a step end with "return failed(m_to)".
        m_failed = &db;
        return false;
    }
    QSqlQuery read(Database &db, const QString &statement)
    {
        // On failure the caller gets an inactive query and must check isActive(), because an empty
        // table and a failed read both make next() return false.
        QSqlQuery query = db.query(statement);
        if (!query.isActive())
            failed(db);
        return query;
    }

    bool groups()
    {
        QHash<QString, qint64> onServer;
        // Source group 3 "Friends" and server group 8 "FRIENDS" match: nothing is inserted and
        // m_groupIds gets 3 -> 8.
        QSqlQuery there = read(m_to, QStringLiteral("SELECT GroupID, GroupName FROM groups"));
        while (there.next())
            onServer.insert(there.value(1).toString().toCaseFolded(), there.value(0).toLongLong());
        QSqlQuery here = read(m_from, QStringLiteral("SELECT GroupID, GroupName FROM groups ORDER BY GroupID"));
        if (!here.isActive() || !there.isActive())
            return false;
        while (here.next()) {
            const QString name = here.value(1).toString();
            qint64 id = onServer.value(name.toCaseFolded(), -1);
            if (id < 0) {
                if (!m_to.execute(QStringLiteral("INSERT INTO groups (GroupName) VALUES (?)"), {name}))
                    return failed(m_to);
                id = m_to.lastInsertId();
                // A later source group with the same name then finds this id instead of being
                // inserted again.
                onServer.insert(name.toCaseFolded(), id);
                ++m_counts.groups;
            }
            m_groupIds.insert(here.value(0).toLongLong(), id);
        }
        return true;
    }

    bool customers()
    {
        QSqlQuery there = read(m_to, QStringLiteral("SELECT CustomerID, mobile, CUSTOMERNAME FROM customers"));
        if (!there.isActive())
            return false;
        while (there.next())
            m_customerIds.insert(customerKey(there.value(1), there.value(2)), there.value(0).toLongLong());
        QSqlQuery here = read(m_from, QStringLiteral("SELECT * FROM customers ORDER BY CustomerID"));
        if (!here.isActive())
            return false;
        while (here.next()) {
            const QString key = customerKey(field(here, "mobile"), field(here, "CUSTOMERNAME"));
            const qint64 oldId = field(here, "CustomerID").toLongLong();
            if (const auto found = m_customerIds.constFind(key); found != m_customerIds.constEnd()) {
                // The server's customer stays as it is, group and variables included. Only the id
                // is noted, so that this customer's messages can still point to it.
                m_oldCustomerIds.insert(oldId, *found);
                continue;
            }
            const QVariantList variables{field(here, "Variable1"), field(here, "Variable2"), field(here, "Variable3")};
            // A null group stays null; an id that belongs to no group of the source becomes 0.
            const QVariant group = field(here, "groupID");
            if (!m_to.execute(QStringLiteral("INSERT INTO customers (CUSTOMERNAME, mobile, groupID, Variable1, "
                                             "Variable2, Variable3) VALUES (?, ?, ?, ?, ?, ?)"),
                              {field(here, "CUSTOMERNAME"), field(here, "mobile"),
                               group.isNull() ? QVariant() : QVariant(m_groupIds.value(group.toLongLong(), 0)),
                               variables[0], variables[1], variables[2]}))
                return failed(m_to);
            const qint64 newId = m_to.lastInsertId();
            // Source customers 4 and 9 with the same number become one: 4 is inserted as, say,
            // 120, then 9 finds the key and maps to 120 too, and the count rises by one.
            m_customerIds.insert(key, newId);
            m_oldCustomerIds.insert(oldId, newId);
            ++m_counts.customers;
            // Counts the customer once, however many of the three variables are filled; a null
            // reads as an empty text.
            if (std::any_of(variables.begin(), variables.end(),
                            [](const QVariant &v) { return !v.toString().isEmpty(); }))
                ++m_counts.variables;
        }
        return true;
    }

    bool sends()
    {
        // Without this table m_sendIds stays empty, and messages() writes 0 for any SendID that is
        // not null.
        if (!m_from.hasTable(QStringLiteral("sends")))
            return true;
        QHash<QString, qint64> onServer;
        QSqlQuery there = read(m_to, QStringLiteral("SELECT * FROM sends"));
        if (!there.isActive())
            return false;
        while (there.next())
            onServer.insert(sendKey(there), field(there, "SendID").toLongLong());
        QSqlQuery here = read(m_from, QStringLiteral("SELECT * FROM sends ORDER BY SendID"));
        if (!here.isActive())
            return false;
        while (here.next()) {
            const QString key = sendKey(here);
            qint64 id = onServer.value(key, -1);
            if (id < 0) {
                if (!m_to.execute(QStringLiteral("INSERT INTO sends (SendTime, SMSFrom, MESSAGE) VALUES (?, ?, ?)"),
                                  {field(here, "SendTime"), field(here, "SMSFrom"), field(here, "MESSAGE")}))
                    return failed(m_to);
                id = m_to.lastInsertId();
                onServer.insert(key, id);
            }
            // Noted for matched and new sends alike, since messages of either kind may refer to
            // them.
            m_sendIds.insert(field(here, "SendID").toLongLong(), id);
        }
        return true;
    }

    bool messages()
    {
        QSet<QString> onServer;
        QSqlQuery there = read(m_to, QStringLiteral("SELECT MDATE, PHONE, MESSAGE, Msgid, SENTED FROM MESSAGES"));
        if (!there.isActive())
            return false;
        while (there.next())
            onServer.insert(messageKey(there));
        QSqlQuery here = read(m_from, QStringLiteral("SELECT * FROM MESSAGES ORDER BY MESSAGEID"));
        if (!here.isActive())
            return false;
        while (here.next()) {
            const QString key = messageKey(here);
            // SENTED is part of the key, so a queued row and a sent row with otherwise equal
            // fields are two different rows.
            if (onServer.contains(key))
                continue;
            const bool sent = field(here, "SENTED").toBool();
            // Null means the row names no send and stays null; other ids are translated through
            // m_sendIds.
            const QVariant sendId = field(here, "SendID");
            const QVariant customerId = field(here, "CUSTOMERID");
            if (!m_to.execute(
                    QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, MESSAGE, SENTED, "
                                   "Msgid, Status, Variable1, Variable2, Variable3, SMSFrom, SendID, InFlight) VALUES "
                                   "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {field(here, "MDATE"),
                     customerId.isNull() ? customerId
                                         : QVariant(m_oldCustomerIds.value(customerId.toLongLong(), customerId.toLongLong())),
                     field(here, "CUSTOMERNAME"), field(here, "PHONE"), field(here, "MESSAGE"), sent,
                     field(here, "Msgid"), field(here, "Status"), field(here, "Variable1"), field(here, "Variable2"),
                     field(here, "Variable3"), field(here, "SMSFrom"),
                     sendId.isNull() ? sendId : QVariant(m_sendIds.value(sendId.toLongLong(), 0)),
                     field(here, "InFlight").toBool()}))
                return failed(m_to);
            // Makes a second identical row within the source count as a duplicate too.
            onServer.insert(key);
            ++(sent ? m_counts.sent : m_counts.queued);
        }
        return true;
    }

    bool optOut()
    {
        if (!m_from.hasTable(OptOutList::Table))
            return true;
        QSqlQuery here = read(m_from, QStringLiteral("SELECT Phone, Added, Note FROM OptOut ORDER BY Id"));
        if (!here.isActive())
            return false;
        while (here.next()) {
            // The unique index on Phone drops a number the server lists already.
            if (!m_to.execute(QStringLiteral("INSERT INTO OptOut (Phone, Added, Note) VALUES (?, ?, ?)"),
                              {here.value(0), here.value(1), here.value(2)}))
                return failed(m_to);
            // A dropped number adds 0 and a new one adds 1, so the total covers only numbers new
            // to the server.
            m_counts.optOut += m_to.rowsAffected();
        }
        return true;
    }

    Database &m_from;
    Database &m_to;
    // Null until a statement fails; points to one of the two databases and owns nothing.
    Database *m_failed = nullptr;
    Counts m_counts;
    // Filled by groups() and read by customers().
    QHash<qint64, qint64> m_groupIds;    // file's id -> server's id
    QHash<QString, qint64> m_customerIds; // number's comparison key -> server's id
    // Source id -> server's id, for matched and inserted customers alike; read by messages().
    QHash<qint64, qint64> m_oldCustomerIds;
    QHash<qint64, qint64> m_sendIds;
};

} // namespace

std::optional<Counts> copyPhoneBook(Database &from, Database &to, AppError *error)
{
    Move move(from, to);
    if (move.run())
        return move.counts();
    // The counts of a failed run are not handed out, as they describe rows that were never
    // committed. `error` may be null and is left untouched on success.
    if (error)
        *error = move.error();
    return std::nullopt;
}

QString summary(const Counts &counts)
{
    // Each arg() fills the lowest placeholder left, so the calls must follow %1 to %6, which is
    // not the order of the fields in Counts.
    return QStringLiteral("Μεταφέρθηκαν στον διακομιστή:\n"
                          "Πελάτες: %1 (με μεταβλητές: %2)\n"
                          "Ομάδες: %3\n"
                          "Μηνύματα προς αποστολή: %4\n"
                          "Σταλμένα μηνύματα: %5\n"
                          "Αριθμοί που δεν δέχονται μηνύματα: %6")
        .arg(counts.customers)
        .arg(counts.variables)
        .arg(counts.groups)
        .arg(counts.queued)
        .arg(counts.sent)
        .arg(counts.optOut);
}

} // namespace orv::servermove
