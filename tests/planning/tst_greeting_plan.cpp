// The planner's rules: who is wished on which day, at what moment, and once only.
#include "app/namedays/calendar.h"
#include "app/namedays/name_forms.h"
#include "app/planning/greeting_plan.h"
#include "app/planning/greeting_record.h"
#include "app/planning/repeating_messages.h"
#include "app/storage/schema.h"
#include "common/folders.h"
#include "common/ui/scripteddialogs.h"

#include <QtTest>

#include <ctime>

using namespace orv;
using namespace orv::planning;

namespace {

// Checks the planner as a step from customers, settings and the name day calendar to a list of
// planned wishes, and then the record of claimed wishes and the stored repeating rules on a real
// database. A planning test builds its customers with the helper here, takes a PlanInputs from
// inputs(), adjusts the settings under test and compares the flattened lines of describe(). The
// calendar and name forms are loaded once in initTestCase() and shared by pointer, so nothing can
// be planned before it has run. The two tests that store something make the default database
// first.
PlanCustomer customer(int id, const QString &name, const QString &mobile, const QString &birthDate = {},
                      int groupId = 1)
{
    PlanCustomer c;
    c.id = id;
    c.name = name;
    c.mobile = mobile;
    c.birthDate = birthDate;
    c.groupId = groupId;
    return c;
}

// "day name|phone|occasions|HH:mm" per wish.
QStringList describe(const QList<PlannedWish> &wishes)
{
    QStringList lines;
    for (const PlannedWish &wish : wishes) {
        QStringList occasions;
        // Occasions keep the planner's order, so a shared wish reads NameDay+Birthday. A repeating
        // message carries no Occasion and leaves the field empty, which shows as two bars side by
        // side.
        for (const Occasion occasion : wish.occasions)
            occasions << occasionKey(occasion);
        // The wished day and the sending moment are printed apart, so a wish moved to another day
        // by the quiet hours would show in the comparison.
        lines << wish.day.toString("dd/MM/yyyy") + ' ' + wish.name + '|' + wish.phone + '|' + occasions.join('+') +
                     '|' + wish.sendAt.toString("dd/MM HH:mm");
    }
    return lines;
}

} // namespace

class TestGreetingPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void birthdaysInLeapAndCommonYears_data();
    void birthdaysInLeapAndCommonYears();
    void nameDaysFollowTheCalendarOfEachYear();
    void nameDayAndBirthdayOnOneDayGiveOneMessage();
    void rulesLeaveOutWhomTheyDoNotCover();
    void quietHoursMoveTheHourWithinTheDay();
    void aWishIsClaimedOnceOnly();
    void repeatDays_data();
    void repeatDays();
    void repeatsGoToTheirGroupsAndAreStored();

private:
    PlanInputs inputs(bool nameDays, bool birthdays) const;
    namedays::Calendar m_calendar;
    namedays::NameForms m_forms;
};

void TestGreetingPlan::initTestCase()
{
    // The zone is fixed before any local time is worked out. The case of the missing 03:30 holds
    // only where the clocks jump from 03:00 to 04:00; in Central European time that hour exists on
    // the same night.
    qputenv("TZ", "Europe/Athens");
    tzset();
    namedays::LoadedCalendar loaded = namedays::loadCalendar();
    // Qt Test runs no test function after a failure here, so a calendar with load errors is
    // reported once and not as a row of wrong dates.
    QVERIFY(loaded.errors.isEmpty());
    m_calendar = loaded.calendar;
    m_forms = namedays::loadNameForms();
}

// Only the two switches are set. The hour, the quiet hours and the groups keep their defaults,
// which is where the 10:00 in the expected lines comes from. The result points into this test
// object and must not outlive it.
PlanInputs TestGreetingPlan::inputs(bool nameDays, bool birthdays) const
{
    PlanInputs in;
    in.calendar = &m_calendar;
    in.forms = &m_forms;
    in.settings.nameDay.enabled = nameDays;
    in.settings.birthday.enabled = birthdays;
    return in;
}

