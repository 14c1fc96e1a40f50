// The day's wishes sent by the program itself through the sandbox gateway: at their hour, once only
// across restarts, never on a later day, and the closed days handed to the gateway ahead.
#include "app/gateway/programstate.h"
#include "app/namedays/calendar.h"
#include "app/namedays/name_forms.h"
#include "app/planning/greeting_record.h"
#include "app/planning/greeting_scheduler.h"
#include "app/planning/wish_preview.h"
#include "app/storage/opt_out_adding.h"
#include "app/storage/opt_out_list.h"
#include "common/clock.h"
#include "common/ui/scripteddialogs.h"
#include "sending/quicksend_fixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace orv;
using namespace orv::planning;

namespace {

// Runs the whole way of a wish, from customer rows and stored settings through GreetingScheduler
// to the messages held by a sandbox gateway. Each test starts in init() with a new database, no
// queue file, a new signed-in gateway and saved settings, and then moves a fixed clock to the
// moments it needs. Starts of the program are played by building a new scheduler, so whatever
// keeps a wish from going twice has to come from storage. The outcome is read from the gateway's
// own messages and from the greeting record.
void addCustomer(Database &db, const QString &name, const QString &mobile, const QString &birthDate)
{
    // A failed check leaves only this helper: the test is marked as failed, but its next lines
    // still run.
    QVERIFY(db.execute("INSERT INTO customers (CUSTOMERNAME, mobile, groupID, BirthDate) VALUES (?, ?, 1, ?)",
                       {name, mobile, birthDate}));
}

// "recipient|text|deliverAt" per message the gateway holds, as its own records keep them.
QStringList gatewayRecords(const Sandbox &sandbox)
{
    QStringList lines;
    // The sender stands between recipient and text. A delivery more than 60 seconds after the
    // posting is printed as a planned moment: posted at 10:00:00, 10:00:30 reads as at once and
    // 10:02:00 as a date and hour.
    for (const sim::HeldMessage &message : sandbox.gateway->messages())
        lines << message.recipient + '|' + message.sender + '|' + message.text + '|' +
                     (message.deliverAt > message.postedAt.addSecs(60) ? message.deliverAt.toString("dd/MM HH:mm")
                                                                       : QStringLiteral("at once"));
    return lines;
}

} // namespace

class TestWishSending : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void dayIsSentAtItsHourAcrossRestarts();
    void runningProgramSendsWhenTheHourComes();
    void weekendIsHandedToTheGatewayAhead();
    void previewShowsTheWishesAndTheirCostFirst();
    void runEndedMidwayIsSettledAtTheNextStart();

private:
    // One start of the program: a planner of its own, looking at what is due at `at`.
    bool startAndCheck(const QDateTime &at);

    // Made anew for each test, so the message counts start from zero.
    std::unique_ptr<Sandbox> m_sandbox;
    namedays::Calendar m_calendar;
    namedays::NameForms m_forms;
};

void TestWishSending::initTestCase()
{
    m_calendar = namedays::loadCalendar().calendar;
    m_forms = namedays::loadNameForms();
}

void TestWishSending::init()
{
    // The cost text in the preview test is written with a decimal comma, as in 0,05 €, which
    // follows this locale.
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    ScriptedDialogs::install();
    testing::freshDefaultDatabase();
    // The queue is a database file of its own, so the new default database does not clear it. Rows
    // left there would look like a run that ended midway.
    QFile::remove(WishSendJob::queuePath());
    m_sandbox = std::make_unique<Sandbox>();
    testing::signInTo(*m_sandbox);
    state::Balance = 50;
    // One price for the networks makes the cost independent of the network a number belongs to.
    state::PriceCosmote = state::PriceWind = state::PriceVodafone = state::PriceQ = 0.05f;
    GreetingSettings settings;
    settings.birthday.enabled = true;
    settings.birthday.sender = "Fournos";
    // Lets check() send without a confirmation. The preview test switches it off again.
    settings.withoutAsking = true;
    // The settings must be saved, because the schedulers are built without them and go by what is
    // stored.
    QVERIFY(settings.save());
}

void TestWishSending::cleanup()
{
    m_sandbox.reset();
    Clock::install(nullptr);
}

// True only if wishes were due, the run ended within 20 seconds and it reported no error. False
// therefore has several causes, and the tests compare the gateway's messages as well.
bool TestWishSending::startAndCheck(const QDateTime &at)
{
    Clock::install(new FixedClock(at));
    GreetingScheduler scheduler(m_calendar, m_forms);
    // The spy is connected before check(), so the end of a run cannot be missed.
    QSignalSpy finished(&scheduler, &GreetingScheduler::finished);
    if (!scheduler.check())
        return false;
    if (!finished.wait(20000))
        return false;
    const auto result = finished.first().first().value<WishSendJob::Result>();
    return !result.error;
}

