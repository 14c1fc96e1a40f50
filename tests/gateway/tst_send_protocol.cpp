/*
 * Follows a message from the send windows to the gateway and back. A request becomes an ordered
 * list of name and value pairs, fillEngine() writes them into the form from frmRequest(),
 * clickConnect() posts them, and the reply text is turned into a row update or a stored id. The
 * first tests take these steps one at a time; the later ones run the whole path against a Sandbox.
 * The steps share global state: the account flags, the clock, the request form and
 * state::SendOrigin, which decides how a reply is handled and must therefore be set before the
 * reply comes in.
 */
#include "app/gateway/form_request.h"
#include "app/gateway/programstate.h"
#include "app/gateway/record_set.h"
#include "app/gateway/send_protocol.h"
#include "app/gateway/web_fetch.h"
#include "app/shell/signin_rules.h"
#include "app/sending/message_text.h"
#include "common/clock.h"
#include "common/net/codepage.h"
#include "common/net/formtext.h"
#include "common/ui/scripteddialogs.h"
#include "gateway/sandbox.h"

#include <QtTest>

using namespace orv;

class TestSendProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void replyTable_data();
    void replyTable();
    void dlvrWithoutDashLeavesRowUnchanged();
    void operatorFollowsFirstFiveDigits_data();
    void operatorFollowsFirstFiveDigits();
    void sendWindowRequestHasFourteenPairsInOrder();
    void pastScheduleAndUnreadFlagsLeavePairsOut();
    void runBodyHasTheBytesOfTheFormQuery_data();
    void runBodyHasTheBytesOfTheFormQuery();
    void quickSendRequestAndDelayForms();
    void quickRepliesSetTheirIds();
    void sandboxReplyFormsReachEveryBranch_data();
    void sandboxReplyFormsReachEveryBranch();
    void sandboxRefusesWrongPasswordAndCharges();
    void accountWithAnyCharactersSignsInAndSends_data();
    void accountWithAnyCharactersSignsInAndSends();
};

// Runs before each test and before each data row. It empties the account flags, so a test that
// needs one sets it itself. state::SendOrigin is not reset here; tests that depend on it assign it
// first.
void TestSendProtocol::init()
{
    ScriptedDialogs::install();
    // Expected values below rest on this moment: whether a schedule lies ahead, and the time stamp
    // 20120305083015 in SMSDriverDelivery.
    Clock::install(new FixedClock(QDateTime(QDate(2012, 3, 5), QTime(8, 30, 15))));
    state::CosmoteGr = state::VodafoneGr = state::QGr = state::TimGr = state::AccountProvider = QString();
}

// Qt Test calls this after a failed check too, so neither the fixed clock nor the filled request
// form is left to the next test.
void TestSendProtocol::cleanup()
{
    Clock::install(nullptr);
    unloadFrmRequest();
}