void TestGreetingPlan::birthdaysInLeapAndCommonYears_data()
{
    QTest::addColumn<QString>("birthDate");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QStringList>("wished");
    // Seven days from 26/2/2027 run to 4/3. There is no 29/2 among them, so the birthday falls
    // back to the 28th.
    QTest::newRow("29/2 on 28/2 in a common year")
        << "2000-02-29" << QDate(2027, 2, 26) << QStringList{"28/02/2027 Λήδα|+306971111111|Birthday|28/02 10:00"};
    // The window of 2028 holds both 28/2 and 29/2. The single expected line shows that the
    // fallback day is not wished as well.
    QTest::newRow("29/2 on its day in a leap year")
        << "--02-29" << QDate(2028, 2, 26) << QStringList{"29/02/2028 Λήδα|+306971111111|Birthday|29/02 10:00"};
    QTest::newRow("28/2 stays on 28/2 in a leap year")
        << "1990-02-28" << QDate(2028, 2, 26) << QStringList{"28/02/2028 Λήδα|+306971111111|Birthday|28/02 10:00"};
    // The window runs from 29/12/2026 to 4/1/2027, so a birthday without a year has to be matched
    // against the year of each day and not that of the first.
    QTest::newRow("across the year end") << "--01-02" << QDate(2026, 12, 29)
                                         << QStringList{"02/01/2027 Λήδα|+306971111111|Birthday|02/01 10:00"};
    // The window holds 28/2, 1/3 and 2/3, so a planner that clamped or rolled over the impossible
    // 30/2 would give a line here.
    QTest::newRow("a damaged date is no birthday") << "1990-02-30" << QDate(2027, 2, 26) << QStringList();
}

void TestGreetingPlan::birthdaysInLeapAndCommonYears()
{
    QFETCH(QString, birthDate);
    QFETCH(QDate, first);
    QFETCH(QStringList, wished);
    const QList<PlanCustomer> customers{customer(1, "Λήδα", "6971111111", birthDate)};
    // Name days are off, so a name day inside the window cannot add a line. The mobile goes in
    // without a country code and is expected back as +30.
    QCOMPARE(describe(planDays(first, 7, customers, inputs(false, true))), wished);
}

void TestGreetingPlan::nameDaysFollowTheCalendarOfEachYear()
{
    // Neither customer has a birth date, and the name day is found from a full name. The second
    // one's day is 1 January, so he must be absent from both April windows.
    const QList<PlanCustomer> customers{customer(1, "Γιώργος Παππάς", "+306971111111"),
                                        customer(2, "Βασίλης Νίκου", "+306972222222")};
    // Easter 2027 is on 2 May: Saint George's day moves from 23 April to Easter Monday.
    QCOMPARE(describe(planDays(QDate(2027, 4, 20), 14, customers, inputs(true, false))),
             QStringList{"03/05/2027 Γιώργος Παππάς|+306971111111|NameDay|03/05 10:00"});
    // Orthodox Easter of 2026 is on 12 April, before the 23rd, so Saint George's day stays where
    // it is.
    QCOMPARE(describe(planDays(QDate(2026, 4, 20), 7, customers, inputs(true, false))),
             QStringList{"23/04/2026 Γιώργος Παππάς|+306971111111|NameDay|23/04 10:00"});
    // A week over the year end takes each day from its own year.
    QCOMPARE(describe(planDays(QDate(2026, 12, 29), 7, customers, inputs(true, false))),
             QStringList{"01/01/2027 Βασίλης Νίκου|+306972222222|NameDay|01/01 10:00"});
}

