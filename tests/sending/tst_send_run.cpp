/*
 * Runs a SendRun from start to finish against local HTTP servers or a sandboxed gateway, then
 * checks three things: what was posted, which dialogs were shown and what the queue database
 * holds. A typical test fills the queue, takes form values from inputs(), calls runToEnd() and
 * compares the results. Dialogs are scripted and the clock is fixed, so texts, times and costs can
 * be compared exactly. Account values live in the state globals and in saved settings, which
 * init() sets before each test. Request handlers run on server threads and often open their own
 * database connection to see what the run has committed by then.
 */
#include "app/shell/startup.h"
#include "app/gateway/gateway_outage.h"
#include "app/gateway/programstate.h"
#include "app/sending/message_text.h"
#include "app/sending/notification.h"
#include "app/sending/opt_out_queue.h"
#include "app/sending/send_queue.h"
#include "app/sending/send_run.h"
#include "app/storage/in_flight_column.h"
#include "app/storage/schema.h"
#include "app/storage/settings.h"
#include "common/clock.h"
#include "common/component/component.h"
#include "common/folders.h"
#include "common/net/codepage.h"
#include "common/net/http.h"
#include "common/ui/scripteddialogs.h"
#include "gateway/sandbox.h"
#include "net/testserver.h"
#include "number_forms.h"
#include "queue_fixture.h"
#include "send_run_fixture.h"
#include "smscontrol/recording_server.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <chrono>
#include <mutex>
#include <thread>

using namespace orv;
using namespace orv::testing;

namespace {
// These texts are compared whole with what the scripted dialogs recorded. Finished ends a run that
// came to its normal end; RowsLeft follows it when rows are still queued, as after a balance stop
// or a reply without an ID.
const QString Finished = QStringLiteral("Η αποστολή τελείωσε");
const QString RowsLeft = QStringLiteral("Υπάρχουν μηνύματα που δεν στάλθηκαν");
const QString Scheduled =
    QStringLiteral("Κατά την αποστολή μεταχρονολογημένων SMS υπάρχουν επιπλέον χρεώσεις. Θέλετε να συνεχίσετε;");
const QString TestOffer = QStringLiteral("Προτείνεται όταν κάνετε μια μεγάλη αποστολή να στέλνετε ένα δοκιμαστικό "
                                         "μήνυμα στον εαυτό σας για να ελέγξετε την εγκυρότητα του μηνύματος. Θέλετε "
                                         "να γίνει τώρα αυτό;");
const QString NoCredits = QStringLiteral("Δεν εχετε τόσα διαθέσιμα Credits για να πραγματοποιήσετε την αποστολή");

// The pairs of a posted body, by name.
QMap<QString, QString> pairsOf(const QByteArray &body)
{
    QMap<QString, QString> pairs;
    // The body is decoded from Windows-1253 but the values keep their percent escapes, so expected
    // values are written with %20 and the like. A name that occurs twice keeps its last value. A
    // piece without an equals sign gives indexOf() -1, so the whole piece becomes both name and
    // value.
    for (const QString &pair : codepage::fromWindows1253(body).split(u'&')) {
        const qsizetype eq = pair.indexOf(u'=');
        pairs.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return pairs;
}

// Keeps the order and the repeats that the map of pairsOf() loses, so a test can pin the exact
// sequence of fields or show that one is absent.
QStringList namesOf(const QByteArray &body)
{
    QStringList names;
    for (const QString &pair : codepage::fromWindows1253(body).split(u'&'))
        names.append(pair.section(u'=', 0, 0));
    return names;
}
// Declared after a recording server: lets go of the program's kept-alive connections before the
// server stops, which would otherwise hold its workers until they time out.
struct ReleaseConnections
{
    ~ReleaseConnections() { net::closeIdleConnections(); }
};
} // namespace

// QtTest calls init() and cleanup() around each test and around each row of its _data table, so
// each data row starts with a new queue file and a new SendRun. A column added in a _data function
// must match by name and type the QFETCH or QTEST that reads it.
class TestSendRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void checksEndTheRunBeforeAnythingIsSent_data();
    void checksEndTheRunBeforeAnythingIsSent();
    void requestCarriesPersonalisedTextRouteAndSchedule();
    void pastOrInvalidScheduleGoesOutAtOnce_data();
    void pastOrInvalidScheduleGoesOutAtOnce();
    void runMarksEveryRowAsItGoes();
    void optedOutNumbersAreLeftOutAndCounted();
    void everyWrittenFormIsPostedAsItsNormalForm_data();
    void everyWrittenFormIsPostedAsItsNormalForm();
    void unreadableNumbersAreNeverPostedAndCounted();
    void messageWithFooterMustFitTheLimit();
    void replyWithoutTokenLeavesRowQueued();
    void unreachableGatewayLeavesRowsQueued();
    void balanceStopLeavesTheRestQueued_data();
    void balanceStopLeavesTheRestQueued();
    void parallelPostsAreEachMarkedAndCommitted();
    void rowsLeftInFlightAreAskedAboutOnce_data();
    void rowsLeftInFlightAreAskedAboutOnce();
    void stopCancelsTheRequestInFlight();
    void timeOutWithRequestsInFlightPostsNoNewRow_data();
    void timeOutWithRequestsInFlightPostsNoNewRow();
    void rowGoneBeforeItsReplyStopsTheRun();
    void rowRewrittenWhileThePostBeforeItWaitsGoesOutRewritten();
    void accountChangedDuringTheRunDoesNotReachIt();
    void testMessageOfferedForTwentyRowsSentNow_data();
    void testMessageOfferedForTwentyRowsSentNow();
    void declinedTestMessageEndsTheRun();
    void notificationOfferedOnceAboveFiveHundredRows();
    void chosenNotificationGoesThroughTheControl();
    void notificationPostsTheOwnPhoneInItsNormalForm_data();
    void notificationPostsTheOwnPhoneInItsNormalForm();
    void rateCaptionGivesRateAndMinutesLeft();

private:
    SendRun::Inputs inputs(const QString &message = QStringLiteral("Γεια σου |ΟΝΟΜΑ|")) const;
    void queueNumbers(int count, const QString &prefix = QStringLiteral("+30697"));

    ScriptedDialogs *m_dialogs = nullptr;
    QString m_path;
    std::unique_ptr<Database> m_db;
    // SendRun is built on a reference to *m_db and so must go first. Members are destroyed in
    // reverse order of declaration, which keeps that order even when cleanup() has not reset them.
    std::unique_ptr<SendRun> m_run;
};

