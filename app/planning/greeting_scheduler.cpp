/*
 * Works out which greetings and repeating messages are due and hands them to the send job. check()
 * reads the rules, leaves early when no moment has passed since the last look, adds the opt-out
 * list, gets the open wishes from dueWishes, drops the declined ones and asks the user where
 * needed. Customers come from the phone book database, while the record of earlier wishes lives in
 * the default database. The last look and the declined wishes are held in memory only, so after a
 * restart everything is looked at and offered again.
 */
#include "app/planning/greeting_scheduler.h"

#include "app/planning/greeting_record.h"
#include "app/storage/opt_out_list.h"
#include "app/storage/schema.h"
#include "common/clock.h"
#include "common/folders.h"

namespace orv::planning {

namespace {

constexpr int kLongestHandOver = 14;
constexpr int kFullLookSeconds = 15 * 60;

QString declineKey(const PlannedWish &wish)
{
    // The occasion is not part of the key, so a refusal covers whatever else is due to that number
    // on that day.
    return wish.day.toString(Qt::ISODate) + QLatin1Char('|') + wish.phone;
}

QList<PlannedWish> unrecorded(const QList<PlannedWish> &wishes, Database &log)
{
    QList<PlannedWish> open;
    for (const PlannedWish &wish : wishes) {
        if (!record::isRecorded(log, wish))
            open << wish;
    }
    return open;
}

} // namespace

QList<QDate> daysToHandOver(const QDate &today, const GreetingSettings &settings)
{
    QList<QDate> days;
    if (!settings.handOverClosedDays)
        return days;
    // Stops at the first open day. On a Friday with Saturday and Sunday closed this gives two
    // days; a closed Wednesday after them has to wait until Tuesday. The length limit also ends
    // the loop when all seven weekdays are closed.
    for (QDate day = today.addDays(1); settings.isClosed(day) && days.size() < kLongestHandOver; day = day.addDays(1))
        days << day;
    return days;
}

std::optional<DueWishes> dueWishes(const QDateTime &now, const PlanInputs &inputs, Database &phoneBook, Database &log,
                                   AppError *error)
{
    DueWishes due;
    // An empty result means that nothing is due; nullopt is kept for failures.
    if (!inputs.settings.anyEnabled() && !inputs.anyRepeat())
        return due;
    // The wishes are compared with GreetingLog below, so the table must exist first.
    if (!record::ensureSchema(log)) {
        if (error)
            *error = log.lastError();
        return std::nullopt;
    }
    const std::optional<QList<PlanCustomer>> customers = readPlanCustomers(phoneBook, error);
    if (!customers)
        return std::nullopt;
    // A day caught up late goes only while it is still that day and outside the quiet hours.
    if (!isInQuietHours(now, inputs.quiet)) {
        for (const PlannedWish &wish :
             planDay(now.date(), *customers, inputs) + planRepeats(now.date(), *customers, inputs.repeats, inputs)) {
            // With an hour of 10:00 and no quiet hours, a wish stays out at 09:50 and is in at
            // 10:05.
            if (wish.sendAt <= now)
                due.now << wish;
        }
    }
    const QList<QDate> closed = daysToHandOver(now.date(), inputs.settings);
    // planDays takes a first day and a count, which fits because the closed days follow each other
    // without a gap. These are planned during quiet hours too, as the gateway holds them for their
    // day.
    if (!closed.isEmpty())
        due.ahead = planDays(closed.first(), int(closed.size()), *customers, inputs);
    for (const QDate &day : closed)
        due.ahead << planRepeats(day, *customers, inputs.repeats, inputs);
    // The record decides at the claim as well: this only keeps what went before out of the preview.
    due.now = unrecorded(due.now, log);
    due.ahead = unrecorded(due.ahead, log);
    return due;
}

bool anyMomentBetween(const QDateTime &since, const QDateTime &now, const PlanInputs &inputs)
{
    // An invalid `since` comes from the first look or from recheck().
    if (!since.isValid() || since.date() != now.date())
        return true;
    const QDate today = now.date();
    QList<QTime> hours;
    if (inputs.settings.nameDay.enabled)
        hours << inputs.settings.nameDay.hour;
    if (inputs.settings.birthday.enabled)
        hours << inputs.settings.birthday.hour;
    for (const RepeatRule &rule : inputs.repeats) {
        if (!rule.paused && rule.occursOn(today))
            hours << rule.hour;
    }
    // Compares the moment after the quiet hours have moved it, as the planner does: an hour of
    // 07:00 with quiet hours until 08:00 counts at 08:00. The start is left out and the end
    // included, so a look at exactly 10:00 catches a 10:00 rule and the next look does not count
    // it again.
    return std::any_of(hours.cbegin(), hours.cend(), [&](const QTime &hour) {
        const QDateTime moment = sendMoment(today, hour, inputs.quiet);
        return moment > since && moment <= now;
    });
}

costestimate::Estimate wishCost(const QList<PlannedWish> &wishes, const costestimate::Prices &prices)
{
    // An estimator works on one text with its recipients, so wishes are grouped by template,
    // estimated group by group and added up.
    QHash<QString, QList<costestimate::Recipient>> byText;
    for (const PlannedWish &wish : wishes)
        byText[wish.templateText].append(
            {0, wish.name, wish.phone, wish.variables[0], wish.variables[1], wish.variables[2]});
    costestimate::Estimate total;
    for (auto it = byText.cbegin(); it != byText.cend(); ++it) {
        costestimate::Estimator estimator;
        estimator.setRecipients(it.value());
        const costestimate::Estimate part = estimator.estimate(it.key(), prices);
        total.recipients += part.recipients;
        total.sms += part.sms;
        total.cost += part.cost;
        total.unpriced += part.unpriced;
    }
    return total;
}

int plannedCount(const QDate &day, const PlanInputs &inputs, Database &phoneBook, Database &log)
{
    if (!inputs.settings.anyEnabled())
        return 0;
    // This number is only for display: when a database cannot be read it is 0 and no error is
    // reported.
    const std::optional<QList<PlanCustomer>> customers = readPlanCustomers(phoneBook, nullptr);
    if (!customers || !record::ensureSchema(log))
        return 0;
    const int planned = int(planDay(day, *customers, inputs).size());
    // Wishes recorded for the day that today's rules would no longer plan still count.
    const int recorded = int(record::entries(log, day, day).size());
    // The larger number is taken, not the sum, because a recorded wish is usually still planned
    // and would count twice. With 12 planned and 9 recorded the result is 12; if changed rules now
    // plan 3, it is 9.
    return std::max(planned, recorded);
}

QString plannedStripText(int today, int tomorrow)
{
    return QStringLiteral("Προγραμματισμένες ευχές: %1 σήμερα, %2 αύριο").arg(today).arg(tomorrow);
}

GreetingScheduler::GreetingScheduler(const namedays::Calendar &calendar, const namedays::NameForms &forms,
                                     QObject *parent)
    : QObject(parent), m_calendar(calendar), m_forms(forms)
{
    // Passes the job's result on as the scheduler's own signal. The calendar and the name forms
    // are kept by reference and must outlive this object.
    connect(&m_job, &WishSendJob::finished, this, &GreetingScheduler::finished);
}

PlanInputs GreetingScheduler::ruleInputs() const
{
    // Read afresh on each call, so changed settings apply at the next check. The opt-out test is
    // left empty, which the planner takes as no list, so addOptOutList must follow before anything
    // is sent. Repeating messages that cannot be loaded count as none.
    PlanInputs inputs;
    inputs.calendar = &m_calendar;
    inputs.forms = &m_forms;
    inputs.settings = GreetingSettings::current();
    inputs.quiet = QuietHours::current();
    Database db(folders::defaultDatabase());
    inputs.repeats = repeats::load(db).value_or(QList<RepeatRule>());
    return inputs;
}

bool GreetingScheduler::addOptOutList(PlanInputs &inputs, AppError *error)
{
    const std::optional<OptOutKeys> listed = OptOutList::currentKeys(error);
    if (!listed)
        return false;
    // The lambda owns a copy of the keys, so it stays valid with the inputs. It is a snapshot:
    // numbers listed later count from the next call on.
    inputs.optedOut = [keys = *listed](const QString &phone) { return keys.isListed(phone); };
    return true;
}

PlanInputs GreetingScheduler::inputs() const
{
    PlanInputs inputs = ruleInputs();
    // A list that cannot be read lists nobody here: these inputs only show plans, they send nothing.
    addOptOutList(inputs, nullptr);
    return inputs;
}

bool GreetingScheduler::check()
{
    if (m_job.isRunning())
        return false;
    const QDateTime now = Clock::currentDateTime();
    PlanInputs planInputs = ruleInputs();
    if (!planInputs.settings.anyEnabled() && !planInputs.anyRepeat())
        return false;
    // After a look at 10:01, a customer added at 10:03 is found by 10:16 at the latest, or sooner
    // if a rule's moment passes.
    if (m_lastLook.isValid() && m_lastLook.secsTo(now) < kFullLookSeconds &&
        !anyMomentBetween(m_lastLook, now, planInputs))
        return false;
    AppError error;
    // Nothing goes while the opt-out list cannot be read: a wish to a number on it is never sent.
    if (!addOptOutList(planInputs, &error)) {
        Q_EMIT failed(error);
        return false;
    }
    // Set only once the opt-out list is in hand, so a failure to read it is tried again at the
    // very next check.
    m_lastLook = now;
    std::optional<DueWishes> due;
    {
        // The scope ends both Database objects before the confirmation, which may wait long for
        // the user.
        Database phoneBook(schema::phoneBookDatabase());
        Database log(folders::defaultDatabase());
        due = dueWishes(now, planInputs, phoneBook, log, &error);
    }
    if (!due) {
        Q_EMIT failed(error);
        return false;
    }
    const auto declined = [this](const PlannedWish &wish) { return m_declined.contains(declineKey(wish)); };
    due->now.removeIf(declined);
    due->ahead.removeIf(declined);
    if (due->isEmpty())
        return false;
    // The question is put only when withoutAsking is off and a callback is set; otherwise the job
    // starts directly. A no applies to the whole batch, today's wishes and those ahead.
    if (!planInputs.settings.withoutAsking && m_confirm && !m_confirm(*due)) {
        for (const PlannedWish &wish : due->all())
            m_declined.insert(declineKey(wish));
        return false;
    }
    return m_job.start(due->all(), WishSendJob::Account::current());
}

} // namespace orv::planning