// The flag timGr picks the way a reply is read. With OXI only the presence of "ok" matters: the
// row counts as sent with msgid 0, whatever came back. With NAI, or with an empty flag, the reply
// goes through the longer list of forms.
void TestSendProtocol::replyTable_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("timGr");
    QTest::addColumn<bool>("sented");
    QTest::addColumn<QString>("msgid");
    QTest::addColumn<QString>("status");
    const QString html = QStringLiteral("<html><body>Server Error</body></html>");
    QTest::newRow("short: ok") << "Ok"
                               << "OXI" << true << "0"
                               << "Success";
    QTest::newRow("short: html without ok") << html << "OXI" << true << "0"
                                            << "Πρόβλημα";
    // The row is not sent, yet msgid takes what follows ERR, leading blank included. Without an OK
    // in the text, as in the next row, msgid stays empty.
    QTest::newRow("err and ok") << "ERR OK wrong"
                                << "NAI" << false << " OK wrong"
                                << "ERR OK wrong";
    QTest::newRow("err without ok") << "ERR: Invalid login"
                                    << "NAI" << false << ""
                                    << "ERR: Invalid login";
    // The error text becomes the status up to 255 characters. Here 4 + 252 = 256 is one too many
    // and gives the general problem text; 4 + 251 = 255 in the next row is still kept whole.
    QTest::newRow("err too long") << QStringLiteral("ERR ") + QString(252, 'x') << "NAI" << false << ""
                                  << "Πρόβλημα";
    QTest::newRow("err exactly 255") << QStringLiteral("ERR ") + QString(251, 'x') << "NAI" << false << ""
                                     << QStringLiteral("ERR ") + QString(251, 'x');
    // The colon after OK marks a scheduled message. The msgid is the reply up to "Credits", OK and
    // trailing blank included; without "Credits" it is the whole reply.
    QTest::newRow("OK: scheduled") << "OK: 12345 Credits 49.9"
                                   << "NAI" << true << "OK: 12345 "
                                   << "Scheduled";
    QTest::newRow("OK plain") << "OK 777 Credits 3"
                              << "NAI" << true << "OK 777 "
                              << "Undefined";
    QTest::newRow("OK without credits") << "ok 777"
                                        << "NAI" << true << "ok 777"
                                        << "Undefined";
    QTest::newRow("ID=") << "ID=5000001"
                         << "NAI" << true << "5000001"
                         << "Sent";
    // Leading zeros belong to the id and must survive, so it is handled as text and not as a
    // number.
    QTest::newRow("MessageID") << "Sent MessageID=000005000001 queued"
                               << "NAI" << true << "000005000001"
                               << "Queued";
    QTest::newRow("SUCCESS") << "SUCCESS MsgId: 00005000001"
                             << "NAI" << true << "00005000001"
                             << "Αναμονή";
    // At most 32 characters are taken, so XYZ is dropped.
    QTest::newRow("ID anywhere") << "ID: 0123456789abcdef0123456789abcdefXYZ"
                                 << "NAI" << true << "0123456789abcdef0123456789abcdef"
                                 << "Άγνωστο";
    // The letters "id" within "valid" are enough for this branch. The msgid starts at the fifth
    // character of the reply, not behind the match: that skips "ID: " in the row above and leaves
    // "d answer" here.
    QTest::newRow("id inside a word") << "valid answer"
                                      << "" << true << "d answer"
                                      << "Άγνωστο";
    // The id is cut to 13 characters; the last three digits are dropped.
    QTest::newRow("LG") << "LG: 1234567890123456"
                        << "NAI" << true << "1234567890123"
                        << "Success";
    QTest::newRow("1701") << "1701:1234567890123"
                          << "NAI" << true << "1234567890123"
                          << "Success";
    // Only the leading number after the colon is kept. Where there is none, as in the next row,
    // the msgid is 0.
    QTest::newRow("SW") << "SW:98765 queued"
                        << "NAI" << true << "98765"
                        << "Unknown";
    QTest::newRow("SW without number") << "SW:queued"
                                       << "NAI" << true << "0"
                                       << "Unknown";
    // The msgid is the text before the dash with its blanks removed.
    QTest::newRow("Dlvr") << "Dlvr 5000001 -ok<html>x-y</html>"
                          << "NAI" << true << "Dlvr5000001"
                          << "Unknown";
    // A reply starting with 2 counts as sent although it brings no id, so msgid is empty.
    QTest::newRow("starts with 2") << "200 accepted"
                                   << "NAI" << true << ""
                                   << "Undefined";
    // A reply without a known form marks the row as not sent and sets msgid to a single blank,
    // unlike the empty msgid after ERR.
    QTest::newRow("no token") << "Server busy"
                              << "NAI" << false << " "
                              << "Πρόβλημα";
    QTest::newRow("empty reply") << ""
                                 << "NAI" << false << " "
                                 << "Πρόβλημα";
    QTest::newRow("flag never read") << "ID=42"
                                     << "" << true << "42"
                                     << "Sent";
}

