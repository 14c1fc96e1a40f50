/*
 * Exercises the form-request engine end to end over real HTTP, mostly by having a local server
 * send back each request as text that the tests compare character by character. Each test gets a
 * new server and newly loaded engines: init() points the program-wide gateway host at the server,
 * the first frmRequest() or frmConnect() call picks that host up, and cleanup() unloads both
 * engines. The timeout and sign-up tests run a sandbox gateway instead, which takes over the same
 * host setting, so it has to exist before the engine is loaded. Results are read from the engine's
 * last reply, failure state and row update.
 */
#include "app/gateway/form_request.h"
#include "app/gateway/programstate.h"
#include "app/gateway/record_set.h"
#include "app/storage/settings.h"
#include "common/net/codepage.h"
#include "common/ui/scripteddialogs.h"
#include "gateway/sandbox.h"
#include "net/testserver.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace orv;

// An engine posting to an echo server: the reply text shows exactly what the server received.
class TestFormRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void loadSetsDefaultsAndUnloadResets();
    // Qt Test pairs this with the slot of the same name without "_data" and runs that slot once
    // per row, with init() and cleanup() around each row.
    void enablingRulesFollowServerScriptAndPairs_data();
    void enablingRulesFollowServerScriptAndPairs();
    void postSendsCountingPairsInIndexOrderUnencoded();
    void getPutsPairsIntoObjectName();
    void emptyPairListIsBareGet();
    void longAndEmptyRepliesAreHandedOnWhole();
    void unreachableServerShowsOneMessage();
    void silentServerTimesOutAsFailedSend();
    void addNameValueEncodesAndIgnoresDuplicates();
    void signUpInstancePostsToItsScript();

private:
    FormRequestEngine &echoEngine();
    // Rebuilt by init() for each test. It is null after a test resets it to make the address
    // unreachable, and cleanup() tolerates that.
    std::unique_ptr<TestServer> m_server;
    ScriptedDialogs *m_dialogs = nullptr;
};

// Sets the host before any test can load an engine, because a loaded engine shows the host it
// found in the program state. The send origin is put back to None because some tests leave it at
// SendWindowRun.
void TestFormRequest::init()
{
    m_dialogs = ScriptedDialogs::install();
    m_server = std::make_unique<TestServer>();
    auto echo = [](const httplib::Request &req, httplib::Response &res) {
        // Four lines and then the body: method with target, content type, user agent, body. A
        // missing header reads as an empty string, which is why the GET tests expect an empty
        // second line.
        const std::string text = req.method + " " + req.target + "\n" + req.get_header_value("Content-Type") + "\n" +
                                 req.get_header_value("User-Agent") + "\n" + req.body;
        res.set_content(text, "text/plain");
    };
    m_server->server.Post(".*", echo);
    // httplib takes the first registered pattern that matches, so "/big" and "/empty" must be
    // registered before the catch-all ".*" for GET.
    m_server->server.Get("/big", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(std::string(5000, '\xE1'), "text/plain"); // 5000 × "α"
    });
    m_server->server.Get("/empty",
                         [](const httplib::Request &, httplib::Response &res) { res.set_content("", "text/plain"); });
    m_server->server.Get(".*", echo);
    m_server->start();
    state::GatewayHost = m_server->host();
    state::SendOrigin = SendOrigin::None;
}

// Qt Test also calls this after a failed test, so edited fields do not reach the next one.
void TestFormRequest::cleanup()
{
    unloadFrmRequest();
    unloadFrmConnect();
    m_server.reset();
}

// Returns the shared frmRequest() engine, not a separate one. "/echo" has no route of its own and
// is answered by the catch-all handlers.
FormRequestEngine &TestFormRequest::echoEngine()
{
    FormRequestEngine &engine = frmRequest();
    engine.setTxtScript(QStringLiteral("/echo"));
    return engine;
}

void TestFormRequest::loadSetsDefaultsAndUnloadResets()
{
    FormRequestEngine &engine = frmRequest();
    QCOMPARE(engine.caption(), QStringLiteral("CGI Request Demo"));
    QCOMPARE(engine.txtServer(), m_server->host());
    QCOMPARE(engine.txtScript(), QStringLiteral("/sms/halberd.asp"));
    QCOMPARE(engine.txtName(0), QStringLiteral("mailtext"));
    QCOMPARE(engine.txtValue(0), QString());
    QCOMPARE(engine.optRequestType(), FormRequestEngine::RequestType::Post);
    QVERIFY(engine.cmdConnectEnabled());
    // The request type cannot be chosen yet because pair 0 has a name but an empty value, so no
    // pair counts.
    QVERIFY(!engine.optRequestTypeEnabled());

    engine.setTxtName(5, QStringLiteral("x"));
    engine.setTxtScript(QStringLiteral("/other"));
    unloadFrmRequest();
    // Fetches the engine again after the unload instead of using the earlier reference.
    QCOMPARE(frmRequest().txtName(5), QString());
    QCOMPARE(frmRequest().txtScript(), QStringLiteral("/sms/halberd.asp"));

    QCOMPARE(frmConnect().caption(), QStringLiteral("Form4"));
    QCOMPARE(frmConnect().txtScript(), QStringLiteral("/sms/insertfromorvanta.asp"));
}

