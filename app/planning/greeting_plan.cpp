/*
 * Works out which customers get which wish on a day, with its text and its moment of sending.
 * readPlanCustomers() loads the customers; planDays() prepares them once and has planPreparedDay()
 * plan each day from them. planRepeats() is a separate path for the repeating rules, which shares
 * the number test and sendMoment() with the greetings. Apart from the database read the functions
 * only compute lists; nothing is sent or stored here.
 */
#include "app/planning/greeting_plan.h"

#include "app/namedays/calendar.h"
#include "app/namedays/celebrants.h"
#include "app/planning/repeating_messages.h"
#include "app/sending/message_text.h"
#include "app/storage/birth_date.h"
#include "app/storage/database.h"
#include "app/storage/phone_number.h"

#include <QHash>
#include <QSqlQuery>

namespace orv::planning {

namespace {

// Numbers that can take an SMS: Greek mobiles and numbers abroad (landlines cannot).
std::optional<PhoneNumber> textableNumber(const QString &mobile)
{
    const PhoneNumber number = normalisePhoneNumber(mobile);
    if (number.kind == PhoneNumber::Kind::GreekMobile || number.kind == PhoneNumber::Kind::International)
        return number;
    return std::nullopt;
}

} // namespace

// Keeps a wish on its own day. With quiet hours from 21:00 to 09:00 and an hour of 22:00, a first
// free moment of 09:00 falls on the next day, so the wish goes at 20:59, one minute before the
// quiet hours start. A moment moved within the same day is kept.
QDateTime sendMoment(const QDate &day, const QTime &hour, const QuietHours &quiet)
{
    const QDateTime moved = firstMomentOutside(QDateTime(day, hour), quiet);
    if (moved.date() == day)
        return moved;
    return QDateTime(day, quiet.start).addSecs(-60);
}

std::optional<QList<PlanCustomer>> readPlanCustomers(Database &db, AppError *error)
{
    // The customers table may lack the BirthDate field. The query names it, and column 7 is read,
    // only when it exists; otherwise birthDate stays empty and the customer has no birthday in the
    // plan.
    const bool birthDates = hasBirthDateField(db);
    QSqlQuery query = db.forwardQuery(
        QStringLiteral("SELECT CustomerID, CUSTOMERNAME, mobile, groupID, Variable1, Variable2, Variable3%1 FROM "
                       "customers ORDER BY CustomerID")
            .arg(birthDates ? QStringLiteral(", BirthDate") : QString()));
    // An inactive query means that it failed, which is kept apart from an empty table: the first
    // gives nullopt, the second an empty list. The caller may pass a null error.
    if (!query.isActive()) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    QList<PlanCustomer> customers;
    while (query.next()) {
        PlanCustomer customer;
        customer.id = query.value(0).toInt();
        customer.name = query.value(1).toString();
        customer.mobile = query.value(2).toString();
        customer.groupId = query.value(3).toInt();
        for (int i = 0; i < 3; ++i)
            customer.variables[i] = query.value(4 + i).toString();
        if (birthDates)
            customer.birthDate = query.value(7).toString();
        customers << customer;
    }
    return customers;
}

namespace {

// What every day of a plan reads of the customers, worked out once for all the days.
struct PreparedCustomers
{
    // Both lists run parallel to the customers, with the same length and order, so one position
    // serves all three.
    QList<namedays::Customer> named;
    QList<std::optional<BirthDate>> born;
};

PreparedCustomers prepare(const QList<PlanCustomer> &customers)
{
    PreparedCustomers prepared;
    prepared.named.reserve(customers.size());
    prepared.born.reserve(customers.size());
    for (const PlanCustomer &customer : customers) {
        prepared.named.append({customer.name, customer.mobile, {}});
        // A missing date is appended as an empty optional and not skipped, since skipping it would
        // shift the positions after it.
        prepared.born.append(customer.birthDate.isEmpty() ? std::nullopt : storedBirthDate(customer.birthDate));
    }
    return prepared;
}

// Works in three passes: occasions by customer position, then one wish per phone number, then the
// time and text of each wish. Customers without a textable number, or who opted out, drop out in
// the second.
QList<PlannedWish> planPreparedDay(const QDate &day, const QList<PlanCustomer> &customers,
                                   const PreparedCustomers &prepared, const PlanInputs &inputs)
{
    const GreetingSettings &settings = inputs.settings;
    QList<PlannedWish> wishes;
    // Who has an occasion on the day, by position: the name days first, the birthdays beside them.
    QHash<qsizetype, QList<Occasion>> occasionsAt;
    // The calendar and the forms may be null; name days are then left out while birthdays are
    // still planned.
    if (settings.nameDay.enabled && inputs.calendar && inputs.forms) {
        const namedays::CelebrantFinder finder(inputs.calendar->namesOn(day), *inputs.forms);
        for (const qsizetype position : finder.positions(prepared.named)) {
            if (settings.nameDay.covers(customers[position].groupId))
                occasionsAt[position] << Occasion::NameDay;
        }
    }
    if (settings.birthday.enabled) {
        for (qsizetype position = 0; position < customers.size(); ++position) {
            const std::optional<BirthDate> &born = prepared.born[position];
            if (born && born->fallsOn(day) && settings.birthday.covers(customers[position].groupId))
                occasionsAt[position] << Occasion::Birthday;
        }
    }
    // A QHash returns its keys in no fixed order. Sorting restores the order of the customers,
    // which decides who represents a shared number.
    QList<qsizetype> positions = occasionsAt.keys();
    std::sort(positions.begin(), positions.end());

    QHash<QString, qsizetype> wishOfNumber; // comparison key -> index into wishes
    for (const qsizetype position : positions) {
        const PlanCustomer &customer = customers[position];
        const QList<Occasion> &occasions = occasionsAt[position];
        const std::optional<PhoneNumber> number = textableNumber(customer.mobile);
        if (!number || (inputs.optedOut && inputs.optedOut(number->number)))
            continue;
        const QString key = number->comparisonKey();
        // A number already planned gets no second message; the later customer only adds its
        // occasions. If position 2 has a name day and position 5 a birthday on the same number,
        // one wish results, with the name and variables of position 2 and both occasions.
        if (const auto known = wishOfNumber.constFind(key); known != wishOfNumber.constEnd()) {
            PlannedWish &shared = wishes[*known];
            for (const Occasion occasion : occasions) {
                if (!shared.occasions.contains(occasion))
                    shared.occasions << occasion;
            }
            std::sort(shared.occasions.begin(), shared.occasions.end());
            continue;
        }
        PlannedWish wish;
        wish.occasions = occasions;
        wish.day = day;
        wish.customerId = customer.id;
        wish.name = customer.name;
        wish.phone = number->number;
        wish.variables = customer.variables;
        // The size before the append is the index the wish is about to get, so this line must stay
        // ahead of the append.
        wishOfNumber.insert(key, wishes.size());
        wishes << wish;
    }
    // Runs after the merging because the rule depends on the complete set of occasions of each
    // wish.
    for (PlannedWish &wish : wishes) {
        // The birthday's message when both fall on the day.
        const GreetingRule &rule =
            settings.rule(wish.occasions.contains(Occasion::Birthday) ? Occasion::Birthday : Occasion::NameDay);
        wish.sendAt = sendMoment(day, rule.hour, inputs.quiet);
        wish.templateText = rule.text;
        wish.sender = rule.sender;
        wish.text =
            messagetext::personalise(rule.text, wish.name, wish.variables[0], wish.variables[1], wish.variables[2]);
    }
    return wishes;
}

} // namespace

// A wish from planRepeats() carries only its repeat key, which takes precedence here; the others
// give one key per occasion.
QStringList PlannedWish::occasionKeys() const
{
    if (!repeat.isEmpty())
        return {repeat};
    QStringList keys;
    for (const Occasion occasion : occasions)
        keys << occasionKey(occasion);
    return keys;
}

// Uses only the quiet hours and the opt-out test from the inputs, so the greeting settings have no
// effect on repeats.
QList<PlannedWish> planRepeats(const QDate &day, const QList<PlanCustomer> &customers, const QList<RepeatRule> &rules,
                               const PlanInputs &inputs)
{
    QList<PlannedWish> wishes;
    for (const RepeatRule &rule : rules) {
        if (rule.paused || !rule.occursOn(day))
            continue;
        // Made anew for each rule: a number gets at most one wish per rule, but may get one from
        // several rules on the same day.
        QSet<QString> numbers;
        for (const PlanCustomer &customer : customers) {
            if (!rule.covers(customer.groupId))
                continue;
            const std::optional<PhoneNumber> number = textableNumber(customer.mobile);
            if (!number || (inputs.optedOut && inputs.optedOut(number->number)) ||
                numbers.contains(number->comparisonKey()))
                continue;
            numbers.insert(number->comparisonKey());
            PlannedWish wish;
            wish.repeat = rule.occasionKey();
            wish.day = day;
            wish.sendAt = sendMoment(day, rule.hour, inputs.quiet);
            wish.customerId = customer.id;
            wish.name = customer.name;
            wish.phone = number->number;
            wish.variables = customer.variables;
            wish.templateText = rule.text;
            wish.sender = rule.sender;
            wish.text =
                messagetext::personalise(rule.text, wish.name, wish.variables[0], wish.variables[1], wish.variables[2]);
            wishes << wish;
        }
    }
    return wishes;
}

QList<PlannedWish> planDay(const QDate &day, const QList<PlanCustomer> &customers, const PlanInputs &inputs)
{
    return planDays(day, 1, customers, inputs);
}

QList<PlannedWish> planDays(const QDate &first, int days, const QList<PlanCustomer> &customers,
                            const PlanInputs &inputs)
{
    QList<PlannedWish> wishes;
    // With no greeting enabled the customers are not even prepared.
    if (!inputs.settings.anyEnabled())
        return wishes;
    const PreparedCustomers prepared = prepare(customers);
    // The wishes come out in day order, and a count of 0 or less gives none. Numbers are merged
    // within a day only, so the same number can appear again on another day.
    for (int offset = 0; offset < days; ++offset)
        wishes << planPreparedDay(first.addDays(offset), customers, prepared, inputs);
    return wishes;
}

} // namespace orv::planning