void TestWishSending::dayIsSentAtItsHourAcrossRestarts()
{
    {
        Database db(folders::defaultDatabase());
        // The numbers are stored with and without +30 on purpose; the gateway is expected to get
        // both as 30 and ten digits.
        addCustomer(db, "Άννα", "6971111111", "1985-12-21");
        addCustomer(db, "Βασίλης", "+306972222222", "--12-21");
        addCustomer(db, "Γιώργος", "6973333333", "1990-12-21");
        addCustomer(db, "Αύριο", "6974444444", "--12-22");
        // The opted-out number has its birthday on the same day, so its absence from the sent list
        // is due to the opt-out alone.
        QVERIFY(OptOutList(db).add({"6973333333"}));
    }
    const QDate monday(2026, 12, 21);
    QVERIFY(!startAndCheck(QDateTime(monday.addDays(-1), QTime(23, 0)))); // the night before
    QVERIFY(!startAndCheck(QDateTime(monday, QTime(8, 0))));              // before the hour
    QVERIFY(!startAndCheck(QDateTime(monday, QTime(9, 59))));             // a restart, still before it
    QCOMPARE(m_sandbox->gateway->messageCount(), 0);

    QVERIFY(startAndCheck(QDateTime(monday, QTime(10, 0))));
    // Posted at the wish's own hour, so there is nothing to schedule and both go at once.
    const QStringList sent{"306971111111|Fournos|Χρόνια πολλά Άννα!|at once",
                           "306972222222|Fournos|Χρόνια πολλά Βασίλης!|at once"};
    QCOMPARE(gatewayRecords(*m_sandbox), sent);

    QVERIFY(!startAndCheck(QDateTime(monday, QTime(10, 30)))); // a restart after the hour
    QVERIFY(!startAndCheck(QDateTime(monday, QTime(18, 0))));
    QCOMPARE(gatewayRecords(*m_sandbox), sent);

    // The next day: only that day's wish, nothing of the day before; a start in the quiet hours
    // catches up nothing.
    QVERIFY(!startAndCheck(QDateTime(monday.addDays(1), QTime(0, 30))));
    // 11:00 is an hour late but still the wish's own day and outside the quiet hours, so it is
    // caught up.
    QVERIFY(startAndCheck(QDateTime(monday.addDays(1), QTime(11, 0))));
    QCOMPARE(gatewayRecords(*m_sandbox), sent + QStringList{"306974444444|Fournos|Χρόνια πολλά Αύριο!|at once"});
    QCOMPARE(m_sandbox->gateway->repeatedMessageCount(), 0);

    Database log(folders::defaultDatabase());
    const QList<record::Entry> entries = record::entries(log, monday, monday);
    // Two entries for the two wishes sent; the opted-out customer leaves none.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.first().state, record::State::Sent);
    QVERIFY(!entries.first().msgid.isEmpty());
    // After a finished run the queue may be gone or empty. The file is looked for first, so that a
    // missing one is not opened.
    QVERIFY(!QFileInfo::exists(WishSendJob::queuePath()) ||
            Database(WishSendJob::queuePath()).scalar("select count(*) from messages").toInt() == 0);
}

void TestWishSending::runningProgramSendsWhenTheHourComes()
{
    {
        Database db(folders::defaultDatabase());
        addCustomer(db, "Άννα", "6971111111", "1985-12-21");
    }
    // The pointer is kept, so the time can be moved on while the clock is installed.
    auto *clock = new FixedClock(QDateTime(QDate(2026, 12, 21), QTime(9, 58)));
    Clock::install(clock);
    // One scheduler lives through the whole test, unlike the restarts above, so this covers the
    // repeated looks of a program left running.
    GreetingScheduler scheduler(m_calendar, m_forms);
    QSignalSpy finished(&scheduler, &GreetingScheduler::finished);
    QVERIFY(!scheduler.check());
    clock->advance(60);
    QVERIFY(!scheduler.check());
    clock->advance(60); // 10:00, the minute tick after the hour
    QVERIFY(scheduler.check());
    // The run has to end before the clock moves on, or the next look would meet a sending still
    // under way.
    QVERIFY(finished.wait(20000));
    clock->advance(60);
    QVERIFY(!scheduler.check());
    // From 10:01 to 10:21, still the same day and past the hour.
    clock->advance(20 * 60); // a full look again: the record holds it
    QVERIFY(!scheduler.check());
    QCOMPARE(m_sandbox->gateway->messageCount(), 1);
}