void TestFormRequest::enablingRulesFollowServerScriptAndPairs_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("value0");
    QTest::addColumn<bool>("connect");
    QTest::addColumn<bool>("method");
    QTest::newRow("all set") << "host"
                             << "/s.asp"
                             << "v" << true << true;
    // Pair 0 keeps its default name "mailtext", so the value alone decides whether it counts. Two
    // spaces count as blank: connecting stays possible, but the method choice is off.
    QTest::newRow("no counting pair") << "host"
                                      << "/s.asp"
                                      << "  " << true << false;
    QTest::newRow("blank server") << "   "
                                  << "/s.asp"
                                  << "v" << false << false;
    QTest::newRow("blank script") << "host"
                                  << " "
                                  << "v" << false << false;
}

void TestFormRequest::enablingRulesFollowServerScriptAndPairs()
{
    QFETCH(QString, server);
    QFETCH(QString, script);
    QFETCH(QString, value0);
    FormRequestEngine &engine = frmRequest();
    engine.setTxtServer(server);
    engine.setTxtScript(script);
    engine.setTxtValue(0, value0);
    QTEST(engine.cmdConnectEnabled(), "connect");
    QTEST(engine.optRequestTypeEnabled(), "method");
    // Only the rows with a blank server or script get here. Clicking a disabled Connect must do
    // nothing at all: no reply and no message.
    if (!engine.cmdConnectEnabled()) {
        engine.clickConnect();
        QVERIFY(!engine.lastReply());
        QVERIFY(m_dialogs->shown().isEmpty());
    }
}

// Of the five pairs filled in, index 7 has a blank value and index 12 a blank name, so only 0, 3
// and 29 are sent. The value at 3 keeps its outer spaces and its raw "&", "=" and "%20", so a
// caller that needs encoding must do it beforehand.
void TestFormRequest::postSendsCountingPairsInIndexOrderUnencoded()
{
    FormRequestEngine &engine = echoEngine();
    engine.setTxtValue(0, QStringLiteral("κείμενο"));
    engine.setTxtName(3, QStringLiteral("b"));
    engine.setTxtValue(3, QStringLiteral(" a&b=c%20 "));
    engine.setTxtName(7, QStringLiteral("blank"));
    engine.setTxtValue(7, QStringLiteral("   "));
    engine.setTxtName(12, QStringLiteral("   "));
    engine.setTxtValue(12, QStringLiteral("orphan"));
    engine.setTxtName(29, QStringLiteral("last"));
    engine.setTxtValue(29, QStringLiteral("z"));
    engine.clickConnect();
    QVERIFY(engine.lastReply());
    const QString body = QStringLiteral("mailtext=κείμενο&b= a&b=c%20 &last=z");
    QCOMPARE(*engine.lastReply(),
             QStringLiteral("POST /echo\napplication/x-www-form-urlencoded\ntst_form_request\n") + body);
    QCOMPARE(engine.pairList().size(), 3);
    QVERIFY(m_dialogs->shown().isEmpty());
}

// The same pairs that a POST carries in its body follow "?" in the target here, leaving the body
// empty.
void TestFormRequest::getPutsPairsIntoObjectName()
{
    FormRequestEngine &engine = echoEngine();
    engine.setOptRequestType(FormRequestEngine::RequestType::Get);
    engine.setTxtValue(0, QStringLiteral("1"));
    engine.setTxtName(1, QStringLiteral("msgid"));
    engine.setTxtValue(1, QStringLiteral("77"));
    engine.clickConnect();
    QCOMPARE(*engine.lastReply(), QStringLiteral("GET /echo?mailtext=1&msgid=77\n\ntst_form_request\n"));
}

// The request type is still the default Post, yet with no counting pair the engine sends a GET
// without a query.
void TestFormRequest::emptyPairListIsBareGet()
{
    FormRequestEngine &engine = echoEngine();
    engine.clickConnect();
    QCOMPARE(*engine.lastReply(), QStringLiteral("GET /echo\n\ntst_form_request\n"));
}

void TestFormRequest::longAndEmptyRepliesAreHandedOnWhole()
{
    state::SendOrigin = SendOrigin::SendWindowRun;
    state::TimGr = QStringLiteral("NAI");
    // Pair 0 is left empty on purpose: that makes the click a GET, and "/big" and "/empty" are
    // registered for GET only. A POST would reach the echo handler.
    FormRequestEngine &engine = frmRequest();
    engine.setTxtScript(QStringLiteral("/big"));
    engine.clickConnect();
    QCOMPARE(*engine.lastReply(), QString(5000, QChar(0x03B1)));

    engine.setTxtScript(QStringLiteral("/empty"));
    engine.clickConnect();
    // An empty body is still a reply: lastReply() holds an empty string, unlike the unset value
    // after a failed connection, and a row update is still produced.
    QCOMPARE(*engine.lastReply(), QString());
    QVERIFY(engine.rowUpdate());
    QCOMPARE(*engine.rowUpdate(), (SendRowUpdate{false, QStringLiteral(" "), QStringLiteral("Πρόβλημα")}));
}

