/*
 * Builds and reads back small MESSAGES tables: createQueueDatabase() makes the file, queue() fills
 * it through a connection the caller opens, and namesAndPhones() returns rows as texts to compare.
 * A failing QVERIFY leaves only the helper, so the calling test runs on, marked as failed.
 */
#pragma once

#include "app/storage/database.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QtTest>

namespace orv::testing {

// A database file with the program's MESSAGES table, for the queue tests.
inline void createQueueDatabase(const QString &path)
{
    QFile::remove(path);
    Database db;
    QVERIFY2(db.create(path), qPrintable(db.lastError().text()));
    QVERIFY(db.execute(QStringLiteral(
        "CREATE TABLE MESSAGES ([MESSAGEID] COUNTER, [MDATE] Date/Time, [CUSTOMERID] Long, [CUSTOMERNAME] Text, "
        "[PHONE] Text, [MESSAGE] Memo, [SENTED] Yes/No, [Msgid] Text, [Status] Text, [Variable1] Text, "
        "[Variable2] Text, [Variable3] Text, [SMSFrom] Text)")));
}

struct QueuedRow
{
    // Left invalid, the date is stored as null.
    QDate date;
    int customerId = 0;
    QString name;
    QString phone;
    bool sent = false;
    QString variable1 = {};
};

inline void queue(Database &db, const QList<QueuedRow> &rows)
{
    // All rows go in under one transaction; a failed insert returns before commit() is reached.
    Transaction work(db);
    for (const QueuedRow &row : rows) {
        QVERIFY(db.execute(QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, SENTED, "
                                          "Variable1) VALUES (?, ?, ?, ?, ?, ?)"),
                           {row.date.isValid() ? QVariant(row.date) : QVariant(), row.customerId, row.name, row.phone,
                            row.sent, row.variable1}));
    }
    QVERIFY(work.commit());
}

// Name and phone of each row of a query, "name|phone".
inline QStringList namesAndPhones(Database &db, const QString &where)
{
    QStringList rows;
    // The condition is pasted into the statement as SQL, so it must not be empty. Rows of the same
    // date come in the order they were added.
    QSqlQuery query = db.query(QStringLiteral("SELECT CUSTOMERNAME, PHONE FROM MESSAGES WHERE ") + where +
                               QStringLiteral(" ORDER BY MDATE, MESSAGEID"));
    while (query.next())
        rows.append(query.value(0).toString() + u'|' + query.value(1).toString());
    return rows;
}

} // namespace orv::testing