void TestSendProtocol::replyTable()
{
    QFETCH(QString, reply);
    QFETCH(QString, timGr);
    const std::optional<SendRowUpdate> update = sendWindowReplyUpdate(reply, timGr);
    // The update is optional, so it is tested before it is dereferenced. The one reply form
    // without an update has its own test below.
    QVERIFY(update);
    QTEST(update->sented, "sented");
    QTEST(update->msgid, "msgid");
    QTEST(update->status, "status");
}

void TestSendProtocol::dlvrWithoutDashLeavesRowUnchanged()
{
    // The only dash stands inside the HTML part and does not count, so there is nothing to cut the
    // id at and no update is made.
    QVERIFY(!sendWindowReplyUpdate(QStringLiteral("Dlvr 5000001 ok<html>a-b</html>"), QStringLiteral("NAI")));
    QCOMPARE(sendWindowReplyUpdate(QStringLiteral("Dlvr-ok"), QStringLiteral("NAI"))->msgid, QStringLiteral("Dlvr"));
}

void TestSendProtocol::operatorFollowsFirstFiveDigits_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("route");
    // Plus sign and blanks are removed first, which leaves 30697 as the first five digits. Cosmote
    // numbers get route 7; the others here get 11.
    QTest::newRow("cosmote with blanks") << "+30 697 1234567" << int(MobileOperator::Cosmote) << "7";
    QTest::newRow("wind") << "306931234567" << int(MobileOperator::Wind) << "11";
    QTest::newRow("vodafone") << "+306941234567" << int(MobileOperator::Vodafone) << "11";
    QTest::newRow("q") << "306991234567" << int(MobileOperator::Q) << "11";
    QTest::newRow("landline") << "302101234567" << int(MobileOperator::Landline) << "11";
    // The dash is U+2013 and not a hyphen, the country code is missing and a word follows. The
    // number must still be brought to the form 306971234567.
    QTest::newRow("cosmote written with a dash and a word") << QString::fromUtf8("697\u2013123 4567 κινητό")
                                                            << int(MobileOperator::Cosmote) << "7";
    // Begins with 30697 like a Cosmote number but is too short, so the prefix alone does not
    // decide.
    QTest::newRow("no normal form") << "30697123" << int(MobileOperator::None) << "11";
}

void TestSendProtocol::operatorFollowsFirstFiveDigits()
{
    QFETCH(QString, phone);
    QTEST(int(operatorOf(phone)), "op");
    QTEST(routeOf(phone), "route");
}

void TestSendProtocol::sendWindowRequestHasFourteenPairsInOrder()
{
    state::CosmoteGr = QStringLiteral("NAI");
    state::VodafoneGr = QStringLiteral("NAI");
    state::QGr = QStringLiteral("OXI");
    // Does not appear among the expected pairs: this flag is for reading the reply and is not
    // sent.
    state::TimGr = QStringLiteral("NAI");
    state::AccountProvider = QStringLiteral("REZ ADE");
    SendWindowRequest request;
    request.username = QStringLiteral(" demo ");
    request.password = QStringLiteral("pw");
    request.from = QStringLiteral("Shop");
    request.phone = QStringLiteral(" +30 697 1234567 ");
    request.message = QStringLiteral("Hello%20there");
    request.scheduled = true;
    request.date = QDate(2012, 3, 5);
    request.hour = QStringLiteral(" 09 ");
    request.minute = QStringLiteral("05");
    request.validityHours = 12;
    const SendPairs pairs = sendWindowPairs(request);
    // Blanks around the user name are kept and encoded in Userid and rid but dropped in
    // SMSDriverDelivery, which joins the clock time and the name. The phone loses blanks and plus
    // sign. DelayUntil has day and month without leading zeros, and validity is in minutes: 12 *
    // 60 = 720.
    const SendPairs expected = {
        {"Userid", "+demo+"}, // form-encoded: the gateway reads " demo "
        {"Password", "pw"},
        {"From", "Shop"},
        {"To", "306971234567"},
        {"Message", "Hello%20there"},
        {"route", "7"},
        {"rid", "+demo+"},
        {"DelayUntil", "5/3/2012%2009:05:00"},
        {"cosmote_gr", "NAI"},
        {"vodafone_gr", "NAI"},
        {"q_gr", "OXI"},
        {"validity", "720"},
        {"mGUI", "REZ ADE"},
        {"SMSDriverDelivery", "20120305083015demo"},
    };
    QCOMPARE(pairs, expected);

    // Written into the engine, the pairs go out in this order.
    fillEngine(frmRequest(), pairs);
    // Positions count from 0, so 13 is the last of the fourteen pairs and 14 must be empty.
    QCOMPARE(frmRequest().txtName(0), QStringLiteral("Userid"));
    QCOMPARE(frmRequest().txtValue(13), QStringLiteral("20120305083015demo"));
    QCOMPARE(frmRequest().txtName(14), QString());
}