void TestSendRun::init()
{
    m_dialogs = ScriptedDialogs::install();
    // Thursday 5 March 2026, 09:00 is "now" in all the tests. The schedule cases are chosen around
    // it, and the delivery stamp 20260305090000demo is made from it.
    Clock::install(new FixedClock(QDateTime(QDate(2026, 3, 5), QTime(9, 0))));
    // The queue lives in a file of its own; the opt-out list is in the default database.
    QCOMPARE(startup::prepareDefaultDatabase(), 0);
    m_path = folders::dataDir() + QStringLiteral("/run.mdb");
    createQueueDatabase(m_path);
    m_db = std::make_unique<Database>(m_path);
    m_run = std::make_unique<SendRun>(*m_db);
    // Stands in for the window that would ask about a notification, which would otherwise wait for
    // a user. It marks the question as asked, and tests that count the offers install their own.
    m_run->setNotificationChooser([] { state::NotifyAsked = true; });
    // Replaces the callable an earlier test may have installed. The one in
    // declinedTestMessageEndsTheRun() captures a local by reference and must not be called after
    // that test has returned.
    installTestMessageWindow({});
    SaveSetting(keys::StartUp, keys::Username, "demo");
    SaveSetting(keys::StartUp, keys::Password, "demo");
    // Settings outlive a single test, so the number of parallel requests that some tests save is
    // cleared here. Several handlers append to plain lists without a lock and depend on one post
    // at a time.
    SaveSetting(keys::StartUp, keys::ParallelRequests, QString());
    // Later sums rest on these figures: a 697 number costs 0.03 and a 694 number 0.05. Runs change
    // the balance, so it has to be set again for each test.
    state::Balance = 50;
    state::PriceCosmote = 0.03f;
    state::PriceWind = 0.04f;
    state::PriceVodafone = 0.05f;
    state::PriceQ = 0.06f;
    state::TimGr = "NAI";
    state::CosmoteGr = "NAI";
    state::VodafoneGr = "OXI";
    state::QGr = "OXI";
    state::AccountProvider = "REZ ADE";
    // Cleared because the globals keep their values between tests, and a sender chosen in one test
    // would otherwise still be there for the next.
    state::NotifyAsked = false;
    state::NotifySender.clear();
}

void TestSendRun::cleanup()
{
    // The run goes before the database it refers to, and the connection closes before its file is
    // removed.
    m_run.reset();
    m_db.reset();
    QFile::remove(m_path);
    // The default database goes together with its write-ahead log and shared-memory files, since a
    // log left behind would belong to the old file and not to the one the next init() creates.
    for (const QString &suffix : {"", "-wal", "-shm"})
        QFile::remove(folders::defaultDatabase() + suffix); // the opt-out list of a test
    Clock::install(nullptr);
}

// The date and time equal the fixed clock, so a test that wants a real schedule must move them
// forward. sendNow keeps its default, which is to send at once: runs that leave it alone show no
// question about scheduling.
SendRun::Inputs TestSendRun::inputs(const QString &message) const
{
    SendRun::Inputs in;
    in.sender = QStringLiteral("My Shop");
    in.message = message;
    in.date = QDate(2026, 3, 5);
    in.hour = QStringLiteral("09");
    in.minute = QStringLiteral("00");
    return in;
}

