/*
 * Runs the check that looks up queued phone numbers at a web service and takes those without a
 * subscriber off the queue. A test fills the queue, scripts the answers to the dialogs and starts
 * the check, which asks for consent, sends its lookups to a local server and writes the replies to
 * the HLR table and the finds to a result file. The tests then read back the tables, the file, the
 * messages shown and the result. Answers must be scripted in the order of the dialogs and before
 * the check starts, because nobody is there to press a button.
 */
#include "app/gateway/web_fetch.h"
#include "app/sending/number_check.h"
#include "app/sending/send_queue.h"
#include "app/sending/message_text_edit.h"
#include "app/sending/send_window.h"
#include "common/ui/desktop.h"
#include "common/ui/scripteddialogs.h"
#include "net/testserver.h"
#include "quicksend_fixture.h"

#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace orv;
using namespace orv::testing;

class TestNumberCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void replyFieldsAreTakenByPosition_data();
    void replyFieldsAreTakenByPosition();
    void priceMessageUsesTheUserNumberFormat_data();
    void priceMessageUsesTheUserNumberFormat();
    void lookupUrlDropsThePlusAndKeepsTypedValuesInTheirKeys();
    void countPhrasesAgreeWithTheCount();
    void checkTakesUnknownSubscribersOffTheQueue();
    void secondCheckDeletesFindsOfBothChecksFromPhoneBook();
    void damagedRepliesAreStoredAndFailedLookupsReportedOnce();
    void unreachableLookupStopsTheCheckOnce();
    void failedLookupsAreNotReportedAsNoFinds();
    void declinedCheckLooksNothingUp();
    void escapeDuringTheCheckStopsItAndClosesTheWindow();

private:
    void queuePhones(const QStringList &phones);
    QStringList queuedPhones() const;
    numbercheck::Hooks hooks();

    // Both are installed anew by init() before each test, so neither answers nor opened files
    // carry over from one test to the next.
    ScriptedDialogs *m_dialogs = nullptr;
    RecordingDesktop *m_desktop = nullptr;
    // The progress texts in the order shown, filled by the hook that hooks() builds.
    QStringList m_progress;
};

// Every test starts from a new database and no result file. The file matters because it gathers
// the finds of successive checks, so one left behind would add numbers to a later test.
void TestNumberCheck::init()
{
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    m_dialogs = ScriptedDialogs::install();
    m_desktop = RecordingDesktop::install();
    freshDefaultDatabase();
    QFile::remove(numbercheck::resultFile());
    // The timeout is in seconds and kept short, so that a lookup without an answer does not hold
    // up the tests.
    SaveSetting(keys::StartUp, keys::HttpTimeout, QStringLiteral("2"));
    m_progress.clear();
}

void TestNumberCheck::cleanup()
{
    // Takes the recording desktop out again, so that it does not stay installed after the test.
    Desktop::install(nullptr);
}

// Adds unsent rows, all with the same date, so that they differ only in phone and order. QVERIFY
// returns from this helper alone, so after a failed insert the calling test still runs on.
void TestNumberCheck::queuePhones(const QStringList &phones)
{
    Database db(folders::defaultDatabase());
    for (const QString &phone : phones)
        QVERIFY(db.execute(QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, SENTED) "
                                          "VALUES (?, 0, 'x', ?, FALSE)"),
                           {QDate(2026, 1, 1), phone}));
}

QStringList TestNumberCheck::queuedPhones() const
{
    // Only unsent rows, in the order they were queued, which lets the tests compare the remaining
    // queue as a list.
    return rowsOf(QStringLiteral("SELECT PHONE FROM MESSAGES WHERE SENTED=false ORDER BY MESSAGEID"));
}

