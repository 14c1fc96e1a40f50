#pragma once

#include "app/planning/greeting_plan.h"
#include "app/planning/wish_send_job.h"
#include "app/sending/cost_estimate.h"

#include <QObject>
#include <QSet>

namespace orv::planning {

// What the planner has to do at a moment.
struct DueWishes
{
    QList<PlannedWish> now;   // today's, whose hour has come: they go at once
    QList<PlannedWish> ahead; // the closed days' ahead, for the gateway to hold (DelayUntil)

    bool isEmpty() const { return now.isEmpty() && ahead.isEmpty(); }
    QList<PlannedWish> all() const { return now + ahead; }
};

// The closed days the program hands over ahead on `today`: the days after it, one after another,
// on which it will not run (at most two weeks).
QList<QDate> daysToHandOver(const QDate &today, const GreetingSettings &settings);

// The wishes due at `now` that the record does not hold yet: today's whose moment has come (a
// day missed is caught up on that same day only, never later, and not in the quiet hours), and,
// when the settings say so, those of the closed days ahead. Opt-out numbers are never planned.
std::optional<DueWishes> dueWishes(const QDateTime &now, const PlanInputs &inputs, Database &phoneBook, Database &log,
                                   AppError *error);

// True when a wish may have become due in (since, now]: the day changed, or a rule's moment of
// today lies in it.
bool anyMomentBetween(const QDateTime &since, const QDateTime &now, const PlanInputs &inputs);

// The cost of wishes, each personalised, at the prices given.
costestimate::Estimate wishCost(const QList<PlannedWish> &wishes, const costestimate::Prices &prices);

// How many wishes are planned on a day: the record's for it and those still to go.
int plannedCount(const QDate &day, const PlanInputs &inputs, Database &phoneBook, Database &log);
// The main window's strip: "Προγραμματισμένες ευχές: 12 σήμερα, 5 αύριο".
QString plannedStripText(int today, int tomorrow);

// The program's planner while it runs: now and then (the caller's timer) it looks at what is due
// and sends it through a WishSendJob, asking first through `confirm` unless "χωρίς ερώτηση".
// Wishes the user declined are not offered again until the next start.
class GreetingScheduler final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GreetingScheduler)

public:
    GreetingScheduler(const namedays::Calendar &calendar, const namedays::NameForms &forms, QObject *parent = nullptr);

    // Shows the due wishes with their cost; true to send them.
    void setConfirmation(std::function<bool(const DueWishes &due)> confirm) { m_confirm = std::move(confirm); }

    // Looks at what is due now and starts sending it. False when nothing started. Between two
    // moments a rule names the phone book is not read again (a full look every quarter of an hour).
    bool check();
    // The next check() looks at everything again (the rules or the phone book changed).
    void recheck() { m_lastLook = {}; }
    bool isSending() const { return m_job.isRunning(); }
    WishSendJob &job() { return m_job; }
    // The rules, the quiet hours and the opt-out list as they are now.
    PlanInputs inputs() const;

Q_SIGNALS:
    void failed(const orv::AppError &error);
    void finished(const orv::planning::WishSendJob::Result &result);

private:
    PlanInputs ruleInputs() const;
    static bool addOptOutList(PlanInputs &inputs, AppError *error);

    const namedays::Calendar &m_calendar;
    const namedays::NameForms &m_forms;
    std::function<bool(const DueWishes &)> m_confirm;
    QSet<QString> m_declined; // record keys of the wishes the user said no to
    QDateTime m_lastLook;     // the last full look at what is due
    WishSendJob m_job;
};

} // namespace orv::planning