void TestFormRequest::unreachableServerShowsOneMessage()
{
    // The address is copied first because the server object is gone after the reset.
    const QString host = m_server->host();
    m_server.reset();
    // With this origin an answered request yields a row update, as the empty-reply test shows, so
    // its absence below comes from the failed connection.
    state::SendOrigin = SendOrigin::SendWindowRun;
    FormRequestEngine &engine = frmRequest();
    engine.setTxtServer(host);
    engine.setTxtValue(0, QStringLiteral("x"));
    engine.clickConnect();
    // The engine shows nothing itself: its caller tells the user.
    QVERIFY(m_dialogs->shown().isEmpty());
    QVERIFY(engine.cannotConnect());
    QCOMPARE(kCannotConnectText, QStringLiteral("Αδύνατη η σύνδεση με τον κεντρικό Υπολογιστή στο Internet"));
    QCOMPARE(kCannotConnectTitle, QStringLiteral("Αποτυχία"));
    QVERIFY(!engine.lastReply());
    QVERIFY(!engine.rowUpdate());

    // A server name that cannot be a host fails at Connect the same way.
    engine.setTxtServer(QStringLiteral("host:notaport"));
    engine.clickConnect();
    QVERIFY(engine.cannotConnect());
    QVERIFY(m_dialogs->shown().isEmpty());
}

void TestFormRequest::silentServerTimesOutAsFailedSend()
{
    // Replaces init()'s host with the sandbox's, so it must come before frmRequest() loads the
    // engine.
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    sandbox.gateway->setHang(true);
    SaveSetting(keys::StartUp, keys::HttpTimeout, QStringLiteral("1"));
    state::SendOrigin = SendOrigin::SendWindowRun;
    FormRequestEngine &engine = frmRequest();
    engine.setTxtValue(0, QStringLiteral("x"));
    QElapsedTimer clock;
    clock.start();
    engine.clickConnect();
    // A generous ceiling in milliseconds: it proves that the wait ends, not how precisely the
    // timeout is kept.
    QVERIFY(clock.elapsed() < 30000);
    QCOMPARE(engine.lastFailure(), net::Failure::TimedOut);
    QVERIFY(!engine.lastReply());
    QVERIFY(!engine.rowUpdate());
    QVERIFY(m_dialogs->shown().isEmpty());
    SaveSetting(keys::StartUp, keys::HttpTimeout, QString());
}

// Uses the step-by-step calls instead of clickConnect(), and unlike the click these encode names
// and values. Text goes out as Windows-1253 bytes, so "Γ" becomes %C3, a space becomes "+" and "="
// becomes %3D. The second "Message" is dropped and the first value stays.
void TestFormRequest::addNameValueEncodesAndIgnoresDuplicates()
{
    FormRequestEngine &engine = echoEngine();
    QVERIFY(engine.Connect(engine.txtServer()));
    engine.AddNameValue(QStringLiteral("Message"), QStringLiteral("Γειά σου!"));
    engine.AddNameValue(QStringLiteral("Message"), QStringLiteral("second"));
    engine.AddNameValue(QStringLiteral("a b"), QStringLiteral("x=1"));
    QVERIFY(engine.PostRequest(engine.txtScript()));
    engine.Disconnect();
    QVERIFY(engine.lastReply()->endsWith(QStringLiteral("\nMessage=%C3%E5%E9%DC+%F3%EF%F5%21&a+b=x%3D1")));
}

void TestFormRequest::signUpInstancePostsToItsScript()
{
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    // Makes the next frmConnect() load anew and so take the sandbox's host.
    unloadFrmConnect();
    FormRequestEngine &engine = frmConnect();
    const QStringList names = {"Username", "customername", "address", "city", "phone",
                               "email",    "afm",          "doy",     "job",  "device"};
    // The click sends values as they stand, so spaces are already written as %20. The three empty
    // values do not count as pairs and are not sent.
    const QStringList values = {"nikos",        "Νίκος%20Π.", "Οδός%201", "Πάτρα", "+306970001234",
                                "n@example.gr", "",           "",         "",      "Orvanta"};
    for (int i = 0; i < names.size(); ++i) {
        engine.setTxtName(i, names[i]);
        engine.setTxtValue(i, values[i]);
    }
    state::SignUpInProgress = true;
    engine.clickConnect();
    state::SignUpInProgress = false;
    QCOMPARE(*engine.lastReply(), QStringLiteral("OK"));
    QVERIFY(!engine.rowUpdate());
    QVERIFY(!RecordSet::open(sandbox.url("/sms/check.asp?mUsername=nikos")).atEnd());
    // The phone "x" is not the one signed up, so this lookup has to find the account by its email.
    QVERIFY(!RecordSet::open(sandbox.url("/sms/checkmobile.asp?mphone=x&email=n@example.gr")).atEnd());
    QVERIFY(sandbox.log().filter(QStringLiteral("sign-up: account \"nikos\" created; password ")).size() == 1);
}

QTEST_MAIN(TestFormRequest)
#include "tst_form_request.moc"
