// The SMSPost control as a host sees it: created by class name, driven through property and
// member names only, posting to a recording server on loopback.
#include "common/component/component.h"
#include "common/net/codepage.h"
#include "common/ui/scripteddialogs.h"
#include "gateway-sim/gateway_sim.h"
#include "recording_server.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace orv;

namespace {

const QString kClassName = QStringLiteral("Vellamo_SMS_Halberd.SMSPost");

// "Name(arg)" of one step of a host: SendSMS, GetBalance or ViewStatus(id).
QVariant call(QObject *control, const QString &step)
{
    // If no member matches, this text stays in place and differs from the empty QVariant that the
    // callers expect, so a step that was not run cannot pass for a success.
    QVariant result(QStringLiteral("not called"));
    const qsizetype open = step.indexOf(QLatin1Char('('));
    if (open < 0) {
        QMetaObject::invokeMethod(control, step.toLatin1().constData(), Q_RETURN_ARG(QVariant, result));
    } else {
        // For "ViewStatus(4711)" the bracket is at index 10; the rest from index 11 is "4711)",
        // and dropping the last character leaves 4711.
        const QString argument = step.mid(open + 1).chopped(1);
        QMetaObject::invokeMethod(control, step.left(open).toLatin1().constData(), Q_RETURN_ARG(QVariant, result),
                                  Q_ARG(QString, argument));
    }
    return result;
}

// Lists what the control's own class declares, in order of declaration. Starting at the offsets
// leaves out everything inherited from QWidget and QObject.
QStringList names(const QMetaObject *meta, bool properties)
{
    QStringList list;
    if (properties) {
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            list << QLatin1String(meta->property(i).name());
    } else {
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            list << QString::fromLatin1(meta->method(i).methodSignature());
    }
    return list;
}

} // namespace

class TestSMSPost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void surfaceAndMembersOfANewControl();
    void operationsPostTheirPairsAndKeepLeftovers_data();
    void operationsPostTheirPairsAndKeepLeftovers();
    void everyPostIsAPost();
    void replyIsStoredWhole_data();
    void replyIsStoredWhole();
    void failedCallShowsOneBoxAndKeepsTheLastReply_data();
    void failedCallShowsOneBoxAndKeepsTheLastReply();
    void wrongArgumentTypesGiveFalse();
    void hostDrivesTheEngineMembers();
    void postCommandOfTheSurface();
    void sendsReadsBalanceAndStatusAtTheSandboxGateway_data();
    void sendsReadsBalanceAndStatusAtTheSandboxGateway();

private:
    // Looks a part of the control up by object name and gives null when there is none, which the
    // test for a ninth pair relies on.
    template <typename T> T *child(const char *name) const { return m_control->findChild<T *>(QLatin1String(name)); }

    // One server lives through all tests, so init() has to clear its requests and reset its reply.
    RecordingServer m_server;
    ScriptedDialogs *m_dialogs = nullptr;
    QWidget m_host;
    // Becomes null by itself when the control is deleted, whether by cleanup() or by the control's
    // own Exit button.
    QPointer<QWidget> m_control;
};

void TestSMSPost::initTestCase()
{
    // init() creates the control by class name before each test, which needs the registry entry
    // that this tool run writes.
    QProcess regsvr;
    regsvr.start(QStringLiteral(REGSVR_TOOL), {QStringLiteral(VELLAMOSMS_LIBRARY)});
    QVERIFY(regsvr.waitForFinished(30000));
    QCOMPARE(regsvr.exitCode(), 0);
}

void TestSMSPost::init()
{
    // Set anew each time, because some tests point the variable at a closed port, a bad address or
    // the sandbox gateway.
    qputenv("VELLAMO_SMS_HOST", m_server.address().toLatin1());
    m_server.clear();
    m_server.setReply("OK");
    m_dialogs = ScriptedDialogs::install();
    AppError error;
    m_control = createComponent(kClassName, &m_host, &error);
    QVERIFY2(m_control, qPrintable(error.text()));
}