void TestSendProtocol::pastScheduleAndUnreadFlagsLeavePairsOut()
{
    SendWindowRequest request;
    request.username = QStringLiteral("demo");
    request.phone = QStringLiteral("306941234567");
    request.scheduled = true;
    request.date = QDate(2012, 3, 5);
    request.hour = QStringLiteral("08");
    request.minute = QStringLiteral("30"); // 08:30:00 is not after 08:30:15
    const SendPairs pairs = sendWindowPairs(request);
    // Pairs without a value keep their place in the list, so the positions below hold whatever is
    // missing.
    QCOMPARE(pairs.size(), 14);
    QCOMPARE(pairs[7], (QPair<QString, QString>("DelayUntil", "")));
    QCOMPARE(pairs[8].second, QString());  // cosmote_gr: balance never read
    QCOMPARE(pairs[12].second, QString()); // mGUI
    // Hour and minute are taken as typed, without padding, while the seconds are always written as
    // 00.
    QCOMPARE(sendWindowDelayUntil(QDate(2012, 11, 25), "9", "0"), QStringLiteral("25/11/2012%209:0:00"));
}

void TestSendProtocol::runBodyHasTheBytesOfTheFormQuery_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("scheduled");
    QTest::addColumn<QString>("hour");
    QTest::addColumn<bool>("flagsRead");
    QTest::addColumn<QTime>("postedAt"); // the clock when the body is finished, on 5 March 2012
    // Mixes Greek, "&", percent signs and a character outside the basic plane, so escaping and the
    // change to windows-1253 both have work to do.
    const QString greek = messagetext::escapeMessage(QStringLiteral("Γειά σου Νίκο & 100%% 😀"));
    QTest::newRow("everything, scheduled ahead")
        << " demo " << "p&w =%" << "Κατάστημα" << "+306971234567" << greek << true << "09" << true << QTime(8, 30, 15);
    // The minute is fixed at 31 below, so the schedule is 08:31:00. It lies ahead when the row
    // part is made at 08:30:15 but no longer at the post, so the delay cannot be settled in the
    // row part.
    QTest::newRow("schedule lapses before the post")
        << "demo" << "pw" << "Shop" << "+306941234567" << greek << true << "08" << true << QTime(8, 31, 0);
    QTest::newRow("schedule past at the post") << "demo" << "pw" << "Shop" << "+306931234567" << "Hi" << true << "8"
                                               << false << QTime(8, 40, 0);
    // No time can be made from "x"; both ways of building the body must treat that alike.
    QTest::newRow("hour that is no number") << "demo" << "pw" << "Shop" << "+306991234567" << "Hi" << true << "x"
                                            << true << QTime(8, 30, 15);
    QTest::newRow("blank account, sender and text")
        << "  " << "" << " " << "+306971234567" << "" << false << "" << false << QTime(23, 59, 59);
}

