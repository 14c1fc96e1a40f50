/*
 * Keeps the record of wishes in GreetingLog, one row per occasion, day and number, and moves each
 * row through its states. A wish is claimed first, by an insert that the unique index lets through
 * once; afterwards it is settled with its outcome, or released by deleting its rows. These writes
 * run in a Transaction, so a wish with two occasions changes as a whole or not at all. States are
 * stored as text, written through stateKey and read back through stateOf. ensureSchema has to
 * succeed before the rest is used, since claiming rests on its index.
 */
#include "app/planning/greeting_record.h"

#include "app/storage/held_wishes.h"
#include "app/storage/phone_number.h"

#include <QSqlQuery>

namespace orv::planning::record {

namespace {

State stateOf(const QString &key)
{
    // Matching goes through stateKey, so both directions share one set of texts. A new state must
    // be added to this list too, or its rows read back as Unknown.
    for (const State state : {State::Claimed, State::Sent, State::HandedOver, State::Unknown}) {
        if (stateKey(state) == key)
            return state;
    }
    return State::Unknown;
}

} // namespace

QString stateKey(State state)
{
    // These texts are stored in the table: changing one makes the rows already written read back
    // as Unknown.
    switch (state) {
    case State::Claimed: return QStringLiteral("claimed");
    case State::Sent: return QStringLiteral("sent");
    case State::HandedOver: return heldwishes::HandedOverState;
    case State::Unknown: return QStringLiteral("unknown");
    }
    return {};
}

QString stateCaption(State state, const QDate &day)
{
    switch (state) {
    case State::Claimed: return QStringLiteral("Προγραμματισμένη");
    case State::Sent: return QStringLiteral("Στάλθηκε");
    case State::HandedOver: return QStringLiteral("Στην πύλη για %1").arg(day.toString(QStringLiteral("dd/MM/yyyy")));
    case State::Unknown: return QStringLiteral("Άγνωστο αν στάλθηκε (διακοπή)");
    }
    return {};
}

bool ensureSchema(Database &db)
{
    if (!db.hasTable(Table) &&
        !db.execute(QStringLiteral("CREATE TABLE [GreetingLog] ([Id] COUNTER, [Occasion] Text, [WishDay] Date/Time, "
                                   "[Phone] Text, [CustomerID] Long, [CustomerName] Text, [Message] Memo, "
                                   "[SendAt] Date/Time, [State] Text, [Msgid] Text, [Status] Text)")))
        return false;
    // Asked for on each call, so a table that exists without the index gets it too. It fails when
    // the table already holds two rows with the same occasion, day and number.
    return db.execute(
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS GreetingOnce ON GreetingLog (Occasion, WishDay, Phone)"));
}

bool claim(Database &db, const PlannedWish &wish, State state, std::optional<AppError> *error)
{
    Transaction work(db);
    for (const QString &occasion : wish.occasionKeys()) {
        // A row that is there already breaks the unique index and is dropped: nothing inserted.
        if (!db.execute(QStringLiteral("INSERT INTO GreetingLog (Occasion, WishDay, Phone, CustomerID, CustomerName, "
                                       "Message, SendAt, State) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                        {occasion, wish.day, wish.phone, wish.customerId, wish.name, wish.text, wish.sendAt,
                         stateKey(state)})) {
            if (error)
                *error = db.lastError();
            return false;
        }
        // No row inserted means this occasion was claimed before. Leaving without the commit also
        // gives up an occasion inserted earlier in the loop. `error` stays untouched here, which
        // is how a caller tells an earlier claim from a database failure.
        if (db.rowsAffected() != 1)
            return false;
    }
    if (!work.commit()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    return true;
}

bool release(Database &db, const WishKey &wish)
{
    // The delete does not look at the state, so the caller must know that the wish was never
    // posted: releasing a sent one would let it be claimed again.
    Transaction work(db);
    for (const QString &occasion : wish.occasions) {
        if (!db.execute(QStringLiteral("DELETE FROM GreetingLog WHERE Occasion = ? AND WishDay = ? AND Phone = ?"),
                        {occasion, wish.day, wish.phone}))
            return false;
    }
    return work.commit();
}

bool settle(Database &db, const WishKey &wish, State state, const QString &msgid, const QString &status)
{
    Transaction work(db);
    for (const QString &occasion : wish.occasions) {
        if (!db.execute(QStringLiteral("UPDATE GreetingLog SET State = ?, Msgid = ?, Status = ? WHERE Occasion = ? "
                                       "AND WishDay = ? AND Phone = ?"),
                        {stateKey(state), msgid, status, occasion, wish.day, wish.phone}))
            return false;
    }
    return work.commit();
}

bool isRecorded(Database &db, const WishKey &wish)
{
    // One recorded occasion is enough, whatever its state, because claim() refuses the whole wish
    // in that case too.
    for (const QString &occasion : wish.occasions) {
        if (db.scalar(QStringLiteral("SELECT count(*) FROM GreetingLog WHERE Occasion = ? AND WishDay = ? AND "
                                     "Phone = ?"),
                      {occasion, wish.day, wish.phone})
                .toInt() > 0)
            return true;
    }
    return false;
}

QList<Entry> entries(Database &db, const QDate &first, const QDate &last)
{
    QList<Entry> rows;
    // Both bounds are included, so passing one day twice reads that day. A wish with two occasions
    // comes back as two entries, and Id keeps rows of the same moment in the order they were
    // inserted.
    QSqlQuery query = db.forwardQuery(
        QStringLiteral("SELECT Occasion, WishDay, Phone, CustomerName, Message, SendAt, State, Msgid FROM GreetingLog "
                       "WHERE WishDay >= ? AND WishDay <= ? ORDER BY SendAt, Id"),
        {first, last});
    while (query.next()) {
        Entry entry;
        entry.occasion = query.value(0).toString();
        // Only the date part is parsed: "2025-12-25T00:00:00" is cut to "2025-12-25".
        entry.day = QDate::fromString(query.value(1).toString().left(10), Qt::ISODate);
        entry.phone = query.value(2).toString();
        entry.name = query.value(3).toString();
        entry.text = query.value(4).toString();
        entry.sendAt = QDateTime::fromString(query.value(5).toString(), Qt::ISODate);
        entry.state = stateOf(query.value(6).toString());
        entry.msgid = query.value(7).toString();
        rows << entry;
    }
    return rows;
}

QList<QDate> handedOverDays(Database &db, const QString &phone, const QDate &today)
{
    // Wishes are recorded under the normal form of the number, so a typed number is converted
    // before the lookup.
    return heldwishes::daysFor(db, normalisedOrTyped(phone), today);
}

} // namespace orv::planning::record