void TestWishSending::weekendIsHandedToTheGatewayAhead()
{
    GreetingSettings settings = GreetingSettings::current();
    settings.handOverClosedDays = true;
    settings.nameDay.enabled = true;
    // An hour other than the birthday's 10:00, to show that a wish handed over ahead keeps the
    // hour of its own rule.
    settings.nameDay.hour = QTime(9, 30);
    settings.nameDay.sender = "Fournos";
    QVERIFY(settings.save());
    {
        Database db(folders::defaultDatabase());
        addCustomer(db, "Σήμερα", "6971111111", "--12-25");
        addCustomer(db, "Σάββατο", "6972222222", "--12-26");
        addCustomer(db, "Κυριακή", "6973333333", "1980-12-27");
        // No birth date is stored, so only the name day can bring this wish.
        addCustomer(db, "Στέφανος Ιωάννου", "6975555555", QString()); // name day on 27/12
        addCustomer(db, "Δευτέρα", "6974444444", "--12-28");
    }
    // Saturday and Sunday are closed by default, so Friday's run takes its own day and the two
    // after it. Monday is open and waits for its own run.
    const QDate friday(2026, 12, 25);
    QVERIFY(startAndCheck(QDateTime(friday, QTime(10, 0))));
    const QStringList held{"306971111111|Fournos|Χρόνια πολλά Σήμερα!|at once",
                           "306972222222|Fournos|Χρόνια πολλά Σάββατο!|26/12 10:00",
                           "306973333333|Fournos|Χρόνια πολλά Κυριακή!|27/12 10:00",
                           "306975555555|Fournos|Χρόνια πολλά Στέφανος Ιωάννου!|27/12 09:30"};
    QStringList records = gatewayRecords(*m_sandbox);
    // The order of posting is not what is tested. The expected lines stand in the order of their
    // numbers.
    records.sort();
    QCOMPARE(records, held);

    // Restarts on Friday and on the weekend send nothing more; Monday's goes on Monday.
    QVERIFY(!startAndCheck(QDateTime(friday, QTime(17, 0))));
    // At 10:05 on Saturday that day's wish is due by the clock, and only the record of Friday's
    // hand-over keeps it from going again.
    QVERIFY(!startAndCheck(QDateTime(friday.addDays(1), QTime(10, 5))));
    QVERIFY(!startAndCheck(QDateTime(friday.addDays(2), QTime(12, 0))));
    QCOMPARE(m_sandbox->gateway->messageCount(), 4);
    QVERIFY(startAndCheck(QDateTime(friday.addDays(3), QTime(10, 0))));
    QCOMPARE(m_sandbox->gateway->messageCount(), 5);
    QCOMPARE(m_sandbox->gateway->repeatedMessageCount(), 0);

    Database log(folders::defaultDatabase());
    // Asked from Friday, the list holds only Sunday, the day of this customer's wish.
    QCOMPARE(record::handedOverDays(log, "+306973333333", friday), QList<QDate>{friday.addDays(2)});
    // Put on the opt-out list on Saturday, the number is told to still have Sunday's wish at the gateway.
    Clock::install(new FixedClock(QDateTime(friday.addDays(1), QTime(12, 0))));
    // The number is given without +30 and has to match the form in the record for the hand-over to
    // be found.
    const std::optional<optout::AddReport> added =
        optout::addNumbers(log, log, {"6973333333"}, QString(), optout::PhoneBookEntries::Keep, nullptr);
    QVERIFY(added);
    QVERIFY(optout::addSummary(*added, 0).endsWith(
        "\nΟ αριθμός +306973333333 έχει ήδη ευχές στην πύλη για 27/12/2026: η πύλη δεν μπορεί να τις πάρει πίσω και "
        "θα σταλούν."));
}