void TestSMSPost::cleanup()
{
    // After the Exit test the pointer is already null, and deleting null does nothing.
    delete m_control;
    // A cursor still overridden here would mean that a call changed it and did not restore it.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestSMSPost::surfaceAndMembersOfANewControl()
{
    QCOMPARE(names(m_control->metaObject(), true), QStringList({"UserName", "Scheduled", "Password", "From", "sTo",
                                                                "Message", "Validity", "sRequestType", "SMSResponse"}));
    // Connect is listed twice because it can be called with one argument or with two.
    QCOMPARE(names(m_control->metaObject(), false),
             QStringList({"Connect(QString,QString)", "Connect(QString)", "Disconnect()", "PostRequest(QString)",
                          "AddNameValue(QString,QString)", "EnableRequestMethod()", "EnableRequest()", "SendSMS()",
                          "GetBalance()", "ViewStatus(QString)"}));
    // Each property starts as an empty string rather than an invalid value; this includes
    // sRequestType, although the POST option is already checked.
    for (const QString &property : names(m_control->metaObject(), true))
        QCOMPARE(m_control->property(property.toLatin1().constData()), QVariant(QString()));

    // The first pair has a name but no value, so it does not count, and GET stays disabled below.
    QCOMPARE(child<QLineEdit>("txtName0")->text(), QStringLiteral("mailtext"));
    for (int i = 0; i < 8; ++i) {
        QVERIFY(child<QLineEdit>(qPrintable(QStringLiteral("txtValue%1").arg(i)))->text().isEmpty());
        if (i > 0)
            QVERIFY(child<QLineEdit>(qPrintable(QStringLiteral("txtName%1").arg(i)))->text().isEmpty());
    }
    // The pairs are numbered 0 to 7; a ninth must not exist.
    QVERIFY(!child<QLineEdit>("txtName8"));
    QVERIFY(child<QLineEdit>("txtServer")->text().isEmpty());
    QVERIFY(child<QLineEdit>("txtScript")->text().isEmpty());
    QCOMPARE(child<QRadioButton>("optRequestType0")->text(), QStringLiteral("POST"));
    QVERIFY(child<QRadioButton>("optRequestType0")->isChecked());
    QCOMPARE(child<QRadioButton>("optRequestType1")->text(), QStringLiteral("GET"));
    QVERIFY(!child<QRadioButton>("optRequestType1")->isEnabled()); // no pair counts yet
    QCOMPARE(child<QPushButton>("cmdConnect")->text(), QStringLiteral("Post Request"));
    QVERIFY(!child<QPushButton>("cmdConnect")->isEnabled()); // no server or script yet
    QCOMPARE(child<QLabel>("lblServer")->text(), QStringLiteral("Server"));

    // Exit unloads the control.
    child<QPushButton>("cmdExit")->click();
    // Keeps the event loop running while it polls, so a deletion that waits for the loop is
    // noticed too.
    QTRY_VERIFY(m_control.isNull());
}

void TestSMSPost::operationsPostTheirPairsAndKeepLeftovers_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("validity");
    QTest::addColumn<QString>("scheduled");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("requests"); // "script body" of each post

    // The message is already percent-encoded when the host sets it and must reach the body
    // unchanged; a second encoding would turn each % into %25.
    const QString sixPairs = QStringLiteral("userid=demo&Password=s3cret&from=ORVANTA&to=+306970000001"
                                            "&message=%CA%E1%EB%E7%EC%DD%F1%E1%20&rid=demo");
    QTest::newRow("send, no validity or schedule: six pairs")
        << "ORVANTA"
        << ""
        << "" << QStringList{"SendSMS"} << QStringList{"/sms/halberd.asp " + sixPairs};
    QTest::newRow("send without sender: no from")
        << ""
        << ""
        << "" << QStringList{"SendSMS"}
        << QStringList{"/sms/halberd.asp userid=demo&Password=s3cret&to=+306970000001"
                       "&message=%CA%E1%EB%E7%EC%DD%F1%E1%20&rid=demo"};
    // Validity and schedule are set but do not show up: GetBalance writes just the first two
    // pairs, and on a fresh control the others are still empty.
    QTest::newRow("fresh balance: two pairs")
        << "ORVANTA"
        << "24"
        << "x" << QStringList{"GetBalance"} << QStringList{"/sms/balance.asp username=demo&Password=s3cret"};
    // The send fills all eight pairs. GetBalance then overwrites pairs 0 and 1 with username and
    // Password, and the other six, from "from" to "Scheduled", stay and are posted again.
    QTest::newRow("balance after send carries the send's leftovers")
        << "ORVANTA"
        << "24"
        << "2026-12-24 10:00" << QStringList{"SendSMS", "GetBalance"}
        << QStringList{"/sms/halberd.asp " + sixPairs + "&validity=24&Scheduled=2026-12-24 10:00",
                       "/sms/balance.asp username=demo&Password=s3cret&from=ORVANTA&to=+306970000001"
                       "&message=%CA%E1%EB%E7%EC%DD%F1%E1%20&rid=demo&validity=24&Scheduled=2026-12-24 10:00"};
    // ViewStatus writes pair 0 alone, so the Password that GetBalance left in pair 1 goes along
    // with msgid.
    QTest::newRow("status after balance: msgid and Password")
        << "ORVANTA"
        << ""
        << "" << QStringList{"GetBalance", "ViewStatus(4711)"}
        << QStringList{"/sms/balance.asp username=demo&Password=s3cret",
                       "/sms/viewstatus.asp msgid=4711&Password=s3cret"};
    // With no earlier call to fill pair 1, the password is not sent even though the property is
    // set.
    QTest::newRow("status on a fresh control: msgid only")
        << "ORVANTA"
        << ""
        << "" << QStringList{"ViewStatus(4711)"} << QStringList{"/sms/viewstatus.asp msgid=4711"};
}

