#include "app/planning/greeting_plan.h"

#include "app/namedays/calendar.h"
#include "app/namedays/celebrants.h"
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

// The rule's hour on the day, out of the quiet hours: moved to their end, or, when that end is on
// the next day, to the last minute before they begin (a wish on the wrong day is worse than none).
QDateTime sendMoment(const QDate &day, const QTime &hour, const QuietHours &quiet)
{
    const QDateTime moved = firstMomentOutside(QDateTime(day, hour), quiet);
    if (moved.date() == day)
        return moved;
    return QDateTime(day, quiet.start).addSecs(-60);
}

} // namespace

std::optional<QList<PlanCustomer>> readPlanCustomers(Database &db, AppError *error)
{
    const bool birthDates = hasBirthDateField(db);
    QSqlQuery query = db.forwardQuery(
        QStringLiteral("SELECT CustomerID, CUSTOMERNAME, mobile, groupID, Variable1, Variable2, Variable3%1 FROM "
                       "customers ORDER BY CustomerID")
            .arg(birthDates ? QStringLiteral(", BirthDate") : QString()));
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

QList<PlannedWish> planDay(const QDate &day, const QList<PlanCustomer> &customers, const PlanInputs &inputs)
{
    const GreetingSettings &settings = inputs.settings;
    QList<PlannedWish> wishes;
    if (!settings.anyEnabled())
        return wishes;
    std::optional<namedays::CelebrantFinder> finder;
    if (settings.nameDay.enabled && inputs.calendar && inputs.forms)
        finder.emplace(inputs.calendar->namesOn(day), *inputs.forms);
    const bool nameDays = finder && !finder->isEmpty();
    if (!nameDays && !settings.birthday.enabled)
        return wishes;

    QHash<QString, qsizetype> wishOfNumber; // comparison key -> index into wishes
    for (const PlanCustomer &customer : customers) {
        QList<Occasion> occasions;
        if (settings.birthday.enabled && settings.birthday.covers(customer.groupId) && !customer.birthDate.isEmpty()) {
            const std::optional<BirthDate> born = storedBirthDate(customer.birthDate);
            if (born && born->fallsOn(day))
                occasions << Occasion::Birthday;
        }
        if (nameDays && settings.nameDay.covers(customer.groupId) &&
            finder->match({customer.name, customer.mobile, {}}))
            occasions.prepend(Occasion::NameDay);
        if (occasions.isEmpty())
            continue;
        const std::optional<PhoneNumber> number = textableNumber(customer.mobile);
        if (!number || (inputs.optedOut && inputs.optedOut(number->number)))
            continue;
        const QString key = number->comparisonKey();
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
        wishOfNumber.insert(key, wishes.size());
        wishes << wish;
    }
    for (PlannedWish &wish : wishes) {
        // The birthday's message when both fall on the day.
        const GreetingRule &rule = settings.rule(wish.occasions.contains(Occasion::Birthday) ? Occasion::Birthday
                                                                                              : Occasion::NameDay);
        wish.sendAt = sendMoment(day, rule.hour, inputs.quiet);
        wish.templateText = rule.text;
        wish.sender = rule.sender;
        wish.text = messagetext::personalise(rule.text, wish.name, wish.variables[0], wish.variables[1],
                                             wish.variables[2]);
    }
    return wishes;
}

QList<PlannedWish> planDays(const QDate &first, int days, const QList<PlanCustomer> &customers,
                            const PlanInputs &inputs)
{
    QList<PlannedWish> wishes;
    for (int offset = 0; offset < days; ++offset)
        wishes << planDay(first.addDays(offset), customers, inputs);
    return wishes;
}

} // namespace orv::planning