// Builds each phone from the prefix and the index padded to seven digits: index 1 with the default
// prefix gives +306970000001, for the customer "Πελάτης 1". Numbers differ within one call, but a
// second call with the same prefix repeats them. The prefix also decides the operator, and with it
// the price and the route.
void TestSendRun::queueNumbers(int count, const QString &prefix)
{
    QList<QueuedRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append({QDate(2026, 3, 1), 0, QStringLiteral("Πελάτης %1").arg(i), prefix + QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0'))});
    queue(*m_db, rows);
}

// Each row breaks one condition and leaves the others in order, so the single text shown tells
// which check ended the run. The first three are plain refusals; the last two are questions that
// are answered with No. The long text has 161 characters, one more than a single SMS holds.
void TestSendRun::checksEndTheRunBeforeAnythingIsSent_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("sendNow");
    QTest::addColumn<QString>("shown");

    QTest::newRow("no recipients") << 0 << "Shop" << "x" << true
                                   << "Δεν έχετε επιλέξει παραλήπτες. Μεταφερθείτε στην καρτέλα Επιλογή παραληπτών και "
                                      "συνεχίστε";
    QTest::newRow("no sender") << 1 << "" << "x" << true << "Συμπληρώστε τον αποστολέα";
    QTest::newRow("no text") << 1 << "Shop" << "" << true << "Συμπληρώστε το κείμενο μηνύματος";
    QTest::newRow("scheduled declined") << 1 << "Shop" << "x" << false << Scheduled;
    QTest::newRow("161 characters declined")
        << 1 << "Shop" << QString(161, u'a') << true
        << "Το μήνυμα ξεπερνά τους 160 χαρακτήρες και θα σταλεί με περισσότερα του ενός SMS. Θέλετε να συνεχίσετε;";
}

void TestSendRun::checksEndTheRunBeforeAnythingIsSent()
{
    QFETCH(int, rows);
    QFETCH(QString, shown);
    Sandbox sandbox;
    queueNumbers(rows);
    SendRun::Inputs in = inputs();
    QFETCH(QString, sender);
    QFETCH(QString, message);
    QFETCH(bool, sendNow);
    in.sender = sender;
    in.message = message;
    in.sendNow = sendNow;
    // Needed by the two rows that ask a question. Without it the run would go on, as the schedule
    // tests show, where no answer is scripted and the rows are still sent.
    m_dialogs->answer(Dialogs::Answer::No);
    QSignalSpy started(m_run.get(), &SendRun::progressStarted);

    runToEnd(*m_run, in);

    QCOMPARE(m_dialogs->messageTexts(), QStringList({shown}));
    // The checks come before any visible or lasting effect: no progress is announced, the rate
    // timer does not run, the rows stay queued and the sender is not saved as the last originator.
    QCOMPARE(started.count(), 0);
    QCOMPARE(sandbox.gateway->messageCount(), 0);
    QCOMPARE(sendqueue::count(*m_db), rows);
    QVERIFY(!m_run->rateTimer()->isActive());
    QCOMPARE(GetSetting(keys::StartUp, keys::Originator), QString());
}

void TestSendRun::requestCarriesPersonalisedTextRouteAndSchedule()
{
    RecordingServer server;
    const ReleaseConnections release;
    server.setReply("ID=abc123");
    state::GatewayHost = server.address();
    // The first row has its own variable with blanks around it, the second has none. The blanks
    // are trimmed, so |ΜΕΤΑΒΛΗΤΗ1| becomes 50% in the first message and nothing in the second.
    queue(*m_db, {{QDate(2026, 3, 1), 0, "Μαρία", "+30 697 1234567", false, "  50%  "},
                  {QDate(2026, 3, 2), 0, "Γιώργος", "+306931234567"}});
    // Holds the characters with a special form in the body. A blank becomes %20, the percent sign
    // of the variable %25, the ampersand ~ and the plus sign |. Of the line break, the carriage
    // return stays as it is and the line feed becomes %0A.
    SendRun::Inputs in = inputs(QStringLiteral("Γεια |ΟΝΟΜΑ| -|ΜΕΤΑΒΛΗΤΗ1| & +\r\nΤέλος"));
    in.sendNow = false;
    // The blank after 14 is deliberate: the hour must still be read, and the request must carry
    // 14:05.
    in.hour = QStringLiteral("14 ");
    in.minute = QStringLiteral("05");
    in.date = QDate(2026, 3, 6);
    in.validityHours = QStringLiteral("4");

    runToEnd(*m_run, in);

    const QList<RecordingServer::Request> requests = server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).path, QStringLiteral("/sms/halberd.asp"));
    // Compares the order of the fields as well as their names, so adding, dropping or moving a
    // field in the request fails here.
    QCOMPARE(namesOf(requests.at(0).body),
             QStringList({"Userid", "Password", "From", "To", "Message", "route", "rid", "DelayUntil", "cosmote_gr",
                          "vodafone_gr", "q_gr", "validity", "mGUI", "SMSDriverDelivery"}));
    const QMap<QString, QString> first = pairsOf(requests.at(0).body);
    QCOMPARE(first.value("From"), QStringLiteral("My%20Shop"));
    // The number is posted with its country code but without the plus sign or blanks: +30 697
    // 1234567 goes out as 306971234567. Its 697 prefix gives route 7, while the 693 number of the
    // second row gives route 11.
    QCOMPARE(first.value("To"), QStringLiteral("306971234567"));
    QCOMPARE(first.value("Message"), QStringLiteral("Γεια%20Μαρία%20-50%25%20~%20|\r%0AΤέλος"));
    QCOMPARE(first.value("route"), QStringLiteral("7"));
    // Day and month have no leading zero, so 6 March is 6/3/2026, and the seconds are always
    // posted as 00 here. The validity of 4 hours goes out in minutes, 4 times 60 being 240.
    QCOMPARE(first.value("DelayUntil"), QStringLiteral("6/3/2026%2014:05:00"));
    QCOMPARE(first.value("validity"), QStringLiteral("240"));
    // The stamp is the fixed clock written as year, month, day, hour, minute and second,
    // 20260305090000, followed by the user name demo.
    QCOMPARE(first.value("SMSDriverDelivery"), QStringLiteral("20260305090000demo"));
    const QMap<QString, QString> second = pairsOf(requests.at(1).body);
    QCOMPARE(second.value("Message"), QStringLiteral("Γεια%20Γιώργος%20-%20~%20|\r%0AΤέλος"));
    QCOMPARE(second.value("route"), QStringLiteral("11"));
    QVERIFY(m_dialogs->messageTexts().contains(Scheduled));
}

void TestSendRun::pastOrInvalidScheduleGoesOutAtOnce_data()
{
    QTest::addColumn<QString>("hour");
    QTest::addColumn<QString>("minute");
    QTest::addColumn<QStringList>("shown");

    // The date is the clock's own day, so 08:59 is one minute past and 09:00 is exactly now;
    // neither counts as later. Hour 25 and minute xx form no time at all, which shows an error as
    // well. In all four cases the run goes on and sends at once.
    QTest::newRow("past") << "08" << "59" << QStringList({Scheduled, Finished});
    QTest::newRow("now") << "09" << "00" << QStringList({Scheduled, Finished});
    QTest::newRow("hour 25")
        << "25" << "00"
        << QStringList({Scheduled, "13 - Η ώρα και τα λεπτά δεν σχηματίζουν έγκυρη ημερομηνία", Finished});
    QTest::newRow("minute text")
        << "10" << "xx"
        << QStringList({Scheduled, "13 - Η ώρα και τα λεπτά δεν σχηματίζουν έγκυρη ημερομηνία", Finished});
}

void TestSendRun::pastOrInvalidScheduleGoesOutAtOnce()
{
    QFETCH(QString, hour);
    QFETCH(QString, minute);
    RecordingServer server;
    const ReleaseConnections release;
    server.setReply("ID=1");
    state::GatewayHost = server.address();
    queueNumbers(1);
    SendRun::Inputs in = inputs();
    in.sendNow = false;
    in.hour = hour;
    in.minute = minute;

    runToEnd(*m_run, in);

    QTEST(m_dialogs->messageTexts(), "shown");
    QCOMPARE(server.requests().size(), 1);
    // The field is left out altogether, not posted empty or with the rejected time.
    QVERIFY(!namesOf(server.requests().at(0).body).contains("DelayUntil"));
}