void TestSMSPost::operationsPostTheirPairsAndKeepLeftovers()
{
    QFETCH(QString, from);
    QFETCH(QString, validity);
    QFETCH(QString, scheduled);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, requests);

    m_control->setProperty("UserName", "demo");
    m_control->setProperty("Password", "s3cret");
    m_control->setProperty("From", from);
    m_control->setProperty("sTo", "+306970000001");
    m_control->setProperty("Message", "%CA%E1%EB%E7%EC%DD%F1%E1%20");
    m_control->setProperty("Validity", validity);
    m_control->setProperty("Scheduled", scheduled);
    m_server.setReply("OK 1234");

    for (const QString &step : steps)
        QCOMPARE(call(m_control, step), QVariant());

    QStringList posted;
    for (const RecordingServer::Request &request : m_server.requests()) {
        QCOMPARE(request.method, QStringLiteral("POST"));
        QCOMPARE(request.contentType, QStringLiteral("application/x-www-form-urlencoded"));
        QCOMPARE(request.agent, QStringLiteral("SMSHalberd"));
        // Path and body are joined by a space into the same form as the expected rows, so one
        // comparison covers number, order and content of the posts.
        posted << request.path + QLatin1Char(' ') + QString::fromLatin1(request.body);
    }
    QCOMPARE(posted, requests);
    QCOMPARE(m_control->property("SMSResponse").toString(), QStringLiteral("OK 1234"));
    QVERIFY(m_dialogs->shown().isEmpty());
    // Where the second field pair carries the password, it is masked on the control's face.
    const bool passwordPair = child<QLineEdit>("txtName1")->text() == QStringLiteral("Password");
    // Pair 1 holds the password unless ViewStatus is the first step, as it is in the last row. A
    // ViewStatus that follows GetBalance leaves the pair in place.
    QCOMPARE(passwordPair, steps.first() != QStringLiteral("ViewStatus(4711)"));
    // The masking follows the name of the pair: the same field shows plain text as long as it
    // holds no password.
    QCOMPARE(child<QLineEdit>("txtValue1")->echoMode(), passwordPair ? QLineEdit::Password : QLineEdit::Normal);
    QCOMPARE(child<QLineEdit>("txtValue0")->echoMode(), QLineEdit::Normal);
}

void TestSMSPost::everyPostIsAPost()
{
    m_control->setProperty("UserName", "demo");
    // The host asks for GET, but the operation posts all the same and sets the property back to
    // POST.
    m_control->setProperty("sRequestType", "GET");
    call(m_control, "GetBalance");
    QCOMPARE(m_server.requests().size(), 1);
    QCOMPARE(m_server.requests().first().method, QStringLiteral("POST"));
    // No password was set, so its pair is empty and left out of the body.
    QCOMPARE(m_server.requests().first().body, QByteArray("username=demo"));
    QCOMPARE(m_control->property("sRequestType").toString(), QStringLiteral("POST"));
}

