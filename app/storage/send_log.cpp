/*
 * Groups sent messages by the run that posted them. startSend() makes sure the schema is there and
 * adds a row to sends, and stampQueue() then writes the id it returned into the unsent rows of
 * MESSAGES.
 */
#include "app/storage/send_log.h"

#include <algorithm>

namespace orv::sendlog {

bool ensureSchema(Database &db)
{
    // An empty list means the fields could not be read. The column must exist before the index on
    // it is made.
    const QStringList fields = db.fieldNames(QStringLiteral("MESSAGES"));
    if (fields.isEmpty())
        return false;
    const bool hasColumn = std::any_of(fields.begin(), fields.end(), [](const QString &field) {
        return field.compare(QLatin1String("SendID"), Qt::CaseInsensitive) == 0;
    });
    if (!hasColumn && !db.appendField(QStringLiteral("MESSAGES"), QStringLiteral("SendID"), FieldType::Long))
        return false;
    return db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS SendIndex ON MESSAGES (SendID)")) &&
           (db.hasTable(QStringLiteral("sends")) ||
            db.execute(QStringLiteral("CREATE TABLE sends ([SendID] COUNTER, [SendTime] Date/Time, [SMSFrom] Text, "
                                      "[MESSAGE] Memo)")));
}

// The cleanup runs before the insert; afterwards it would delete the new row, which has no sent
// messages yet.
std::optional<qint64> startSend(Database &db, const QDateTime &at, const QString &sender, const QString &text)
{
    // A send none of whose messages went out (its run stopped at a question) leaves no trace.
    if (!ensureSchema(db) ||
        !db.execute(QStringLiteral("DELETE FROM sends WHERE NOT EXISTS (SELECT 1 FROM MESSAGES WHERE "
                                   "MESSAGES.SendID = sends.SendID AND SENTED=TRUE)")) ||
        !db.execute(QStringLiteral("INSERT INTO sends (SendTime, SMSFrom, MESSAGE) VALUES (?, ?, ?)"),
                    {at, sender, text}))
        return std::nullopt;
    return db.lastInsertId();
}

// Overwrites the id of an earlier run on rows still unsent; sent rows keep theirs.
bool stampQueue(Database &db, qint64 sendId)
{
    return db.execute(QStringLiteral("UPDATE MESSAGES SET SendID=? WHERE SENTED=FALSE"), {sendId});
}

} // namespace orv::sendlog