void TestSendRun::runMarksEveryRowAsItGoes()
{
    // Before each post every earlier row is committed with its reply, and the row being posted is
    // committed as in flight: a second connection, opened by the gateway, sees both.
    TestServer server;
    QList<int> sentBefore;
    QList<int> inFlightDuring;
    int replies = 0;
    server.server.Post("/sms/halberd.asp", [&](const httplib::Request &, httplib::Response &res) {
        // The handler runs on a server thread, and a Qt SQL connection may be used only in the
        // thread that made it, so it opens its own. A separate connection also sees only what the
        // run has committed, which is the point of the test.
        Database observer(m_path);
        sentBefore.append(observer.scalar("SELECT COUNT(*) FROM MESSAGES WHERE SENTED=TRUE").toInt());
        inFlightDuring.append(observer.scalar("SELECT COUNT(*) FROM MESSAGES WHERE InFlight=TRUE").toInt());
        res.set_content("ID=" + std::to_string(++replies), "text/plain");
    });
    server.start();
    state::GatewayHost = server.host();
    // Four rows in three price groups: two 697 numbers, one 694 number and one landline whose
    // operator has no price of its own. Their order matters for the cost checked below.
    queueNumbers(2, "+30697");
    queueNumbers(1, "+30694");
    queueNumbers(1, "+30210");
    QSignalSpy status(m_run.get(), &SendRun::statusChanged);
    QSignalSpy tips(m_run.get(), &SendRun::trayTipChanged);
    QSignalSpy progress(m_run.get(), &SendRun::progressed);
    QSignalSpy started(m_run.get(), &SendRun::progressStarted);

    runToEnd(*m_run, inputs());
    // Stops the handlers before the lists they fill are read from this thread.
    server.stop();

    QCOMPARE(sentBefore, QList<int>({0, 1, 2, 3}));
    QCOMPARE(inFlightDuring, QList<int>({1, 1, 1, 1}));
    QCOMPARE(m_dialogs->messageTexts(), QStringList({Finished}));
    QCOMPARE(sendqueue::count(*m_db), 0);
    QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM MESSAGES WHERE InFlight=TRUE").toInt(), 0);
    // Each row keeps the text its customer received.
    QSqlQuery rows = m_db->query("SELECT MESSAGE, SMSFrom, Status, Msgid, CUSTOMERNAME FROM MESSAGES");
    // The count keeps the loop honest: with no rows the checks inside would not run and the test
    // would pass without having looked at anything.
    int count = 0;
    while (rows.next()) {
        ++count;
        QCOMPARE(rows.value(0).toString(), QStringLiteral("Γεια σου ") + rows.value(4).toString());
        QCOMPARE(rows.value(1).toString(), QStringLiteral("My Shop"));
        QCOMPARE(rows.value(2).toString(), QStringLiteral("Sent"));
        QVERIFY(!rows.value(3).toString().isEmpty());
    }
    QCOMPARE(count, 4);
    // Progress is throttled, but the first row and the end are always shown.
    QCOMPARE(started.first(), QVariantList({5, 1}));
    QCOMPARE(progress.last().first().toInt(), 5);
    QCOMPARE(status.first().first().toString(),
             QStringLiteral("Στέλνω στο : +306970000000 - 1 από 4, υπολείπονται 3"));
    QCOMPARE(status.last().first().toString(), QString());
    QCOMPARE(tips.last().first().toString(), QStringLiteral("Orvanta - Yπολείπονται 0"));
    // Two Cosmote, one Vodafone; the number without an operator costs the previous price again.
    QCOMPARE(state::Balance, 50 - 0.03f - 0.03f - 0.05f - 0.05f);
    QCOMPARE(m_run->unitPrice(), 0.05f);
    QCOMPARE(GetSetting(keys::StartUp, keys::Originator), QStringLiteral("My Shop"));
    // The saved text is the template with its placeholder, not the text personalised for the last
    // customer.
    QCOMPARE(GetSetting(keys::StartUp, keys::MessageText), QStringLiteral("Γεια σου |ΟΝΟΜΑ|"));
    QVERIFY(!m_run->rateTimer()->isActive());
}

void TestSendRun::optedOutNumbersAreLeftOutAndCounted()
{
    QCOMPARE(startup::prepareDefaultDatabase(), 0);
    {
        Database listDb(folders::defaultDatabase());
        QVERIFY(OptOutList(listDb).add({"6970000001", "+30 694 000 0002"}));
    }
    TestServer server;
    QStringList posted;
    server.server.Post("/sms/halberd.asp", [&](const httplib::Request &req, httplib::Response &res) {
        posted.append(QString::fromStdString(req.get_param_value("To")));
        res.set_content("ID=" + std::to_string(posted.size()), "text/plain");
    });
    server.start();
    state::GatewayHost = server.host();
    const QDate day(2026, 3, 1);
    // The second and third rows are on the list, but each is written differently there:
    // 306970000001 against 6970000001, and 0030 694 0000002 against +30 694 000 0002. They match
    // only if both sides are brought to one form first.
    queue(*m_db, {{day, 0, "Α", "+306970000000"},
                  {day, 0, "Β", "306970000001"},
                  {day, 0, "Γ", "0030 694 0000002"},
                  {day, 0, "Δ", "+306940000003"}});

    runToEnd(*m_run, inputs());
    server.stop();

    QCOMPARE(m_dialogs->messageTexts(),
             QStringList({"2 αριθμοί της λίστας διαγραφής δεν θα λάβουν το μήνυμα", Finished}));
    QCOMPARE(posted.size(), 2);
    QVERIFY(posted.first().endsWith("6970000000") && posted.last().endsWith("6940000003"));
    QCOMPARE(m_run->runRows(), 2);
    // Rows left out stay in the table with their own status and are no longer counted as queued.
    // This is why the second run below ends at the check for recipients instead of asking about
    // them again.
    QCOMPARE(sendqueue::count(*m_db), 0);
    QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM MESSAGES WHERE Status=?", {optoutqueue::LeftOutStatus}).toInt(), 2);

    // A later run finds nothing to send: the listed rows stay out.
    m_dialogs->clear();
    runToEnd(*m_run, inputs());
    QCOMPARE(posted.size(), 2);
    QCOMPARE(m_dialogs->messageTexts().size(), 1);
    QVERIFY(m_dialogs->messageTexts().first().startsWith("Δεν έχετε επιλέξει παραλήπτες"));
}

void TestSendRun::everyWrittenFormIsPostedAsItsNormalForm_data()
{
    // The written forms come from number_forms.h, which has to declare the typed column that the
    // test fetches.
    addNumberForms();
}

// The list holds 6971000018: that row is left out whatever its form; 6971000019 written the same
// way reaches the gateway as exactly its normal form.
void TestSendRun::everyWrittenFormIsPostedAsItsNormalForm()
{
    QFETCH(QString, typed);
    QCOMPARE(startup::prepareDefaultDatabase(), 0);
    {
        Database listDb(folders::defaultDatabase());
        QVERIFY(OptOutList(listDb).add({"+306971000018"}));
    }
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    // Both rows use the same notation, so a form that could not be read would show up twice: the
    // listed number would slip through, or the other one would not reach the gateway.
    queue(*m_db, {{QDate(2026, 3, 1), 0, "Listed", typed}, {QDate(2026, 3, 1), 0, "Other", otherNumberInSameForm(typed)}});

    runToEnd(*m_run, inputs());

    QCOMPARE(m_dialogs->messageTexts(), QStringList({"1 αριθμός της λίστας διαγραφής δεν θα λάβει το μήνυμα", Finished}));
    QCOMPARE(sandbox.gateway->messageRecipients(), QStringList{"306971000019"});
    QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM MESSAGES WHERE Status=?", {optoutqueue::LeftOutStatus}).toInt(), 1);
}