// The whole check, started and waited for as the send window does.
static numbercheck::Result runCheck(const numbercheck::Hooks &hooks)
{
    numbercheck::NumberCheck check;
    // The spy has to exist before start(), or an early end of the check would go unrecorded.
    QSignalSpy finished(&check, &numbercheck::NumberCheck::finished);
    if (!check.start(hooks))
        return {};
    // QVERIFY returns without a value, which a function returning a Result cannot do, so it is
    // wrapped in a lambda. After a timeout the spy is empty, and the line below returns an empty
    // Result.
    [&] { QVERIFY(finished.wait(60000)); }();
    return finished.isEmpty() ? numbercheck::Result{} : finished.first().first().value<numbercheck::Result>();
}

numbercheck::Hooks TestNumberCheck::hooks()
{
    numbercheck::Hooks hooks;
    // Opens a connection of its own for the duration of the call, as the test keeps none open
    // during the check.
    hooks.removeDuplicates = [] {
        Database db(folders::defaultDatabase());
        QVERIFY(sendqueue::removeDuplicates(db));
    };
    // Captures the test object, whose list outlives the check, so the hook stays valid until the
    // end.
    hooks.showProgress = [this](const QString &text) { m_progress.append(text); };
    return hooks;
}

// A reply is split at "|". The first field is dropped, the next four are trimmed and taken as
// ported, old network, new network and country, and a missing field is empty.
void TestNumberCheck::replyFieldsAreTakenByPosition_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("fields"); // ported|old|new|country
    QTest::addColumn<bool>("unknown");
    QTest::newRow("known") << QByteArray("OK|NO| Cosmote |Cosmote|Greece\r\n") << "NO|Cosmote|Cosmote|Greece" << false;
    QTest::newRow("unknown") << QByteArray("OK|Unknown Subscriber|Vodafone||Greece")
                             << "Unknown Subscriber|Vodafone||Greece" << true;
    // The phrase must match in exact case; in small letters it is stored like any other value.
    QTest::newRow("other letter case is no find")
        << QByteArray("OK|unknown subscriber") << "unknown subscriber|||" << false;
    QTest::newRow("empty") << QByteArray() << "|||" << false;
    // Without a separator there is no second field, so an error text yields four empty fields
    // instead of landing in one of them.
    QTest::newRow("no separator") << QByteArray("ERR: Invalid username") << "|||" << false;
    QTest::newRow("cut off") << QByteArray("OK|YES|Vod") << "YES|Vod||" << false;
    // The length is given because the literal holds NULs, which would otherwise end it early. The
    // NULs are dropped, byte E1 is read as the Greek "α", and the phrase is recognised although a
    // control character stands before it.
    QTest::newRow("binary with NULs") << QByteArray("\x00\xe2|\x01\x00Unknown Subscriber|\xe1", 25)
                                      << QStringLiteral("\u0001Unknown Subscriber|α||") << true;
}

void TestNumberCheck::replyFieldsAreTakenByPosition()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, fields);
    QFETCH(bool, unknown);
    // The bytes go through replyText() first, so the row with binary data tests decoding and
    // splitting together.
    const numbercheck::Answer answer = numbercheck::parseReply(replyText(body));
    QCOMPARE(QStringList({answer.ported, answer.oldNetwork, answer.newNetwork, answer.country}).join(u'|'), fields);
    QCOMPARE(answer.unknownSubscriber, unknown);
}

void TestNumberCheck::priceMessageUsesTheUserNumberFormat_data()
{
    // A row costs 0.006 €, so 3 rows give 0,018. The amount has a decimal comma, no trailing zeros
    // and no thousands separator, as "6000" shows.
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("amount");
    QTest::newRow("100 rows") << 100 << "0,6";
    QTest::newRow("3 rows") << 3 << "0,018";
    QTest::newRow("no rows") << 0 << "0";
    QTest::newRow("a million rows") << 1000000 << "6000";
}

void TestNumberCheck::priceMessageUsesTheUserNumberFormat()
{
    QFETCH(int, rows);
    QFETCH(QString, amount);
    const QString text = numbercheck::priceMessage(rows);
    QVERIFY(text.startsWith(QStringLiteral("Η υπηρεσία HLR, σας δίνει")));
    QVERIFY2(
        text.endsWith(QStringLiteral("δηλαδή θα χρειαστείτε ") + amount + QStringLiteral("€ για αυτόν τον έλεγχο.")),
        qPrintable(text));
}