void TestGreetingPlan::nameDayAndBirthdayOnOneDayGiveOneMessage()
{
    PlanInputs in = inputs(true, true);
    // Only the birthday text is changed. The shared message is expected to carry it, which shows
    // that the birthday's text wins over the name day's.
    in.settings.birthday.text = "Να τα εκατοστήσεις |ΟΝΟΜΑ|!";
    const QList<PlanCustomer> customers{customer(1, "Βασίλης", "6972222222", "1980-01-01")};
    const QList<PlannedWish> wishes = planDay(QDate(2027, 1, 1), customers, in);
    QCOMPARE(describe(wishes), QStringList{"01/01/2027 Βασίλης|+306972222222|NameDay+Birthday|01/01 10:00"});
    QCOMPARE(wishes.first().text, QStringLiteral("Να τα εκατοστήσεις Βασίλης!"));
}

void TestGreetingPlan::rulesLeaveOutWhomTheyDoNotCover()
{
    PlanInputs in = inputs(false, true);
    // The helper puts a customer in group 1 unless told otherwise, so of these six only the second
    // is left out by its group.
    in.settings.birthday.groups = {1};
    // The test compares with the +30 form alone. The third customer is stored with 0030 and
    // spaces, so the planner has to normalise a number before it asks.
    in.optedOut = [](const QString &phone) { return phone == QStringLiteral("+306973333333"); };
    // Each customer after the first drops out for a reason of its own: the group, the opt-out, a
    // landline, a mobile already wished, another day. The fifth number becomes the same
    // +306971111111 as the first, and the earlier customer keeps the wish.
    const QList<PlanCustomer> customers{
        customer(1, "Άννα", "6971111111", "--03-15"),
        customer(2, "Άλλη ομάδα", "6972222222", "--03-15", 2),
        customer(3, "Δεν θέλει", "0030 697 3333333", "--03-15"),
        customer(4, "Σταθερό", "2101234567", "--03-15"),
        customer(5, "Ίδιο κινητό", "+30 697 111 1111", "--03-15"),
        customer(6, "Άλλη μέρα", "6976666666", "--03-16"),
    };
    QCOMPARE(describe(planDay(QDate(2027, 3, 15), customers, in)),
             QStringList{"15/03/2027 Άννα|+306971111111|Birthday|15/03 10:00"});
    in.settings.birthday.enabled = false;
    QVERIFY(planDay(QDate(2027, 3, 15), customers, in).isEmpty());
}

void TestGreetingPlan::quietHoursMoveTheHourWithinTheDay()
{
    PlanInputs in = inputs(false, true);
    const QList<PlanCustomer> customers{customer(1, "Άννα", "6971111111", "--03-28")};
    // 07:30 lies in the default quiet hours, so the wish waits for their end at 09:00 the same
    // morning.
    in.settings.birthday.hour = QTime(7, 30);
    QCOMPARE(planDay(QDate(2027, 3, 28), customers, in).first().sendAt, QDateTime(QDate(2027, 3, 28), QTime(9, 0)));
    // The end of the quiet hours is the next day: the wish goes before they begin, on its day.
    in.settings.birthday.hour = QTime(22, 0);
    // Waiting from 22:00 until 09:00 would land on 29/3, so the hour moves back to the last minute
    // before the quiet hours start.
    QCOMPARE(planDay(QDate(2027, 3, 28), customers, in).first().sendAt, QDateTime(QDate(2027, 3, 28), QTime(20, 59)));
    // 28/3/2027 is the night the clocks go forward: 03:30 does not exist, so 04:00.
    in.quiet = {QTime(2, 0), QTime(3, 30)};
    // These quiet hours do not cross midnight. 02:15 lies inside them and is sent on to their end,
    // the 03:30 that is skipped that night.
    in.settings.birthday.hour = QTime(2, 15);
    QCOMPARE(planDay(QDate(2027, 3, 28), customers, in).first().sendAt, QDateTime(QDate(2027, 3, 28), QTime(4, 0)));
}