// The run builds its bodies from parts made once; the gateway must still get the engine's bytes.
void TestSendProtocol::runBodyHasTheBytesOfTheFormQuery()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, from);
    QFETCH(QString, phone);
    QFETCH(QString, message);
    QFETCH(bool, scheduled);
    QFETCH(QString, hour);
    QFETCH(bool, flagsRead);
    QFETCH(QTime, postedAt);
    SendWindowRequest request;
    request.username = username;
    request.password = password;
    request.scheduled = scheduled;
    request.date = QDate(2012, 3, 5);
    request.hour = hour;
    request.minute = QStringLiteral("31");
    request.validityHours = 24;
    AccountSnapshot account;
    // Without this the snapshot keeps its default values, which stands for an account whose flags
    // were never read.
    if (flagsRead) {
        account.cosmoteGr = QStringLiteral("NAI");
        account.vodafoneGr = QStringLiteral("OXI");
        account.qGr = QStringLiteral("NAI");
        account.provider = QStringLiteral("REZ ADE");
    }
    // Built before sender, phone and text are set in the request: those belong to a single row and
    // go to rowPart() instead.
    const SendWindowBody bodies(request, account);
    const QByteArray rowPart = bodies.rowPart(from, phone, message); // made at 08:30:15

    const QDateTime at(QDate(2012, 3, 5), postedAt);
    // The clock moves on after rowPart() and before the comparison. sendWindowPairs() reads the
    // installed clock while finish() is given the time, so both must mean the same moment or the
    // time stamps would differ.
    Clock::install(new FixedClock(at));
    request.from = from;
    request.phone = phone;
    request.message = message;
    // The reference is the pair list as form text in windows-1253, so the comparison is made on
    // bytes, not on characters.
    QCOMPARE(bodies.finish(rowPart, at), codepage::toWindows1253(formQuery(sendWindowPairs(request, account))));
}

void TestSendProtocol::quickSendRequestAndDelayForms()
{
    // Here day and month have two digits, unlike in the send window. The last argument adds ":0"
    // for the seconds; without it the time ends at the minutes.
    const QString single = quickDelayUntil(QDate(2012, 3, 5), "09", "05", true);
    QCOMPARE(single, QStringLiteral("05/03/2012%2009:05:0"));
    QCOMPARE(quickDelayUntil(QDate(2012, 3, 5), "09", "05", false), QStringLiteral("05/03/2012%2009:05"));
    // The quick send has only six pairs and leaves the plus sign on the phone number, which the
    // send window removes.
    const SendPairs pairs = quickSendPairs({"demo", "pw", "Shop", "+306971234567", "Hi", single});
    const SendPairs expected = {{"Userid", "demo"},      {"Password", "pw"}, {"From", "Shop"},
                                {"To", "+306971234567"}, {"Message", "Hi"},  {"DelayUntil", single}};
    QCOMPARE(pairs, expected);
}

void TestSendProtocol::quickRepliesSetTheirIds()
{
    auto *dialogs = ScriptedDialogs::install();
    // The origin decides where the id goes: QuickSingle fills QuickReplyId and QuickList fills
    // ListReplyId. There is no row to update, so the result is empty.
    state::SendOrigin = SendOrigin::QuickSingle;
    QVERIFY(!handleSendReply(QStringLiteral(" OK 123 Credits 4")));
    // Surrounding blanks and the part from "Credits" on are cut off, but "OK" stays, just as "ID="
    // stays below.
    QCOMPARE(state::QuickReplyId, QStringLiteral("OK 123"));

    state::SendOrigin = SendOrigin::QuickList;
    handleSendReply(QStringLiteral("ID=99"));
    QCOMPARE(state::ListReplyId, QStringLiteral("ID=99"));
    // The reply handling shows nothing: the quick send window shows the reply.
    QVERIFY(dialogs->shown().isEmpty());
}