void TestSMSPost::replyIsStoredWhole_data()
{
    QTest::addColumn<QString>("reply");
    QTest::newRow("Greek in Windows-1253") << "Υπόλοιπο: 12,50 €";
    // Seven characters of one byte each, repeated 1000 times, make 7000 bytes; a reply cut off or
    // kept only in part would show.
    QTest::newRow("several thousand bytes") << QString(QStringLiteral("Μήνυμα ")).repeated(1000);
    QTest::newRow("empty") << "";
}

void TestSMSPost::replyIsStoredWhole()
{
    QFETCH(QString, reply);
    // With this text in place first, the row with an empty reply proves that the property was
    // overwritten and not merely left alone.
    m_control->setProperty("SMSResponse", "before");
    // The server sends raw Windows-1253 bytes and names no character set, so the control has to
    // decode them as that code page by itself.
    m_server.setReply(codepage::toWindows1253(reply));
    call(m_control, "GetBalance");
    QCOMPARE(m_control->property("SMSResponse").toString(), reply);
}

void TestSMSPost::failedCallShowsOneBoxAndKeepsTheLastReply_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");

    // Two kinds of failure are told apart. An address that cannot be used gives this text for all
    // three operations, while a post that gets no answer gives a text that depends on the
    // operation.
    const QString connectFailed = QStringLiteral("Αδύνατη η σύνδεση με τον Vellamo Software SMS Halberd");
    const QString checkValues = QStringLiteral("Check Your Values");
    // The first letter of the post failures is the Latin A.
    QTest::newRow("send, unreachable") << closedAddress() << "SendSMS"
                                       << "\x41δύνατη η αποστολή, επικοινωνήστε με τον διαχειριστή σας" << checkValues;
    QTest::newRow("balance, unreachable") << closedAddress() << "GetBalance"
                                          << "\x41δύνατη η επικοινωνία"
                                          << "";
    QTest::newRow("status, unreachable") << closedAddress() << "ViewStatus(1)"
                                         << "\x41δύνατη η επικοινωνία"
                                         << "";
    // 99999 is above the highest port, 65535. The next two rows have a port that is no number and
    // port 0.
    QTest::newRow("send, bad server name") << "127.0.0.1:99999"
                                           << "SendSMS" << connectFailed << checkValues;
    QTest::newRow("balance, bad server name") << "127.0.0.1:x"
                                              << "GetBalance" << connectFailed << checkValues;
    QTest::newRow("status, bad server name") << "127.0.0.1:0"
                                             << "ViewStatus(1)" << connectFailed << checkValues;
}