void TestNumberCheck::lookupUrlDropsThePlusAndKeepsTypedValuesInTheirKeys()
{
    // Only the plus sign is dropped from the number; the remaining digits go into the last key.
    QCOMPARE(numbercheck::lookupUrl(QStringLiteral("h:8080"), QStringLiteral("demo"), QStringLiteral("pw"),
                                    QStringLiteral("+306971234567")),
             QStringLiteral("http://h:8080/sms/halberd_hlr.asp?userid=demo&password=pw&msisdn=306971234567"));
    // A "&" or "=" in a typed value is percent-encoded. Otherwise this password would end early
    // and add a second msisdn to the request.
    QCOMPARE(numbercheck::lookupUrl(QStringLiteral("h"), QStringLiteral("demo"), QStringLiteral("a&msisdn=1"),
                                    QStringLiteral("+30697&x")),
             QStringLiteral("http://h/sms/halberd_hlr.asp?userid=demo&password=a%26msisdn%3D1&msisdn=30697%26x"));
}

void TestNumberCheck::countPhrasesAgreeWithTheCount()
{
    QCOMPARE(numbercheck::foundQuestion(1),
             QStringLiteral("Βρέθηκε 1 αριθμός που δεν αντιστοιχεί σε συνδρομητή. Θέλετε να διαγραφεί και απο τις "
                            "επαφές σας;"));
    QVERIFY(numbercheck::foundQuestion(3).startsWith(QStringLiteral("Βρέθηκαν 3 αριθμοί που δεν αντιστοιχούν")));
    QCOMPARE(numbercheck::progressText(2, 5, 1), QStringLiteral("Εγγραφή 2 από 5 - βρέθηκε 1 έως τώρα"));
    // Zero takes the plural in Greek, so only a count of exactly 1 may use the singular form.
    QCOMPARE(numbercheck::progressText(2, 5, 0), QStringLiteral("Εγγραφή 2 από 5 - βρέθηκαν 0 έως τώρα"));
    QCOMPARE(numbercheck::PriceQuestion, QStringLiteral("Θέλετε να γίνει αυτός ο έλεγχος;"));
}

void TestNumberCheck::checkTakesUnknownSubscribersOffTheQueue()
{
    sim::Options options;
    options.unknownNumbers = {QStringLiteral("306971230001")};
    Sandbox sandbox(options);
    signInTo(sandbox);
    // Of five rows one is a duplicate, which is removed, and "6971" is too short to be looked up.
    // That leaves three lookups.
    queuePhones({"+306971230001", "+306971234567", "+306971234567", "6971", "+306981110000"});
    m_dialogs->answer(Dialogs::Answer::Ok);  // the price
    m_dialogs->answer(Dialogs::Answer::Yes); // go on
    m_dialogs->answer(Dialogs::Answer::No);  // keep the phone book

    const numbercheck::Result result = runCheck(hooks());
    // The second find is +306981110000, which the sandbox also reports as unknown although it is
    // not in the options above.
    QCOMPARE(result.finds, 2);
    QCOMPARE(result.looked, 3);
    // The price is told for all 5 rows that were queued, while the progress further down counts
    // the 4 left without the duplicate.
    QCOMPARE(m_dialogs->messageTexts(),
             (QStringList{numbercheck::priceMessage(5), numbercheck::PriceQuestion, numbercheck::foundQuestion(2)}));
    // The table keeps the numbers as they were sent, without the plus; the queue and the result
    // file keep it.
    QCOMPARE(rowsOf(QStringLiteral("SELECT Phone, Ported, Country FROM HLR ORDER BY Id")),
             (QStringList{"306971230001|Unknown Subscriber|Greece", "306971234567|NO|Greece",
                          "306981110000|Unknown Subscriber|Greece"}));
    QCOMPARE(rowsOf(QStringLiteral("SELECT MyDate FROM HLR")).size(), 3);
    // A number that was not looked up stays in the queue, just like a known one.
    QCOMPARE(queuedPhones(), (QStringList{"+306971234567", "6971"}));
    QCOMPARE(numbercheck::readResultFile(), (QStringList{"+306971230001", "+306981110000"}));
    QVERIFY(!m_progress.isEmpty()); // throttled; the last grid row, looked up or not, always shows
    QCOMPARE(m_progress.last(), QStringLiteral("Εγγραφή 4 από 4 - βρέθηκαν 2 έως τώρα"));
    QCOMPARE(m_desktop->opened, QStringList{numbercheck::resultFile()});
}