void TestSendRun::unreadableNumbersAreNeverPostedAndCounted()
{
    TestServer server;
    QStringList posted;
    server.server.Post("/sms/halberd.asp", [&](const httplib::Request &req, httplib::Response &res) {
        posted.append(QString::fromStdString(req.get_param_value("To")));
        res.set_content("ID=" + std::to_string(posted.size()), "text/plain");
    });
    server.start();
    state::GatewayHost = server.host();
    const QDate day(2026, 3, 1);
    // The first row holds a complete mobile number after a word and is still refused as a whole,
    // and the third has too few digits. The other two are readable: 2101234567 gets the country
    // code and goes out as 302101234567.
    queue(*m_db, {{day, 0, "Α", QString::fromUtf8("κινητό 6970000001")},
                  {day, 0, "Β", "+306970000002"},
                  {day, 0, "Γ", "69 700"},
                  {day, 0, "Δ", "2101234567"}});

    runToEnd(*m_run, inputs());
    server.stop();

    QCOMPARE(m_dialogs->messageTexts(),
             QStringList({"2 αριθμοί δεν διαβάζονται ως τηλέφωνα και δεν θα σταλούν", Finished}));
    // A landline is a number: the preview offers to leave it out, the run posts it as it is.
    QCOMPARE(posted, QStringList({"306970000002", "302101234567"}));
    // As with opted-out numbers, the refused rows leave the queue count but stay in the table
    // under a status of their own.
    QCOMPARE(sendqueue::count(*m_db), 0);
    QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM MESSAGES WHERE Status=?", {optoutqueue::UnreadableStatus}).toInt(), 2);
}

void TestSendRun::messageWithFooterMustFitTheLimit()
{
    queueNumbers(1);
    SendRun::Inputs in = inputs(QString(300, u'α'));
    in.footer = QStringLiteral("Διαγραφή: 54000");
    runToEnd(*m_run, in);
    // This is a refusal and not a question: the run ends with the one message and the row stays
    // queued.
    QCOMPARE(m_dialogs->messageTexts(), QStringList({SendRun::FooterTooLongText}));
    QCOMPARE(sendqueue::count(*m_db), 1);

    // 150 characters alone are one SMS; with the footer they are two, and the run says so.
    m_dialogs->clear();
    in = inputs(QString(150, u'α'));
    // The footer has 15 characters, so 150 and 15 make at least 165, which is over the 160 of a
    // single SMS. The length check must therefore use the text together with its footer.
    in.footer = QStringLiteral("Διαγραφή: 54000");
    m_dialogs->answer(Dialogs::Answer::No);
    runToEnd(*m_run, in);
    QVERIFY(m_dialogs->messageTexts().first().startsWith("Το μήνυμα ξεπερνά τους 160 χαρακτήρες"));
    QCOMPARE(sendqueue::count(*m_db), 1);
}

void TestSendRun::replyWithoutTokenLeavesRowQueued()
{
    sim::Options options;
    // The gateway answers, but with a page that holds no message ID. The run treats that as a
    // problem of this one row: it marks the row, leaves it unsent and still comes to its normal
    // end.
    options.replyForm = sim::ReplyForm::Html;
    Sandbox sandbox(options);
    queueNumbers(1);
    const std::optional<SendRun::Result> result = runToEnd(*m_run, inputs());

    QVERIFY(result);
    QCOMPARE(m_dialogs->messageTexts(), QStringList({Finished, RowsLeft}));
    QCOMPARE(result->left, 1);
    QCOMPARE(m_db->scalar("SELECT Status FROM MESSAGES WHERE SENTED=FALSE").toString(), QStringLiteral("Πρόβλημα"));
}

void TestSendRun::unreachableGatewayLeavesRowsQueued()
{
    state::GatewayHost = closedAddress();
    queueNumbers(2);
    const std::optional<SendRun::Result> result = runToEnd(*m_run, inputs());

    // One message for the whole run, not one per row; nothing was posted, so nothing is in flight.
    QCOMPARE(m_dialogs->messageTexts(), QStringList({gatewayGoneText(0, 2)}));
    QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM MESSAGES WHERE InFlight=TRUE").toInt(), 0);
    QCOMPARE(sendqueue::count(*m_db), 2);
    QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM MESSAGES WHERE Status IS NOT NULL").toInt(), 0);
    QCOMPARE(result->left, 2);
    QCOMPARE(m_run->state(), SendRun::State::Idle);
}

void TestSendRun::balanceStopLeavesTheRestQueued_data()
{
    QTest::addColumn<QString>("parallel");
    QTest::newRow("one at a time") << "";
    // With requests in flight the stop is as exact: no row goes that one at a time would not send.
    QTest::newRow("four in flight") << "4";
}

void TestSendRun::balanceStopLeavesTheRestQueued()
{
    QFETCH(QString, parallel);
    SaveSetting(keys::StartUp, keys::ParallelRequests, parallel);
    Sandbox sandbox;
    // At 0.03 a row the balance goes from 0.05 to 0.02 and then to -0.01. The second row is sent
    // although 0.02 does not cover it, and the third is stopped, so two of the four rows go out.
    state::Balance = 0.05f;
    queueNumbers(4);

    runToEnd(*m_run, inputs());

    QCOMPARE(sandbox.gateway->messageCount(), 2);
    QCOMPARE(m_dialogs->messageTexts(), QStringList({NoCredits, Finished, RowsLeft}));
    QCOMPARE(sendqueue::count(*m_db), 2);
}