void TestSMSPost::failedCallShowsOneBoxAndKeepsTheLastReply()
{
    QFETCH(QString, host);
    QFETCH(QString, step);
    QFETCH(QString, text);
    QFETCH(QString, title);

    m_control->setProperty("UserName", "demo");
    m_server.setReply("OK 1");
    // A successful call first puts "OK 1" into SMSResponse, so that the failing call has something
    // to preserve.
    call(m_control, "GetBalance");
    QCOMPARE(m_control->property("SMSResponse").toString(), QStringLiteral("OK 1"));

    // The control was created and has posted before this change, so the host is looked up for each
    // call and not once at creation.
    qputenv("VELLAMO_SMS_HOST", host.toLatin1());
    QCOMPARE(call(m_control, step), QVariant());
    // Comparing the whole list makes sure that one failure brings up one box and no second one.
    QCOMPARE(m_dialogs->messageTexts(), QStringList{text});
    QCOMPARE(m_dialogs->last().message.title, title);
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
    QCOMPARE(m_control->property("SMSResponse").toString(), QStringLiteral("OK 1"));
    // The cursor must be restored on the failure path as well.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestSMSPost::wrongArgumentTypesGiveFalse()
{
    QVariant result;
    // Each expected warning has to be announced before its call and covers one message; the test
    // fails if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such method"));
    // Arguments are matched by exact type: an int is not converted to the QString that ViewStatus
    // takes, so the member is not called.
    QVERIFY(!QMetaObject::invokeMethod(m_control, "ViewStatus", Q_ARG(int, 5)));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such method"));
    QVERIFY(!QMetaObject::invokeMethod(m_control, "SendSMS", Q_ARG(QString, "extra")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such method"));
    bool connected = false;
    QVERIFY(!QMetaObject::invokeMethod(m_control, "Connect", Q_RETURN_ARG(bool, connected), Q_ARG(QPoint, {})));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such method"));
    QVERIFY(!QMetaObject::invokeMethod(m_control, "NoSuchMember"));
    // A rectangle cannot be converted to a string, so the property refuses it and keeps its empty
    // value.
    QVERIFY(!m_control->setProperty("UserName", QVariant::fromValue(QRect(1, 2, 3, 4))));
    QCOMPARE(m_control->property("UserName").toString(), QString());
    QVERIFY(m_server.requests().isEmpty());

    // The control still works afterwards.
    m_control->setProperty("UserName", "demo");
    QVERIFY(QMetaObject::invokeMethod(m_control, "GetBalance", Q_RETURN_ARG(QVariant, result)));
    QCOMPARE(m_server.requests().size(), 1);
}

void TestSMSPost::hostDrivesTheEngineMembers()
{
    bool ok = false;
    const auto connectTo = [this, &ok](const QString &server) {
        // True needs both: the member was found and called, and it returned true itself.
        return QMetaObject::invokeMethod(m_control, "Connect", Q_RETURN_ARG(bool, ok), Q_ARG(QString, server)) && ok;
    };
    const auto postTo = [this, &ok](const QString &script) {
        return QMetaObject::invokeMethod(m_control, "PostRequest", Q_RETURN_ARG(bool, ok), Q_ARG(QString, script)) &&
               ok;
    };

    // A fresh control's pair list is empty: an empty body, still with the content type.
    QVERIFY(connectTo(m_server.address()));
    QVERIFY(postTo("/y.asp"));
    QCOMPARE(m_server.requests().last().method, QStringLiteral("POST"));
    QCOMPARE(m_server.requests().last().body, QByteArray());
    QCOMPARE(m_server.requests().last().contentType, QStringLiteral("application/x-www-form-urlencoded"));

    // AddNameValue encodes; a repeated name is left out.
    QMetaObject::invokeMethod(m_control, "AddNameValue", Q_ARG(QString, "a b"), Q_ARG(QString, "x&y=Γ"));
    QMetaObject::invokeMethod(m_control, "AddNameValue", Q_ARG(QString, "a b"), Q_ARG(QString, "twice"));
    // An empty value is kept in this list and gives "c=", unlike the pairs of the operations,
    // where an empty value drops the pair.
    QMetaObject::invokeMethod(m_control, "AddNameValue", Q_ARG(QString, "c"), Q_ARG(QString, ""));
    QVERIFY(postTo("/x.asp"));
    QCOMPARE(m_server.requests().last().path, QStringLiteral("/x.asp"));
    // The space becomes +, while & and = become %26 and %3D so that they cannot split the pair. Γ
    // is the single byte C3 in Windows-1253. The value "twice" is missing because its name was
    // taken.
    QCOMPARE(m_server.requests().last().body, QByteArray("a+b=x%26y%3D%C3&c="));
    QMetaObject::invokeMethod(m_control, "Disconnect");

    // After Disconnect there is no connection to post on: false, and nothing is sent.
    QVERIFY(!postTo("/x.asp"));
    // The two requests are /y.asp and the first /x.asp.
    QCOMPARE(m_server.requests().size(), 2);
    // The engine members report failure through their return value alone, without a box.
    QVERIFY(m_dialogs->shown().isEmpty());
}

void TestSMSPost::postCommandOfTheSurface()
{
    auto *post = child<QPushButton>("cmdConnect");
    child<QLineEdit>("txtServer")->setText(QStringLiteral("   "));
    child<QLineEdit>("txtScript")->setText(QStringLiteral("/form.asp"));
    // A server name made of blanks counts as missing, so the script alone does not enable the
    // button.
    QVERIFY(!post->isEnabled());

    m_control->setProperty("UserName", "demo");
    m_control->setProperty("sTo", "+306970000001");
    m_server.setReply("posted");
    child<QLineEdit>("txtServer")->setText(m_server.address());
    QVERIFY(post->isEnabled());
    QVERIFY(!child<QRadioButton>("optRequestType1")->isEnabled()); // no pair counts yet
    post->click();
    // The click has written the pairs from the properties, and with pairs that count the GET
    // option becomes available.
    QVERIFY(child<QRadioButton>("optRequestType1")->isEnabled());
    QCOMPARE(m_server.requests().size(), 1);
    QCOMPARE(m_server.requests().first().path, QStringLiteral("/form.asp"));
    // Password, sender and message were not set, so three of the send pairs are left out; rid
    // repeats the user name.
    QCOMPARE(m_server.requests().first().body, QByteArray("userid=demo&to=+306970000001&rid=demo"));
    QCOMPARE(child<QLineEdit>("txtName0")->text(), QStringLiteral("userid"));
    QCOMPARE(m_control->property("SMSResponse").toString(), QStringLiteral("posted"));
    QCOMPARE(m_dialogs->messageTexts(), QStringList{"done"});
    QCOMPARE(m_dialogs->last().message.buttons, Dialogs::Buttons::Ok);

    // Clears the boxes of the previous click, since the comparison below takes in the whole list.
    m_dialogs->clear();
    child<QLineEdit>("txtServer")->setText(closedAddress());
    post->click();
    // The "done" box follows a failed post too, so it says that the command has ended and not that
    // it succeeded.
    QCOMPARE(m_dialogs->messageTexts(), QStringList({"Failed to post response to html or script page", "done"}));
    QCOMPARE(m_dialogs->shown().first().message.title, QStringLiteral("Check Your Values"));

    m_dialogs->clear();
    // 70000 is above the highest port, so this fails at the connect step and not at the post.
    child<QLineEdit>("txtServer")->setText(QStringLiteral("127.0.0.1:70000"));
    post->click();
    QCOMPARE(m_dialogs->messageTexts(), QStringList({"Failed to connect to server", "done"}));
    // Neither of the two failed posts touched the reply of the first one.
    QCOMPARE(m_control->property("SMSResponse").toString(), QStringLiteral("posted"));
}

void TestSMSPost::sendsReadsBalanceAndStatusAtTheSandboxGateway_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("demo account") << "demo" << "demo";
    // These characters have a meaning in a form body. The host sets them raw, so the gateway
    // recognises the account only if they arrive encoded and are decoded to the same text.
    QTest::newRow("account with form characters") << "shop & co" << "a&b=c #%+?";
}

void TestSMSPost::sendsReadsBalanceAndStatusAtTheSandboxGateway()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    sim::GatewaySim gateway;
    QVERIFY2(gateway.start(), qPrintable(gateway.errorString()));
    qputenv("VELLAMO_SMS_HOST", gateway.host().toLatin1());
    // The demo account is there from the start; the other one has to be added with some balance
    // before it can send.
    if (user != QLatin1String("demo"))
        QVERIFY(gateway.addAccount(user, password, 50));
    // Taken before the send, so that the charge can be seen without knowing the price of a
    // message.
    const double before = gateway.balance(user);

    m_control->setProperty("UserName", user);
    m_control->setProperty("Password", password);
    m_control->setProperty("From", "ORVANTA");
    m_control->setProperty("sTo", "+306970000001");
    m_control->setProperty("Message", "%C7%20%C1%D0%CF%D3%D4%CF%CB%C7%20%D4%C5%CB%C5%C9%D9%D3%C5");
    call(m_control, "SendSMS");
    const QString sent = m_control->property("SMSResponse").toString();
    QVERIFY2(sent.startsWith(QStringLiteral("ID=")), qPrintable(sent));
    QCOMPARE(gateway.messageCount(), 1);
    QVERIFY(gateway.balance(user) < before);

    call(m_control, "GetBalance");
    // The gateway answers with two decimals, so 9.5 would read "9.50".
    QCOMPARE(m_control->property("SMSResponse").toString(), QString::number(gateway.balance(user), 'f', 2));
    QCOMPARE(gateway.messageCount(), 1); // the leftover send pairs do not send again

    // "ID=" is three characters long, so what follows from index 3 is the message id: "ID=12"
    // leads to ViewStatus(12).
    call(m_control, "ViewStatus(" + sent.mid(3) + ")");
    // The message may move on between the send and this query, so each of the three states is
    // accepted.
    QVERIFY2(QStringList({"Queued", "Sent", "Delivered"}).contains(m_control->property("SMSResponse").toString()),
             qPrintable(m_control->property("SMSResponse").toString()));
    QVERIFY(m_dialogs->shown().isEmpty());
}

QTEST_MAIN(TestSMSPost)
#include "tst_smspost.moc"
