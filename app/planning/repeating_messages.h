#pragma once

#include "app/storage/database.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTime>

#include <optional>

namespace orv::planning {

// A saved message that goes out again and again to chosen groups: every week on chosen days,
// every month on a day (the month's last day when it is shorter), or every year on a date.
struct RepeatRule
{
    enum class Every { Week, Month, Year };

    int id = 0; // 0 until stored
    QString title;
    QString text;
    QString sender;
    Every every = Every::Week;
    QSet<int> weekdays{1}; // Week: 1 Monday .. 7 Sunday
    int day = 1;           // Month and Year: the day of the month, 1 to 31
    int month = 1;         // Year: 1 to 12
    QTime hour{10, 0};
    QList<int> groups; // empty: every group
    bool paused = false;

    bool covers(int groupId) const { return groups.isEmpty() || groups.contains(groupId); }
    // True when the message goes out on `date` (a paused rule still has its days).
    bool occursOn(const QDate &date) const;
    // The next `count` moments from `from` on (the day of `from` included when its hour is still to come).
    QList<QDateTime> nextOccurrences(const QDateTime &from, int count) const;
    // "Κάθε Δευτέρα, Πέμπτη στις 10:00", "Κάθε μήνα στις 31 (ή την τελευταία του μήνα) στις 10:00", ...
    QString description() const;
    // The record's occasion of the rule: "Repeat<id>".
    QString occasionKey() const { return QStringLiteral("Repeat%1").arg(id); }
    bool operator==(const RepeatRule &) const = default;
};

// The rules in the table RepeatingMessages of the default database.
namespace repeats {

bool ensureSchema(Database &db);
std::optional<QList<RepeatRule>> load(Database &db, AppError *error = nullptr);
// Inserts a new rule (its id is set) or updates a stored one.
bool save(Database &db, RepeatRule &rule);
bool remove(Database &db, int id);

} // namespace repeats
} // namespace orv::planning