void TestGreetingPlan::aWishIsClaimedOnceOnly()
{
    ScriptedDialogs::install();
    // This call returns a problem, if there is one, so an empty result is success; ensureSchema()
    // on the next lines returns true for success.
    QVERIFY(!schema::ensureDefaultDatabase());
    Database db(folders::defaultDatabase());
    QVERIFY(record::ensureSchema(db));
    QVERIFY(record::ensureSchema(db)); // again at the next start
    const QList<PlanCustomer> customers{customer(1, "Βασίλης", "6972222222", "1980-01-01")};
    // 1 January is both the name day and the birthday of this customer, so one planned wish stands
    // for two occasions.
    const PlannedWish both = planDay(QDate(2027, 1, 1), customers, inputs(true, true)).first();
    QVERIFY(record::claim(db, both, record::State::Claimed));
    QVERIFY(!record::claim(db, both, record::State::Claimed)); // a restart the same day
    // The birthday alone was claimed with the shared wish: not a second message.
    const PlannedWish birthday = planDay(QDate(2027, 1, 1), customers, inputs(false, true)).first();
    QVERIFY(!record::claim(db, birthday, record::State::Claimed));
    QVERIFY(record::settle(db, both, record::State::HandedOver, "OK: 1 Credits", "Scheduled"));
    // The date given is exclusive: asked from 31/12 the wish of 1/1 is listed, asked from 1/1 it
    // is not. The number is given without +30 and still finds the wish.
    QCOMPARE(record::handedOverDays(db, "6972222222", QDate(2026, 12, 31)), QList<QDate>{QDate(2027, 1, 1)});
    QVERIFY(record::handedOverDays(db, "6972222222", QDate(2027, 1, 1)).isEmpty());
    // The record keeps one entry per occasion, so the one shared message counts as two.
    QCOMPARE(record::entries(db, QDate(2027, 1, 1), QDate(2027, 1, 1)).size(), 2);
    // A claim given up (nothing was posted) may be claimed again; next year's is another wish.
    QVERIFY(record::release(db, both));
    // This succeeds only because release() gave up both occasions of the shared wish, the birthday
    // included.
    QVERIFY(record::claim(db, birthday, record::State::Claimed));
    const PlannedWish nextYear = planDay(QDate(2028, 1, 1), customers, inputs(false, true)).first();
    QVERIFY(record::claim(db, nextYear, record::State::Claimed));
}

void TestGreetingPlan::repeatDays_data()
{
    QTest::addColumn<int>("every");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("month");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QStringList>("next");
    // The enum values travel as plain int columns and are cast back in repeatDays().
    const int week = int(RepeatRule::Every::Week);
    const int month = int(RepeatRule::Every::Month);
    const int year = int(RepeatRule::Every::Year);
    // 21/12/2026 is a Monday, and 09:00 is an hour before the rule's default 10:00, so the same
    // day still counts.
    const QDateTime monday(QDate(2026, 12, 21), QTime(9, 0));
    QTest::newRow("weekly, Monday and Thursday")
        << week << 0 << 0 << monday << QStringList{"21/12/2026 10:00", "24/12/2026 10:00", "28/12/2026 10:00"};
    // Three hours on it is 12:00, past 10:00, so the list starts with Thursday.
    QTest::newRow("weekly, today's hour gone")
        << week << 0 << 0 << monday.addSecs(3 * 3600)
        << QStringList{"24/12/2026 10:00", "28/12/2026 10:00", "31/12/2026 10:00"};
    // Day 31 is cut to the length of each month: 31/12, 31/1, then 28/2.
    QTest::newRow("monthly on the 31st: the last day of shorter months")
        << month << 31 << 0 << monday << QStringList{"31/12/2026 10:00", "31/01/2027 10:00", "28/02/2027 10:00"};
    // 30/1 has passed by the start. February gives the 29th, and March is back on the 30th: the
    // day is cut anew for each month and not carried on.
    QTest::newRow("monthly on the 30th over a leap February")
        << month << 30 << 0 << QDateTime(QDate(2028, 1, 31), QTime(9, 0))
        << QStringList{"29/02/2028 10:00", "30/03/2028 10:00", "30/04/2028 10:00"};
    // The first 29/2 after the start would be in 2027, which has none, so 28/2 stands in. 2028 has
    // its own 29/2.
    QTest::newRow("yearly on 29/2") << year << 29 << 2 << monday
                                    << QStringList{"28/02/2027 10:00", "29/02/2028 10:00", "28/02/2029 10:00"};
}