void TestWishSending::previewShowsTheWishesAndTheirCostFirst()
{
    GreetingSettings settings = GreetingSettings::current();
    // Without this the scheduler would send at once and the confirmation set below would not be
    // asked.
    settings.withoutAsking = false;
    QVERIFY(settings.save());
    {
        Database db(folders::defaultDatabase());
        addCustomer(db, "Άννα", "6971111111", "1985-12-21");
    }
    auto *dialogs = ScriptedDialogs::install();
    Clock::install(new FixedClock(QDateTime(QDate(2026, 12, 21), QTime(10, 5))));
    GreetingScheduler scheduler(m_calendar, m_forms);
    scheduler.setConfirmation(
        [](const DueWishes &due) { return confirmWishes(due, costestimate::Prices::current(), nullptr); });
    // The answer is set beforehand because check() asks during the call. No choice at all counts
    // as a refusal, so nothing is sent.
    dialogs->answerChoice(std::nullopt); // the user says no
    QVERIFY(!scheduler.check());
    QCOMPARE(dialogs->last().kind, ScriptedDialogs::Shown::Kind::Choice);
    // One wish of one SMS at 0,05 gives the cost shown.
    QCOMPARE(dialogs->last().message.text,
             QStringLiteral("Ευχές που στέλνονται τώρα: 1\nΚόστος αποστολής : 0,05 € (1 SMS)"));
    const int shown = int(dialogs->shown().size());
    // The refusal holds for this scheduler and this day: the number of dialogs shown stays the
    // same.
    QVERIFY(!scheduler.check()); // not asked again the same day
    QCOMPARE(int(dialogs->shown().size()), shown);
    QCOMPARE(m_sandbox->gateway->messageCount(), 0);

    // A new scheduler asks again, so a refusal is not kept as a claim and the wish can still go
    // the same day after a restart.
    GreetingScheduler restarted(m_calendar, m_forms);
    restarted.setConfirmation(
        [](const DueWishes &due) { return confirmWishes(due, costestimate::Prices::current(), nullptr); });
    QSignalSpy finished(&restarted, &GreetingScheduler::finished);
    // Takes the first choice offered, which sends.
    dialogs->answerChoice(0);
    QVERIFY(restarted.check());
    QVERIFY(finished.wait(20000));
    QCOMPARE(m_sandbox->gateway->messageCount(), 1);
}

void TestWishSending::runEndedMidwayIsSettledAtTheNextStart()
{
    {
        Database db(folders::defaultDatabase());
        addCustomer(db, "Άννα", "6971111111", "1985-12-21");
        addCustomer(db, "Βασίλης", "6972222222", "1985-12-21");
    }
    // A program ended while it sent: both wishes claimed, Anna's post started, Vasilis' not yet.
    Clock::install(new FixedClock(QDateTime(QDate(2026, 12, 21), QTime(10, 0))));
    GreetingScheduler scheduler(m_calendar, m_forms);
    // Planned with the scheduler's own inputs, so the claims are made for the same wishes it will
    // find later.
    PlanInputs inputs = scheduler.inputs();
    Database log(folders::defaultDatabase());
    QVERIFY(record::ensureSchema(log));
    const QList<PlannedWish> wishes = planDay(QDate(2026, 12, 21), *readPlanCustomers(log, nullptr), inputs);
    QCOMPARE(wishes.size(), 2);
    {
        // The block closes the queue before the recovery opens it, as the end of the program would
        // have done.
        Database queue;
        QVERIFY(queue.create(WishSendJob::queuePath()));
        // The table is written by hand in the layout the recovery reads. WishDay and Occasions,
        // with the phone, tie a row to its entry in the record.
        QVERIFY(queue.execute("CREATE TABLE MESSAGES ([MESSAGEID] COUNTER, [MDATE] Date/Time, [CUSTOMERID] Long, "
                              "[CUSTOMERNAME] Text, [PHONE] Text, [MESSAGE] Memo, [SENTED] Yes/No, [Msgid] Text, "
                              "[Status] Text, [Variable1] Text, [Variable2] Text, [Variable3] Text, [SMSFrom] Text, "
                              "[WishDay] Date/Time, [Occasions] Text, [HandedOver] Yes/No, [InFlight] Yes/No)"));
        for (const PlannedWish &wish : wishes) {
            QVERIFY(record::claim(log, wish, record::State::Claimed));
            // InFlight is true for Άννα alone: her posting had begun and its outcome is not known,
            // while the other row was still waiting.
            QVERIFY(queue.execute("INSERT INTO MESSAGES (PHONE, SENTED, WishDay, Occasions, HandedOver, InFlight) "
                                  "VALUES (?, FALSE, ?, 'Birthday', FALSE, ?)",
                                  {wish.phone, wish.day, wish.name == "Άννα"}));
        }
    }
    // An empty result means the recovery met no problem.
    QVERIFY(!recoverInterruptedWishes());
    const QList<record::Entry> entries = record::entries(log, QDate(2026, 12, 21), QDate(2026, 12, 21));
    // The claim that was never posted has been given up, which leaves Άννα's entry alone.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().state, record::State::Unknown); // may have gone: never posted again
    QCOMPARE(entries.first().phone, QStringLiteral("+306971111111"));

    // Vasilis' wish, never posted, goes at the next look; Anna's does not go twice.
    QSignalSpy finished(&scheduler, &GreetingScheduler::finished);
    QVERIFY(scheduler.check());
    QVERIFY(finished.wait(20000));
    // Άννα's message is absent because this sandbox never received it: the test only wrote the
    // traces of a posting, and an unknown outcome is not tried again.
    QCOMPARE(gatewayRecords(*m_sandbox), QStringList{"306972222222|Fournos|Χρόνια πολλά Βασίλης!|at once"});
}

QTEST_MAIN(TestWishSending)
#include "tst_wish_sending.moc"
