#pragma once

#include "app/planning/greeting_plan.h"
#include "app/storage/database.h"
#include "app/storage/held_wishes.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace orv::planning {

// The record of every wish planned and what became of it: the table GreetingLog of the default
// database, one row per number, occasion and day, made by the start-up upgrade. Its unique index
// is what makes a wish go once only, across restarts and across desks that share the database:
// a wish is claimed by inserting its row, and a second claim of the same wish inserts nothing.
namespace record {

inline const QString &Table = heldwishes::Table;

// Where a wish stands.
enum class State {
    Claimed,    // about to be posted by this program
    Sent,       // the gateway took it (Msgid holds its answer)
    HandedOver, // the gateway holds it as a scheduled message for its day
    Unknown,    // the post was cut off before the gateway answered: never posted again
};
QString stateKey(State state);
// "Στάλθηκε", "Στην πύλη για 25/12", ...
QString stateCaption(State state, const QDate &day);

// What names a wish in the record: its occasions, its day and its number.
struct WishKey
{
    WishKey(const PlannedWish &wish) : occasions(wish.occasionKeys()), day(wish.day), phone(wish.phone) {}
    WishKey(QStringList occasions, const QDate &day, QString phone)
        : occasions(std::move(occasions)), day(day), phone(std::move(phone))
    {
    }
    QStringList occasions;
    QDate day;
    QString phone;
};

// Creates the table and its unique index where missing. False with the database's lastError().
bool ensureSchema(Database &db);

// Claims the wish for each of its occasions, in one transaction. True when it was not claimed
// before (the wish may go); false when any of its occasions was, or on a database error (then
// `error` is set): nothing is claimed then.
bool claim(Database &db, const PlannedWish &wish, State state, std::optional<AppError> *error = nullptr);
// Gives up a claim whose wish was never posted, so a later try of the same day may send it.
bool release(Database &db, const WishKey &wish);
// Stores what became of a claimed wish.
bool settle(Database &db, const WishKey &wish, State state, const QString &msgid, const QString &status);

// True when the wish was claimed (for any of its occasions).
bool isRecorded(Database &db, const WishKey &wish);

// One row of the record.
struct Entry
{
    QString occasion;
    QDate day;
    QString phone;
    QString name;
    QString text;
    QDateTime sendAt;
    State state = State::Claimed;
    QString msgid;
};
// The rows of the days from `first` to `last`, by moment.
QList<Entry> entries(Database &db, const QDate &first, const QDate &last);
// The days after `today` for which the gateway holds wishes to `phone` (any written form).
QList<QDate> handedOverDays(Database &db, const QString &phone, const QDate &today);

} // namespace record
} // namespace orv::planning