void TestGreetingPlan::repeatDays()
{
    QFETCH(int, every);
    QFETCH(int, day);
    QFETCH(int, month);
    QFETCH(QDateTime, from);
    QFETCH(QStringList, next);
    RepeatRule rule;
    rule.every = RepeatRule::Every(every);
    // Monday and Thursday in Qt's numbering. They are set for each row, so the monthly and yearly
    // rows also show that weekdays play no part there.
    rule.weekdays = {1, 4};
    rule.day = day;
    rule.month = month;
    QStringList got;
    for (const QDateTime &moment : rule.nextOccurrences(from, 3))
        got << moment.toString("dd/MM/yyyy HH:mm");
    QCOMPARE(got, next);
}

void TestGreetingPlan::repeatsGoToTheirGroupsAndAreStored()
{
    ScriptedDialogs::install();
    QVERIFY(!schema::ensureDefaultDatabase());
    Database db(folders::defaultDatabase());
    RepeatRule offers;
    offers.title = "Προσφορές";
    offers.text = "Προσφορές της εβδομάδας, |ΟΝΟΜΑ|";
    offers.sender = "Fournos";
    offers.weekdays = {1};
    offers.groups = {2};
    QVERIFY(repeats::save(db, offers));
    // save() writes the new id back into the rule passed to it, and the comparison and the removal
    // below depend on that.
    QVERIFY(offers.id > 0);
    RepeatRule paused = offers;
    // An id of 0 makes save() store a second rule instead of writing to the one the copy came
    // from.
    paused.id = 0;
    paused.groups = {};
    paused.paused = true;
    QVERIFY(repeats::save(db, paused));
    const QList<RepeatRule> stored = *repeats::load(db);
    // The extra parentheses keep the macro from splitting the list at its comma. Equality here
    // takes in the ids given by save() and the order of storing.
    QCOMPARE(stored, (QList<RepeatRule>{offers, paused}));

    // The first and third share a mobile in group 2, the second is in group 1, so the rule for
    // group 2 leaves one recipient.
    const QList<PlanCustomer> customers{customer(1, "Άννα", "6971111111", {}, 2),
                                        customer(2, "Άλλη ομάδα", "6972222222", {}, 1),
                                        customer(3, "Ίδιο κινητό", "+306971111111", {}, 2)};
    // Both greeting switches are off. Repeating messages are planned from their own rules and do
    // not depend on them, and the paused rule adds no line.
    const QList<PlannedWish> monday = planRepeats(QDate(2026, 12, 21), customers, stored, inputs(false, false));
    QCOMPARE(describe(monday), QStringList{"21/12/2026 Άννα|+306971111111||21/12 10:00"});
    QCOMPARE(monday.first().text, QStringLiteral("Προσφορές της εβδομάδας, Άννα"));
    // A repeating message is recorded under a key from its rule. That is what lets the same
    // claim() as for wishes stop a second sending.
    QCOMPARE(monday.first().occasionKeys(), QStringList{offers.occasionKey()});
    QVERIFY(planRepeats(QDate(2026, 12, 22), customers, stored, inputs(false, false)).isEmpty());
    QVERIFY(record::ensureSchema(db));
    QVERIFY(record::claim(db, monday.first(), record::State::Claimed));
    QVERIFY(!record::claim(db, monday.first(), record::State::Claimed)); // once per occurrence
    QVERIFY(repeats::remove(db, offers.id));
    QCOMPARE(repeats::load(db)->size(), 1);
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestGreetingPlan)
#include "tst_greeting_plan.moc"