// The first check finds a number but the user keeps the phone book; the second finds another and
// the user agrees to delete. The agreement covers the finds of both, because the result file still
// holds the first.
void TestNumberCheck::secondCheckDeletesFindsOfBothChecksFromPhoneBook()
{
    sim::Options options;
    options.unknownNumbers = {QStringLiteral("306971230001"), QStringLiteral("306971230002")};
    Sandbox sandbox(options);
    signInTo(sandbox);
    {
        Database db(folders::defaultDatabase());
        // The second number is entered twice and the last is not checked at all, to show how many
        // entries go and which must stay.
        for (const char *mobile : {"+306971230001", "+306971230002", "+306971230002", "+306979999999"})
            QVERIFY(
                db.execute(QStringLiteral("INSERT INTO customers (CUSTOMERNAME, mobile, groupID) VALUES ('c', ?, 1)"),
                           {QString::fromLatin1(mobile)}));
    }
    queuePhones({"+306971230001"});
    m_dialogs->answer(Dialogs::Answer::Ok);
    m_dialogs->answer(Dialogs::Answer::Yes);
    m_dialogs->answer(Dialogs::Answer::No);
    QCOMPARE(runCheck(hooks()).finds, 1);

    // The first number has left the queue as a find, so the second check looks up this one alone.
    queuePhones({"+306971230002"});
    m_dialogs->answer(Dialogs::Answer::Ok);
    m_dialogs->answer(Dialogs::Answer::Yes);
    m_dialogs->answer(Dialogs::Answer::Yes);
    QString count;
    numbercheck::Hooks second = hooks();
    second.showCount = [&count](const QString &text) { count = text; };
    const numbercheck::Result result = runCheck(second);
    QCOMPARE(result.finds, 1);
    // One for each number in the file, though the second check itself had a single find.
    QCOMPARE(result.customersRemoved, 2);
    // One entry per number found goes; its namesake in number stays.
    QCOMPARE(rowsOf(QStringLiteral("SELECT mobile FROM customers ORDER BY CustomerID")),
             (QStringList{"+306971230002", "+306979999999"}));
    // The only queued number was a find and is gone, so the count shown at the end is 0.
    QCOMPARE(count, QStringLiteral("Εγγραφές : 0"));
    // The table keeps the replies of earlier checks and the second check adds its own.
    QCOMPARE(rowsOf(QStringLiteral("SELECT Phone FROM HLR")).size(), 2);
}