void TestSendRun::parallelPostsAreEachMarkedAndCommitted()
{
    SaveSetting(keys::StartUp, keys::ParallelRequests, "4");
    TestServer server;
    std::mutex mutex;
    int inServer = 0;
    int mostInServer = 0;
    bool unmarked = false;
    int replies = 0;
    server.server.Post("/sms/halberd.asp", [&](const httplib::Request &, httplib::Response &res) {
        {
            std::lock_guard lock(mutex);
            mostInServer = std::max(mostInServer, ++inServer);
        }
        // Holds each request long enough for the others to arrive. With immediate replies the
        // requests might not overlap, and the maximum of 4 would not be reached.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Database observer(m_path);
        const int marked = observer.scalar("SELECT COUNT(*) FROM MESSAGES WHERE InFlight=TRUE").toInt();
        std::lock_guard lock(mutex);
        // Every request the gateway holds belongs to a row marked in flight.
        unmarked = unmarked || marked < inServer;
        --inServer;
        res.set_content("ID=" + std::to_string(++replies), "text/plain");
    });
    server.start();
    state::GatewayHost = server.host();
    queueNumbers(12);

    runToEnd(*m_run, inputs());
    server.stop();

    QCOMPARE(mostInServer, 4);
    QVERIFY(!unmarked);
    QCOMPARE(replies, 12);
    QCOMPARE(sendqueue::count(*m_db), 0);
    // Each reply has its own ID, so 12 distinct values in 12 rows show that no reply was stored on
    // the wrong row or on two rows, even when replies overlap.
    QCOMPARE(m_db->scalar("SELECT COUNT(DISTINCT Msgid) FROM MESSAGES WHERE SENTED=TRUE").toInt(), 12);
    QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM MESSAGES WHERE InFlight=TRUE").toInt(), 0);
    QCOMPARE(state::Balance, 50 - 12 * 0.03f);
}

void TestSendRun::rowsLeftInFlightAreAskedAboutOnce_data()
{
    QTest::addColumn<bool>("again");
    QTest::addColumn<int>("posted");
    QTest::addColumn<int>("queued");

    QTest::newRow("sent again") << true << 3 << 0;
    QTest::newRow("left out") << false << 1 << 2;
}

void TestSendRun::rowsLeftInFlightAreAskedAboutOnce()
{
    QFETCH(bool, again);
    Sandbox sandbox;
    queueNumbers(3);
    // An earlier run was killed while these two rows waited for their replies.
    QVERIFY(inflight::ensureColumn(*m_db));
    // Marks the first and the third row and leaves the middle one clean. That one is sent in
    // either case, which is why a No still gives one post. The UPDATE needs the InFlight column,
    // so ensureColumn() comes first.
    QVERIFY(m_db->execute("UPDATE MESSAGES SET InFlight=TRUE WHERE PHONE<>'+306970000001'"));
    m_dialogs->answer(again ? Dialogs::Answer::Yes : Dialogs::Answer::No);

    runToEnd(*m_run, inputs());

    const QString question = QStringLiteral("2 μηνύματα της λίστας αποστολής μπορεί να έχουν ήδη σταλεί: η "
                                            "προηγούμενη αποστολή τους διακόπηκε πριν απαντήσει ο server. Θέλετε να "
                                            "σταλούν ξανά; (Όχι: παραλείπονται και μένουν στη λίστα αποστολής.)");
    QCOMPARE(m_dialogs->shown().first().message.text, question);
    QCOMPARE(m_dialogs->shown().first().message.buttons, Dialogs::Buttons::YesNo);
    QCOMPARE(m_dialogs->messageTexts().count(question), 1);
    QTEST(sandbox.gateway->messageCount(), "posted");
    QTEST(sendqueue::count(*m_db), "queued");
    // Rows left out keep their mark, so the next run asks again.
    QTEST(m_db->scalar("SELECT COUNT(*) FROM MESSAGES WHERE InFlight=TRUE").toInt(), "queued");
}

void TestSendRun::stopCancelsTheRequestInFlight()
{
    Sandbox sandbox;
    queueNumbers(3);
    sandbox.gateway->setHang(true);
    // The stop comes while the first post waits for a reply that never comes.
    QTimer::singleShot(300, m_run.get(), &SendRun::stop);
    QElapsedTimer clock;
    clock.start();

    const std::optional<SendRun::Result> result = runToEnd(*m_run, inputs());

    QVERIFY(result);
    QVERIFY2(clock.elapsed() < 10000, "the stop does not wait for the time-out");
    // The cancelled post reached the gateway: it is counted as one that may have gone out.
    QCOMPARE(m_dialogs->messageTexts(), QStringList({QStringLiteral("Η αποστολή διακόπηκε. ") +
                                                     runCountsText(0, 1, 2)}));
    QCOMPARE(result->end, SendRunWorker::End::Stopped);
    QCOMPARE(result->maybeSent, 1);
    // All three rows still count as queued, the marked one included, although the message reports
    // them as one that may have gone out and two left.
    QCOMPARE(sendqueue::count(*m_db), 3);
    // The cancelled post may have reached the gateway: its row is marked, the others are not.
    QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM MESSAGES WHERE InFlight=TRUE").toInt(), 1);
}

void TestSendRun::timeOutWithRequestsInFlightPostsNoNewRow_data()
{
    QTest::addColumn<int>("parallel");
    QTest::newRow("4 in flight") << 4;
    QTest::newRow("8 in flight") << 8;
}

void TestSendRun::timeOutWithRequestsInFlightPostsNoNewRow()
{
    QFETCH(int, parallel);
    SaveSetting(keys::StartUp, keys::ParallelRequests, QString::number(parallel));
    SaveSetting(keys::StartUp, keys::HttpTimeout, "1");
    Sandbox sandbox;
    sandbox.gateway->setHang(true);
    // One row fewer than the 20 at which a test message is offered, so the only dialog expected is
    // the one about the gateway.
    queueNumbers(19);

    const std::optional<SendRun::Result> result = runToEnd(*m_run, inputs());
    // Put back before the first check, because a failed check leaves the function at once and
    // init() does not reset the time-out.
    SaveSetting(keys::StartUp, keys::HttpTimeout, QString());

    QVERIFY(result);
    QCOMPARE(result->end, SendRunWorker::End::GatewayGone);
    // Only the rows already in flight when the first one timed out were posted; each may have gone.
    QCOMPARE(result->maybeSent, parallel);
    QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM MESSAGES WHERE InFlight=TRUE").toInt(), parallel);
    // With 4 in flight, 15 of the 19 rows are left; with 8 in flight, 11 are.
    QCOMPARE(m_dialogs->messageTexts(), QStringList({gatewayGoneText(0, 19 - parallel, parallel)}));
}

