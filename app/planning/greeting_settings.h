#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QTime>

namespace orv::planning {

// The occasions the program wishes customers on by itself.
enum class Occasion { NameDay, Birthday };
// The record's name of an occasion: "NameDay", "Birthday".
QString occasionKey(Occasion occasion);
// "Ονομαστική γιορτή", "Γενέθλια".
QString occasionCaption(Occasion occasion);

// The rule of one occasion, as the window "Αυτόματες ευχές" sets it.
struct GreetingRule
{
    bool enabled = false;
    QString text = DefaultText;
    QTime hour{10, 0};
    QString sender;
    QList<int> groups; // empty: every group

    static inline const QString DefaultText = QStringLiteral("Χρόνια πολλά |ΟΝΟΜΑ|!");
    bool covers(int groupId) const { return groups.isEmpty() || groups.contains(groupId); }
    bool operator==(const GreetingRule &) const = default;
};

// Everything the automatic greetings follow; stored in the section [Greetings] of the settings.
struct GreetingSettings
{
    GreetingRule nameDay;
    GreetingRule birthday;
    // "χωρίς ερώτηση": the day's wishes go without the preview.
    bool withoutAsking = false;
    // Days the program will not run: weekdays (1 Monday .. 7 Sunday) and single dates. Their
    // wishes are handed to the gateway ahead, as scheduled messages, when `handOverClosedDays`.
    QSet<int> closedWeekdays{6, 7};
    QSet<QDate> closedDates;
    bool handOverClosedDays = false;

    const GreetingRule &rule(Occasion occasion) const { return occasion == Occasion::NameDay ? nameDay : birthday; }
    GreetingRule &rule(Occasion occasion) { return occasion == Occasion::NameDay ? nameDay : birthday; }
    bool anyEnabled() const { return nameDay.enabled || birthday.enabled; }
    bool isClosed(const QDate &day) const
    {
        return closedWeekdays.contains(day.dayOfWeek()) || closedDates.contains(day);
    }

    static GreetingSettings current();
    bool save() const;
    bool operator==(const GreetingSettings &) const = default;
};

} // namespace orv::planning