// Four numbers get four kinds of reply: empty, binary, cut off and an error status. The first
// three count as answers and are stored as far as they go; only the status 500 is a failed lookup.
void TestNumberCheck::damagedRepliesAreStoredAndFailedLookupsReportedOnce()
{
    TestServer server;
    server.server.Get("/sms/halberd_hlr.asp", [](const httplib::Request &req, httplib::Response &res) {
        const std::string msisdn = req.get_param_value("msisdn");
        if (msisdn == "306970000001") {
            res.set_content("", "text/plain");
        } else if (msisdn == "306970000002") {
            // The length of 26 includes the two NULs. Here the phrase sits in the field of the old
            // network, not in the first one stored, and still makes the number a find.
            res.set_content(std::string("\0\x01OK|\xe2|\0Unknown Subscriber", 26), "text/plain");
        } else if (msisdn == "306970000003") {
            // Promises more than it sends, then drops the connection.
            res.set_content_provider(100, "text/plain", [](size_t offset, size_t, httplib::DataSink &sink) {
                if (offset == 0)
                    sink.write("OK|NO|Cosm", 10);
                // Returning false on the second call ends the transfer after 10 of the 100
                // promised bytes.
                return offset == 0;
            });
        } else {
            res.status = 500;
            res.set_content("<html>error</html>", "text/html");
        }
    });
    server.start();
    SaveSetting(keys::StartUp, keys::WebHost, server.host());
    queuePhones({"+306970000001", "+306970000002", "+306970000003", "+306970000004"});
    m_dialogs->answer(Dialogs::Answer::Ok);
    m_dialogs->answer(Dialogs::Answer::Yes);
    m_dialogs->answer(Dialogs::Answer::No);

    const numbercheck::Result result = runCheck(hooks());
    // The empty and the cut-off reply are among the three, so looked counts stored replies and not
    // complete ones.
    QCOMPARE(result.looked, 3);
    QCOMPARE(result.failed, 1);
    QCOMPARE(result.finds, 1);
    QCOMPARE(rowsOf(QStringLiteral("SELECT Phone, Ported, OldNetwork, NewNetwork, Country FROM HLR ORDER BY Id")),
             (QStringList{"306970000001||||", QStringLiteral("306970000002|β|Unknown Subscriber||"),
                          "306970000003|NO|Cosm||"}));
    // The failure is reported with its number exactly once.
    const QStringList failures = m_dialogs->messageTexts().filter(QStringLiteral("+306970000004"));
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().startsWith(QStringLiteral("Ο έλεγχος του αριθμού +306970000004 δεν έγινε: 500 - ")),
             qPrintable(failures.first()));
    // Only the find left the queue. The number whose lookup failed stays, since nothing is known
    // about it.
    QCOMPARE(queuedPhones(), (QStringList{"+306970000001", "+306970000003", "+306970000004"}));
}

// When the service cannot be reached the check gives up at the first number instead of failing for
// each one. This differs from a status 500 or a timeout, after which it goes on.
void TestNumberCheck::unreachableLookupStopsTheCheckOnce()
{
    SaveSetting(keys::StartUp, keys::WebHost, ClosedHost);
    queuePhones({"+306971230001", "+306971230002", "+306971230003"});
    m_dialogs->answer(Dialogs::Answer::Ok);
    m_dialogs->answer(Dialogs::Answer::Yes);

    const numbercheck::Result result = runCheck(hooks());
    QVERIFY(result.stopped);
    QCOMPARE(result.failed, 1);
    QCOMPARE(result.finds, 0);
    // Price, question, then one message that the check could not be done; never "no finds".
    const QStringList texts = m_dialogs->messageTexts();
    QCOMPARE(texts.size(), 3);
    // None of the 3 numbers was looked up, and the message says so.
    QCOMPARE(texts.last(), numbercheck::checkStoppedMessage(0, 3));
    QCOMPARE(rowsOf(QStringLiteral("SELECT Phone FROM HLR")), QStringList());
    // A stopped check takes nothing off the queue.
    QCOMPARE(queuedPhones().size(), 3);
}