// Each row starts a new sandbox, so the message id is 5000001 each time and the forms differ in
// padding: 11 digits for success, 12 for messageid, 13 for lg and 1701, and 32 for id32 (25 zeros
// and 7 digits).
void TestSendProtocol::sandboxReplyFormsReachEveryBranch_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("timGr");
    QTest::addColumn<bool>("scheduled");
    QTest::addColumn<bool>("sented");
    QTest::addColumn<QString>("msgid");
    QTest::addColumn<QString>("status");
    QTest::newRow("id") << "id" << "NAI" << false << true << "5000001" << "Sent";
    QTest::newRow("ok") << "ok" << "NAI" << false << true << "OK 5000001 " << "Undefined";
    // The same form as the row before; the schedule alone makes the sandbox answer with "OK:"
    // instead of "OK".
    QTest::newRow("ok, scheduled") << "ok" << "NAI" << true << true << "OK: 5000001 " << "Scheduled";
    QTest::newRow("messageid") << "messageid" << "NAI" << false << true << "000005000001" << "Queued";
    QTest::newRow("success") << "success" << "NAI" << false << true << "00005000001" << "Αναμονή";
    QTest::newRow("id32") << "id32" << "NAI" << false << true << QString(25, '0') + "5000001" << "Άγνωστο";
    QTest::newRow("lg") << "lg" << "NAI" << false << true << "0000005000001" << "Success";
    QTest::newRow("1701") << "1701" << "NAI" << false << true << "0000005000001" << "Success";
    QTest::newRow("sw") << "sw" << "NAI" << false << true << "5000001" << "Unknown";
    QTest::newRow("dlvr") << "dlvr" << "NAI" << false << true << "Dlvr5000001" << "Unknown";
    QTest::newRow("2xx") << "2xx" << "NAI" << false << true << "" << "Undefined";
    QTest::newRow("html") << "html" << "NAI" << false << false << " " << "Πρόβλημα";
    QTest::newRow("empty") << "empty" << "NAI" << false << false << " " << "Πρόβλημα";
    QTest::newRow("short handling, ok") << "plain" << "OXI" << false << true << "0" << "Success";
    QTest::newRow("short handling, html") << "html" << "OXI" << false << true << "0" << "Πρόβλημα";
}

void TestSendProtocol::sandboxReplyFormsReachEveryBranch()
{
    QFETCH(QString, form);
    QFETCH(QString, timGr);
    QFETCH(bool, scheduled);
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    sim::ReplyForm replyForm;
    QVERIFY(sim::replyFormFromName(form, &replyForm));
    sandbox.gateway->setReplyForm(replyForm);
    state::SendOrigin = SendOrigin::SendWindowRun;
    // init() has emptied the flag, so it is set here, before clickConnect() brings the reply that
    // is read by it.
    state::TimGr = timGr;
    // The clock stands at 5 March 2012 08:30:15; 09:05 that day lies ahead.
    SendWindowRequest request{"demo", "demo", "Shop", "+306971234567", "Test", scheduled, QDate(2012, 3, 5), "09",
                              "05", 12};
    fillEngine(frmRequest(), sendWindowPairs(request));
    frmRequest().clickConnect();
    QVERIFY(frmRequest().rowUpdate());
    QTEST(frmRequest().rowUpdate()->sented, "sented");
    QTEST(frmRequest().rowUpdate()->msgid, "msgid");
    QTEST(frmRequest().rowUpdate()->status, "status");
}

