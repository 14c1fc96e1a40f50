#pragma once

#include "app/planning/greeting_settings.h"
#include "app/planning/repeating_messages.h"
#include "app/storage/quiet_hours.h"
#include "common/apperror.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace orv {
class Database;
namespace namedays {
class Calendar;
class NameForms;
} // namespace namedays
} // namespace orv

namespace orv::planning {

// A customer as the planner reads one.
struct PlanCustomer
{
    int id = 0;
    QString name;
    QString mobile;
    int groupId = 0;
    QString birthDate; // stored form (birth_date.h), or empty
    std::array<QString, 3> variables;
};

// The moment a rule's hour on `day` goes at, out of the quiet hours: moved to their end, or, when
// that end is on the next day, to the last minute before they begin (a wish on the wrong day is
// worse than none).
QDateTime sendMoment(const QDate &day, const QTime &hour, const QuietHours &quiet);

// Every customer of the phone book with what the planner needs; nothing, with the error, when the
// table cannot be read.
std::optional<QList<PlanCustomer>> readPlanCustomers(Database &db, AppError *error);

// One wish the planner has decided on.
struct PlannedWish
{
    QList<Occasion> occasions; // two when the name day and the birthday fall on one day
    QString repeat;            // a repeating message's occasion ("Repeat<id>") instead
    QDate day;
    QDateTime sendAt; // the rule's hour on the day, moved out of the quiet hours
    int customerId = 0;
    QString name;
    QString phone; // normal form
    std::array<QString, 3> variables;
    QString templateText; // the rule's text, personalised per customer when it goes
    QString sender;
    QString text; // personalised, as the customer reads it

    // The record's occasions of the wish.
    QStringList occasionKeys() const;
};

// What the planner looks at besides the customers.
struct PlanInputs
{
    const namedays::Calendar *calendar = nullptr;
    const namedays::NameForms *forms = nullptr;
    GreetingSettings settings;
    QuietHours quiet;
    std::function<bool(const QString &phone)> optedOut; // empty: no opt-out list
    QList<RepeatRule> repeats;                          // the repeating messages, paused ones too

    bool anyRepeat() const
    {
        return std::any_of(repeats.cbegin(), repeats.cend(), [](const RepeatRule &rule) { return !rule.paused; });
    }
};

// The wishes of one day, customer order kept. A customer is wished when a switched-on rule covers
// their group, their number can take an SMS and it is not on the opt-out list, and the day is
// their name day (the calendar and the name forms) or their birthday (29/2 on 28/2 in common
// years). One number gets one wish a day: a name day and a birthday on one day give one message,
// the birthday's, and customers who share a number share its wish (the first one is named).
QList<PlannedWish> planDay(const QDate &day, const QList<PlanCustomer> &customers, const PlanInputs &inputs);

// planDay for `days` days from `first` on, day after day.
QList<PlannedWish> planDays(const QDate &first, int days, const QList<PlanCustomer> &customers,
                            const PlanInputs &inputs);

// The messages of the repeating rules that are not paused on `day`, one per number and rule,
// to the customers of their groups whose number can take an SMS and is not on the opt-out list.
QList<PlannedWish> planRepeats(const QDate &day, const QList<PlanCustomer> &customers, const QList<RepeatRule> &rules,
                               const PlanInputs &inputs);

// The wish text of the window's note on a shared day.
inline const QString SharedDayNote =
    QStringLiteral("Όταν η ονομαστική γιορτή και τα γενέθλια ενός πελάτη πέφτουν την ίδια μέρα, στέλνεται ένα μόνο "
                   "μήνυμα, το μήνυμα των γενεθλίων.");

} // namespace orv::planning