void TestSendRun::rowGoneBeforeItsReplyStopsTheRun()
{
    // The row being posted leaves the queue before its reply is stored: the store changes nothing.
    TestServer server;
    int posts = 0;
    server.server.Post("/sms/halberd.asp", [&](const httplib::Request &, httplib::Response &res) {
        ++posts;
        Database other(m_path);
        // The lowest ID belongs to the row now on the line, since rows are posted in order and
        // each post deletes its own. The run's update then matches no row, which raises no
        // database error by itself, so the run has to notice that nothing was changed.
        other.execute("DELETE FROM MESSAGES WHERE MESSAGEID=(SELECT MIN(MESSAGEID) FROM MESSAGES)");
        res.set_content("ID=1", "text/plain");
    });
    server.start();
    state::GatewayHost = server.host();
    queueNumbers(3);

    const std::optional<SendRun::Result> result = runToEnd(*m_run, inputs());
    server.stop();

    QVERIFY(result);
    QCOMPARE(result->end, SendRunWorker::End::StoreFailed);
    QCOMPARE(posts, 1);
    const QStringList texts = m_dialogs->messageTexts();
    QCOMPARE(texts.size(), 2);
    QVERIFY(texts.at(0).startsWith(QStringLiteral("3265 - Η απάντηση για το +306970000000 δεν καταχωρήθηκε")));
    // The lost row counts as sent, because the gateway did accept it; only its reply could not be
    // stored. The other two are not posted, since replies to them might be lost as well.
    QCOMPARE(texts.at(1), QStringLiteral("Η αποστολή σταμάτησε. ") + runCountsText(1, 0, 2));
    QCOMPARE(sendqueue::count(*m_db), 2);
}

void TestSendRun::rowRewrittenWhileThePostBeforeItWaitsGoesOutRewritten()
{
    // The run reads the next row while a post is on the line; another connection rewrites that
    // row meanwhile, and the row goes out as it stands when its turn comes.
    TestServer server;
    QList<QByteArray> bodies;
    server.server.Post("/sms/halberd.asp", [&](const httplib::Request &req, httplib::Response &res) {
        bodies.append(QByteArray::fromStdString(req.body));
        if (bodies.size() == 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the next row has been read by now
            Database other(m_path);
            // Minimum plus one is the second row: the IDs follow each other as queued, and the
            // first row is still in the table while its reply is pending.
            other.execute("UPDATE MESSAGES SET CUSTOMERNAME='Νίκος', PHONE='+306941111111' "
                          "WHERE MESSAGEID=(SELECT MIN(MESSAGEID) + 1 FROM MESSAGES)");
        }
        res.set_content("ID=" + std::to_string(bodies.size()), "text/plain");
    });
    server.start();
    state::GatewayHost = server.host();
    queueNumbers(3);

    const std::optional<SendRun::Result> result = runToEnd(*m_run, inputs());
    server.stop();

    QVERIFY(result);
    QCOMPARE(bodies.size(), 3);
    const QByteArray rewritten =
        "To=306941111111&Message=" + codepage::toWindows1253(messagetext::escapeMessage(QStringLiteral("Γεια σου Νίκος"))) + "&route=11";
    QVERIFY2(bodies.at(1).contains(rewritten), bodies.at(1).constData());
    QCOMPARE(m_db->scalar("SELECT MESSAGE FROM MESSAGES WHERE PHONE='+306941111111'").toString(),
             QStringLiteral("Γεια σου Νίκος"));
}

void TestSendRun::accountChangedDuringTheRunDoesNotReachIt()
{
    // The main window's balance timer rewrites the account values while the rows go out.
    TestServer server;
    QStringList flags;
    server.server.Post("/sms/halberd.asp", [&](const httplib::Request &req, httplib::Response &res) {
        flags.append(QString::fromStdString(req.get_param_value("cosmote_gr")));
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the window's thread changes them meanwhile
        res.set_content("ID=" + std::to_string(flags.size()), "text/plain");
    });
    server.start();
    state::GatewayHost = server.host();
    queueNumbers(5);
    // Changes the flag and empties the host after the run has begun. Five posts that all carry
    // NAI, and an empty queue at the end, show that the run keeps the account values it started
    // with.
    connect(m_run.get(), &SendRun::progressed, this, [] {
        state::CosmoteGr = "OXI";
        state::GatewayHost.clear();
    });

    runToEnd(*m_run, inputs());
    server.stop();

    QCOMPARE(flags, QStringList(5, "NAI"));
    QCOMPARE(sendqueue::count(*m_db), 0);
}

void TestSendRun::testMessageOfferedForTwentyRowsSentNow_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("sendNow");
    QTest::addColumn<bool>("offered");

    // The offer needs both 20 rows or more and immediate sending. Each of the other two rows of
    // the table misses one of these conditions.
    QTest::newRow("20 now") << 20 << true << true;
    QTest::newRow("19 now") << 19 << true << false;
    QTest::newRow("20 scheduled") << 20 << false << false;
}

void TestSendRun::testMessageOfferedForTwentyRowsSentNow()
{
    QFETCH(int, rows);
    QFETCH(bool, sendNow);
    Sandbox sandbox;
    queueNumbers(rows);
    SendRun::Inputs in = inputs();
    in.sendNow = sendNow;
    // An hour after the fixed clock, so the scheduled case has a valid later time and does not
    // fall back to sending at once.
    in.hour = "10";

    runToEnd(*m_run, in);

    QTEST(m_dialogs->messageTexts().contains(TestOffer), "offered");
    QCOMPARE(sendqueue::count(*m_db), 0);
}

void TestSendRun::declinedTestMessageEndsTheRun()
{
    Sandbox sandbox;
    queueNumbers(20);
    QStringList testTexts;
    installTestMessageWindow([&](QWidget *, const QString &text) {
        // Reads the setting at the moment the window opens. The sender must already be saved by
        // then, although this run will end without posting a row.
        testTexts << GetSetting(keys::StartUp, keys::Originator) << text;
    });
    // The answers are used in order: Yes accepts the offer of a test message, No says that it did
    // not arrive as expected.
    m_dialogs->answer(Dialogs::Answer::Yes);
    m_dialogs->answer(Dialogs::Answer::No);

    runToEnd(*m_run, inputs());

    // The test message reads as the first customer's will.
    QCOMPARE(testTexts, QStringList({"My Shop", "Γεια σου Πελάτης 0"}));
    QCOMPARE(m_dialogs->messageTexts().last(),
             QStringLiteral("Το μήνυμά σας ήρθε σωστά και έτσι όπως το περιμένατε; Να συνεχιστεί η αποστολή;"));
    QCOMPARE(sandbox.gateway->messageCount(), 0);
    QCOMPARE(sendqueue::count(*m_db), 20);
    QVERIFY(!m_run->rateTimer()->isActive());
}