void TestSendProtocol::sandboxRefusesWrongPasswordAndCharges()
{
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    state::SendOrigin = SendOrigin::SendWindowRun;
    state::TimGr = QStringLiteral("NAI");
    SendWindowRequest request{"demo", "wrong", "Shop", "306971234567", "Test", false, {}, {}, {}, 12};
    fillEngine(frmRequest(), sendWindowPairs(request));
    frmRequest().clickConnect();
    // A refusal comes back as an ERR text, which becomes the status of the row. Nothing is
    // charged.
    QCOMPARE(*frmRequest().rowUpdate(), (SendRowUpdate{false, "", "ERR: Invalid username or password"}));
    QCOMPARE(sandbox.gateway->balance("demo"), 50.0);

    request.password = QStringLiteral("demo");
    request.message = QStringLiteral("Καλημέρα");
    // The same form is filled again after the refused attempt, so the new pairs must replace the
    // old ones, the wrong password included.
    fillEngine(frmRequest(), sendWindowPairs(request));
    frmRequest().clickConnect();
    QVERIFY(frmRequest().rowUpdate()->sented);
    // Eight Greek letters are one SMS: 50 - 0.045 = 49.955. The count of 1 below shows that the
    // refused message was not kept.
    QCOMPARE(sandbox.gateway->balance("demo"), 49.955);
    QCOMPARE(sandbox.gateway->messageCount(), 1);
}

void TestSendProtocol::accountWithAnyCharactersSignsInAndSends_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("form characters") << "shop&co" << "a&b=c #%+?";
    // The blanks at both ends of the password are part of it and must not be trimmed on the way.
    QTest::newRow("blanks and Greek") << "Νίκος Π. & Σια" << " πάσο 100% ";
    // The values look encoded already. The percent sign itself has to be escaped, or a%26b would
    // arrive as a&b and name another account.
    QTest::newRow("encoded-looking") << "a%26b" << "x+y%2B=";
}

void TestSendProtocol::accountWithAnyCharactersSignsInAndSends()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    QVERIFY(sandbox.gateway->addAccount(user, password, 10));
    // The same account is used three ways in this test: in the sign-in address, in the two form
    // posts and in the report address. Each way has its own place where the values are escaped.
    const RecordSet signIn = RecordSet::open(signin::signInCheckUrl(sandbox.gateway->host(), user, password));
    QVERIFY2(!signIn.atEnd(), qPrintable(signIn.error().text()));
    QCOMPARE(signIn.field("Amount").toDouble(), 10.0);

    state::SendOrigin = SendOrigin::SendWindowRun;
    // The sandbox keeps a message value with "=" whole.
    const SendWindowRequest request{user, password, "Shop", "+306971234567", messagetext::escapeMessage(u"a=b c"),
                                    false, {}, {}, {}, 12};
    fillEngine(frmRequest(), sendWindowPairs(request));
    frmRequest().clickConnect();
    // When the send fails, the last reply is printed, since it holds the reason given by the
    // gateway.
    QVERIFY2(frmRequest().rowUpdate() && frmRequest().rowUpdate()->sented, qPrintable(*frmRequest().lastReply()));

    state::SendOrigin = SendOrigin::QuickSingle;
    // The quick send goes through the same form as the send window, now with fewer pairs, and must
    // be accepted for the same account.
    fillEngine(frmRequest(), quickSendPairs({user, password, "Shop", "306971234567", "Hi", {}}));
    frmRequest().clickConnect();
    QVERIFY2(!frmRequest().lastReply()->startsWith(QStringLiteral("ERR")), qPrintable(*frmRequest().lastReply()));
    // One message from the send window and one from the quick send.
    QCOMPARE(sandbox.gateway->messageCount(), 2);

    const net::Reply report = fetchUrl(
        QStringLiteral("http://") + sandbox.gateway->host() + QStringLiteral("/sms/smslogin.aspx?mail=") +
        net::escapeQueryValue(user) + QStringLiteral("&password=") + net::escapeQueryValue(password));
    // The report lists what was sent above, so it must be fetched last. The cell shows the text as
    // typed: it was escaped for the post and decoded exactly once.
    QVERIFY(codepage::fromWindows1253(report.body).contains(QStringLiteral("<td>a=b c</td>")));
}

QTEST_MAIN(TestSendProtocol)
#include "tst_send_protocol.moc"