void TestNumberCheck::failedLookupsAreNotReportedAsNoFinds()
{
    // The first lookup gets no answer in time, the second an answer: the check goes on, and ends
    // by saying for how many numbers it could not be done.
    std::atomic<int> calls = 0;
    TestServer server;
    server.server.Get("/sms/halberd_hlr.asp", [&](const httplib::Request &, httplib::Response &res) {
        // The counter is atomic because the server answers on its own threads. The pause of 1.5
        // seconds on the first call outlasts the timeout of 1 second set below.
        if (calls++ == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        res.set_content("OK|NO|Cosmote|Cosmote|GR", "text/plain");
    });
    server.start();
    SaveSetting(keys::StartUp, keys::WebHost, server.host());
    SaveSetting(keys::StartUp, keys::HttpTimeout, QStringLiteral("1"));
    queuePhones({"+306971230001", "+306971230002"});
    m_dialogs->answer(Dialogs::Answer::Ok);
    m_dialogs->answer(Dialogs::Answer::Yes);

    const numbercheck::Result result = runCheck(hooks());
    SaveSetting(keys::StartUp, keys::HttpTimeout, QString());
    // One timeout is a failure of that number only; the second number was still looked up.
    QVERIFY(!result.stopped);
    QCOMPARE(result.looked, 1);
    QCOMPARE(result.failed, 1);
    QCOMPARE(m_dialogs->messageTexts().last(), numbercheck::incompleteNoFindsMessage(1, 1));
}

// The user sees the price and then declines. The closed host makes sure that a lookup made all the
// same would fail and raise a third message.
void TestNumberCheck::declinedCheckLooksNothingUp()
{
    SaveSetting(keys::StartUp, keys::WebHost, ClosedHost);
    queuePhones({"+306971230001", "+306971230001"});
    bool deduplicated = false;
    numbercheck::Hooks declined = hooks();
    declined.removeDuplicates = [&deduplicated] { deduplicated = true; };
    m_dialogs->answer(Dialogs::Answer::Ok);
    m_dialogs->answer(Dialogs::Answer::No);
    // The declined run has to come back with ran false, which is also what runCheck() returns when
    // start() refuses.
    QVERIFY(!runCheck(declined).ran);
    QVERIFY(deduplicated); // duplicates go before the price is told
    QCOMPARE(m_dialogs->messageTexts().size(), 2);
    QVERIFY(m_progress.isEmpty());
}

// The user presses Escape while lookups are under way. The check must stop, report once how far it
// got and let the window close, with the queue left as it was.
void TestNumberCheck::escapeDuringTheCheckStopsItAndClosesTheWindow()
{
    TestServer server;
    std::atomic<int> lookups = 0;
    server.server.Get("/sms/halberd_hlr.asp", [&](const httplib::Request &, httplib::Response &res) {
        ++lookups;
        // At 40 numbers the pauses keep the check running long enough for the key to arrive in the
        // middle of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        res.set_content("OK|NO|Cosmote|Cosmote|GR", "text/plain");
    });
    server.start();
    SaveSetting(keys::StartUp, keys::WebHost, server.host());
    QStringList phones;
    // The counter is padded to two digits, giving 40 different numbers of equal length, so none is
    // removed as a duplicate or skipped as too short.
    for (int i = 0; i < 40; ++i)
        phones << QStringLiteral("+3069712300%1").arg(i, 2, 10, QLatin1Char('0'));
    queuePhones(phones);
    // The window deletes itself on closing. The guarded pointer turns null then, which is how the
    // test sees that it has closed.
    QPointer<Form2> window = new Form2;
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    m_dialogs->clear();
    m_dialogs->answer(Dialogs::Answer::Ok);
    m_dialogs->answer(Dialogs::Answer::Yes);
    // Has to be connected while the window lives; the recorded signal can still be read after the
    // window and its check are gone.
    QSignalSpy finished(window->numberCheck(), &numbercheck::NumberCheck::finished);

    window->Command11->click();
    // The check goes on with a progress bar and a stop while the window serves its keys.
    QVERIFY(window->numberCheck()->isRunning());
    QVERIFY(window->ProgressBar->isVisible() && window->cmdStop->isEnabled());
    QVERIFY(!window->Command3->isEnabled());
    // Waits for a second lookup, so that Escape arrives once the check is in full swing and not
    // before it has begun.
    QTRY_VERIFY(lookups >= 2);
    QTest::keyClick(window->Text2, Qt::Key_Escape);

    QTRY_VERIFY(window.isNull());
    QCOMPARE(finished.size(), 1);
    const numbercheck::Result result = finished.first().first().value<numbercheck::Result>();
    QVERIFY(result.cancelled);
    QVERIFY(result.looked < 40);
    // The message names the numbers looked up before the stop, which must agree with the result.
    QCOMPARE(m_dialogs->messageTexts().last(), numbercheck::checkCancelledMessage(result.looked, 40));
    // The replies that did arrive were for known subscribers, so no row may be missing.
    QCOMPARE(queuedPhones().size(), 40);
}

QTEST_MAIN(TestNumberCheck)
#include "tst_number_check.moc"