void TestSendRun::notificationOfferedOnceAboveFiveHundredRows()
{
    Sandbox sandbox;
    int offered = 0;
    m_run->setNotificationChooser([&] {
        ++offered;
        state::NotifyAsked = true;
    });
    // The smallest number above five hundred. Two such runs cost 30.06 at 0.03 a row, which the
    // balance of 50 covers, so neither is cut short.
    queueNumbers(501);
    runToEnd(*m_run, inputs());
    QCOMPARE(offered, 1);
    QCOMPARE(sandbox.gateway->messageCount(), 501);

    queueNumbers(501);
    runToEnd(*m_run, inputs());
    // The second run is just as large, but NotifyAsked is still set from the first, so the
    // question is not repeated.
    QCOMPARE(offered, 1);
}

void TestSendRun::chosenNotificationGoesThroughTheControl()
{
    Sandbox sandbox;
    RecordingServer control;
    const ReleaseConnections release;
    control.setReply("OK");
    // Points the control at a server of its own. The notification is thereby counted apart from
    // the queued row, which goes to the sandbox gateway.
    qputenv("VELLAMO_SMS_HOST", control.address().toLatin1());
    QVERIFY(components::registerClass({"Vellamo_SMS_Halberd.SMSPost", VELLAMOSMS_LIBRARY, "Vellamo_SMS_Halberd",
                                       {"_SMSPost"}}));
    QWidget host;
    AppError error;
    // The control is a child of host and is deleted with it, so host has to live until the run is
    // over.
    QWidget *smsPost = createComponent("Vellamo_SMS_Halberd.SMSPost", &host, &error);
    QVERIFY2(smsPost, qPrintable(error.text()));
    m_run->setNotifier(smsPost);
    state::NotifyAsked = true;
    state::NotifySender = "ORVANTA";
    state::NotifyText = "Η ΑΠΟΣΤΟΛΗ ΤΕΛΕΙΩΣΕ\r\n";
    state::NotifyPhone = "+306971234567";
    queueNumbers(1);

    runToEnd(*m_run, inputs());

    QCOMPARE(control.requests().size(), 1);
    const QMap<QString, QString> pairs = pairsOf(control.requests().at(0).body);
    QCOMPARE(pairs.value("from"), QStringLiteral("ORVANTA"));
    QCOMPARE(pairs.value("to"), QStringLiteral("+306971234567"));
    QCOMPARE(pairs.value("userid"), QStringLiteral("demo"));
    // The control's form differs from the run's own posts: blanks are escaped, but the line feed
    // stays as it is instead of becoming %0A, the number keeps its plus sign and the field names
    // are in small letters.
    QCOMPARE(pairs.value("message"), QStringLiteral("Η%20ΑΠΟΣΤΟΛΗ%20ΤΕΛΕΙΩΣΕ\r\n"));
    QCOMPARE(m_dialogs->messageTexts(), QStringList({Finished}));
}

void TestSendRun::notificationPostsTheOwnPhoneInItsNormalForm_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("posted"); // empty: no notification goes out
    QTest::newRow("ten digits") << "6971234567" << "+306971234567";
    QTest::newRow("0030 and blanks") << "0030 697 123 4567" << "+306971234567";
    QTest::newRow("+30 (0)") << "+30 (0) 6971234567" << "+306971234567";
    QTest::newRow("en dashes") << QString::fromUtf8("697\u2013123\u20134567") << "+306971234567";
    QTest::newRow("zero-width space and tel:") << QString::fromUtf8("tel:697\u200B1234567") << "+306971234567";
    QTest::newRow("fullwidth digits")
        << QString::fromUtf8("\uFF16\uFF19\uFF17\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17") << "+306971234567";
    // A landline is refused here, although a queued row with the same number is posted as
    // 302101234567.
    QTest::newRow("landline") << "2101234567" << "";
    QTest::newRow("garbage") << "abc" << "";
}

void TestSendRun::notificationPostsTheOwnPhoneInItsNormalForm()
{
    QFETCH(QString, typed);
    QFETCH(QString, posted);
    Sandbox sandbox;
    RecordingServer control;
    const ReleaseConnections release;
    control.setReply("OK");
    qputenv("VELLAMO_SMS_HOST", control.address().toLatin1());
    QVERIFY(components::registerClass({"Vellamo_SMS_Halberd.SMSPost", VELLAMOSMS_LIBRARY, "Vellamo_SMS_Halberd",
                                       {"_SMSPost"}}));
    QWidget host;
    AppError error;
    QWidget *smsPost = createComponent("Vellamo_SMS_Halberd.SMSPost", &host, &error);
    QVERIFY2(smsPost, qPrintable(error.text()));
    m_run->setNotifier(smsPost);
    state::NotifyAsked = true;
    state::NotifySender = "ORVANTA";
    state::NotifyText = "END";
    state::NotifyPhone = typed;
    queueNumbers(1);

    runToEnd(*m_run, inputs());

    // Holds for each form of the phone: an own number that cannot be used costs the notification,
    // not the run.
    QCOMPARE(sandbox.gateway->messageCount(), 1); // the run's own row
    if (posted.isEmpty()) {
        QCOMPARE(control.requests().size(), 0);
        // Leaves before the first request is read, since the list is empty when no notification
        // was sent.
        return;
    }
    QCOMPARE(control.requests().size(), 1);
    QCOMPARE(pairsOf(control.requests().at(0).body).value("to"), posted);
}

void TestSendRun::rateCaptionGivesRateAndMinutesLeft()
{
    QCOMPARE(SendRun::rateCaption(40, 2), QStringLiteral("Αποστολή 40 SMS το λεπτό, απομένουν 2 λεπτά περίπου"));

    Sandbox sandbox;
    queueNumbers(3);
    QSignalSpy captions(m_run.get(), &SendRun::captionChanged);
    runToEnd(*m_run, inputs());
    // Each call reports the rows sent since the call before it. The first finds 3 and nothing
    // left, hence less than a minute. The second finds 0, and with that rate no time can be worked
    // out, so the place of the minutes stays empty and two blanks meet.
    m_run->updateRate();
    m_run->updateRate();
    QCOMPARE(captions.at(0).first().toString(), QStringLiteral("Αποστολή 3 SMS το λεπτό, απομένει λιγότερο από 1 λεπτό"));
    QCOMPARE(captions.at(1).first().toString(), QStringLiteral("Αποστολή 0 SMS το λεπτό, απομένουν  λεπτά περίπου"));
    // The total for the run is kept apart from the count behind the rate, which the calls above
    // have already used up.
    QCOMPARE(m_run->sentInRun(), 3);
}

// Creates the application object that the widgets in these tests need. The moc output is included
// after it because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestSendRun)
#include "tst_send_run.moc"
