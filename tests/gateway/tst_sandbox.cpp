/*
 * Tests the simulated gateway itself, which other tests use as their server. Each test starts its
 * own gateway, asks it over HTTP through the program's fetch, POST and download code (one test
 * uses httplib), and compares the answer with a fixed text or with what the gateway object reports
 * directly, such as balance or public key. Settings in sim::Options must be filled in before the
 * Sandbox is built from them, while the setters on sandbox.gateway work on a running one.
 */
#include "app/gateway/web_fetch.h"
#include "app/sending/cost_estimate.h"
#include "app/sending/message_text.h"
#include "common/net/codepage.h"
#include "common/net/download.h"
#include "common/net/http.h"
#include "gateway/sandbox.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <httplib.h>
#include <sodium.h>

using namespace orv;

class TestSandbox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pathsIgnoreCaseAndVersionIsPublished();
    void installerIsSignedWithPublishedKey();
    void publishedInstallerComesFromAFile();
    void lookupAnswers_data();
    void lookupAnswers();
    void statusesMoveFromQueuedToFinal();
    void balanceScriptAnswersPost();
    void sendIsChargedPerSmsAsEstimated_data();
    void sendIsChargedPerSmsAsEstimated();
    void pagesAreGreekHtml_data();
    void pagesAreGreekHtml();
    void failRateAnswersServerError();
    void statePersistsAcrossRestart();
    void connectionStaysOpenForManyRequests();

private:
    // Looks at the body only. Where the HTTP status matters, the tests call fetchUrl() themselves.
    static QString text(const QString &url) { return replyText(fetchUrl(url).body); }
    static QString post(const Sandbox &sandbox, const char *path, const QString &body);
};

// Sends the body as a form over a connection of its own and converts the reply from windows-1253.
// The body goes out as given, so callers escape values that need it. A failed send gives "<no
// reply>", which equals none of the replies expected here, so the comparison fails with a readable
// text.
QString TestSandbox::post(const Sandbox &sandbox, const char *path, const QString &body)
{
    net::HttpClient client(QStringLiteral("tst"));
    auto connection = net::HttpConnection::open(client, sandbox.gateway->host());
    auto request = net::HttpRequest::open(*connection, "POST", QLatin1String(path));
    if (!request->send(QStringLiteral("application/x-www-form-urlencoded"), body))
        return QStringLiteral("<no reply>");
    return codepage::fromWindows1253(request->reply().body);
}

void TestSandbox::pathsIgnoreCaseAndVersionIsPublished()
{
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    // Path letters differ in case from the lower-case request below and must still find the same
    // file.
    QCOMPARE(text(sandbox.url("/UPDATES/Orvanta/CurVersion.TXT")), sim::GatewaySim::programVersionNumber());
    // The published number is the program version without its dots: 1.2.3 would be published as
    // 123.
    QCOMPARE(sim::GatewaySim::programVersionNumber(), QString::fromLatin1(ORVANTA_VERSION).remove('.'));
    sandbox.gateway->setPublishedVersion(QStringLiteral("20337"));
    QCOMPARE(text(sandbox.url("/updates/orvanta/curversion.txt")), QStringLiteral("20337"));
    QCOMPARE(fetchUrl(sandbox.url("/sms/nothing.asp")).status, 404);
}

void TestSandbox::installerIsSignedWithPublishedKey()
{
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    QTemporaryDir dir;
    net::Download download;
    // The spy is connected before the download starts. wait() then runs the event loop, which the
    // download needs to make progress, for at most ten seconds.
    QSignalSpy complete(&download, &net::Download::DownloadComplete);
    download.StartDownload(sandbox.url("/Updates/orvanta/Setup.exe"), dir.filePath("setup.exe"), false, true);
    QVERIFY(complete.wait(10000));
    QFile file(dir.filePath("setup.exe"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray installer = file.readAll();
    QVERIFY(installer.startsWith("#!/bin/sh"));

    // The key is published as hex text, so 64 characters give the 32 bytes that libsodium expects.
    const QByteArray key = QByteArray::fromHex(fetchUrl(sandbox.url("/updates/orvanta/pubkey.txt")).body);
    QCOMPARE(key.size(), int(crypto_sign_PUBLICKEYBYTES));
    QCOMPARE(QString::fromLatin1(key.toHex()), sandbox.gateway->publicKeyHex());
    // The size is tested first because crypto_sign_verify_detached() takes no signature length and
    // reads crypto_sign_BYTES bytes. A shorter body, such as an error text, would be read past its
    // end. A result of 0 means the signature fits.
    const auto verifies = [&](const QByteArray &signature) {
        return signature.size() == crypto_sign_BYTES &&
               crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                           reinterpret_cast<const unsigned char *>(installer.constData()),
                                           size_t(installer.size()),
                                           reinterpret_cast<const unsigned char *>(key.constData())) == 0;
    };
    QVERIFY(verifies(fetchUrl(sandbox.url("/Updates/orvanta/Setup.exe.sig")).body));
    // Only the signature is fetched again; installer and key are those read above. The check
    // therefore fails because of the signature alone.
    sandbox.gateway->setBadSignature(true);
    QVERIFY(!verifies(fetchUrl(sandbox.url("/Updates/orvanta/Setup.exe.sig")).body));
}

void TestSandbox::publishedInstallerComesFromAFile()
{
    QTemporaryDir dir;
    const QByteArray package = QByteArrayLiteral("!<arch>\ndebian-binary   ") + QByteArray(4000, '\x7f');
    QFile file(dir.filePath("orvanta_1.0.1_amd64.deb"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(package);
    file.close();

    sim::Options options;
    // The file is served under the fixed path Setup.exe whatever its own name and type are.
    options.installerPath = file.fileName();
    Sandbox sandbox(options);
    QVERIFY(sandbox.started);
    QCOMPARE(fetchUrl(sandbox.url("/Updates/orvanta/Setup.exe")).body, package);
    const QByteArray signature = fetchUrl(sandbox.url("/Updates/orvanta/Setup.exe.sig")).body;
    const QByteArray key = QByteArray::fromHex(sandbox.gateway->publicKeyHex().toLatin1());
    QCOMPARE(signature.size(), int(crypto_sign_BYTES));
    // Verified against the bytes written to the file, so the signature must cover exactly the
    // package and not the built-in installer script.
    QCOMPARE(crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                         reinterpret_cast<const unsigned char *>(package.constData()),
                                         size_t(package.size()),
                                         reinterpret_cast<const unsigned char *>(key.constData())),
             0);

    options.installerPath = dir.filePath("missing.deb");
    // A bare GatewaySim is used because start() has to fail here and its error text is then
    // examined. The text must name the file that could not be used.
    sim::GatewaySim missing(options);
    QVERIFY(!missing.start());
    QVERIFY2(missing.errorString().contains("missing.deb"), qPrintable(missing.errorString()));
}

void TestSandbox::lookupAnswers_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("reply");
    // The second field tells whether the number was ported. The third follows the prefix (697
    // Cosmote, 694 Vodafone, 693 Wind) and the fourth names the present network, which stays empty
    // for an unknown subscriber.
    QTest::newRow("plain") << "userid=demo&password=demo&msisdn=306971234567"
                           << "OK|NO|Cosmote|Cosmote|Greece";
    QTest::newRow("configured unknown") << "userid=demo&password=demo&msisdn=306941112223"
                                        << "OK|Unknown Subscriber|Vodafone||Greece";
    // This number is not in unknownNumbers below; its last four digits alone make it unknown.
    QTest::newRow("ending in 0000") << "userid=demo&password=demo&msisdn=306930000000"
                                    << "OK|Unknown Subscriber|Wind||Greece";
    QTest::newRow("configured ported") << "userid=demo&password=demo&msisdn=306971112223"
                                       << "OK|YES|Cosmote|Vodafone|Greece";
    QTest::newRow("wrong password") << "userid=demo&password=x&msisdn=306971234567"
                                    << "ERR: Invalid username or password or no credit";
}

void TestSandbox::lookupAnswers()
{
    QFETCH(QString, query);
    sim::Options options;
    options.unknownNumbers = {QStringLiteral("306941112223")};
    options.portedNumbers = {QStringLiteral("306971112223")};
    Sandbox sandbox(options);
    QVERIFY(sandbox.started);
    QTEST(text(sandbox.url("/sms/halberd_hlr.asp?") + query), "reply");
    // A lookup costs 0.006, also when the subscriber is unknown, which leaves 49.994. The
    // condition goes by the row name: renaming "wrong password" would apply the balance check to a
    // refused lookup.
    if (!QByteArray(QTest::currentDataTag()).startsWith("wrong"))
        QCOMPARE(sandbox.gateway->balance("demo"), 50 - 0.006);
}

void TestSandbox::statusesMoveFromQueuedToFinal()
{
    sim::Options options;
    // Must be short enough for the five-second wait below, yet long enough for the first status
    // query to find the message still queued.
    options.deliverySeconds = 1;
    Sandbox sandbox(options);
    QVERIFY(sandbox.started);
    // Sends one message and cuts the leading "ID=" from the reply, so "ID=5000001" gives 5000001,
    // the form in which viewstatus.asp takes it.
    const auto send = [&](const QString &to, const QString &extra = QString()) {
        return post(sandbox, "/sms/halberd.asp",
                    QStringLiteral("Userid=demo&Password=demo&From=Shop&To=%1&Message=Hi").arg(to) + extra)
            .mid(3);
    };
    const QString delivered = send("306971234567");
    // A recipient ending in 0000 ends up as Failed.
    const QString failed = send("306970000000");
    // The date lies far ahead, so this message stays Scheduled while the first one moves on.
    const QString later = send("306971234567", QStringLiteral("&DelayUntil=5/3/2099%2009:05:00"));
    const auto status = [&](const QString &id, const QString &number = QString()) {
        return text(sandbox.url("/sms/viewstatus.asp?msgid=") + id + (number.isEmpty() ? "" : "&number=" + number));
    };
    // Has to come right after the sends: once the delivery second is over, the answer is no longer
    // Queued.
    QCOMPARE(status(delivered), QStringLiteral("Queued"));
    QCOMPARE(status(later), QStringLiteral("Scheduled"));
    QTRY_COMPARE_WITH_TIMEOUT(status(delivered), QStringLiteral("Delivered"), 5000);
    // The number matches with a leading plus although the message was sent without one.
    QCOMPARE(status(failed, "+306970000000"), QStringLiteral("Failed"));
    // When a number is given, it must belong to the message; a correct id with another number
    // finds nothing.
    QCOMPARE(status(delivered, "306990000001"), QStringLiteral("Not Found"));
    // Blanks and a line break around the id are ignored.
    QCOMPARE(status(" " + delivered + "\r\n"), QStringLiteral("Delivered"));
    QCOMPARE(status("999"), QStringLiteral("Not Found"));
}

void TestSandbox::balanceScriptAnswersPost()
{
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    // The amount comes with two decimals and a point, unlike the price page below, which writes a
    // decimal comma.
    QCOMPARE(post(sandbox, "/sms/balance.asp", "username=demo&Password=demo"), QStringLiteral("50.00"));
    QCOMPARE(post(sandbox, "/sms/balance.asp", "username=demo&Password=no"),
             QStringLiteral("ERR: Invalid username or password"));
    QCOMPARE(post(sandbox, "/sms/viewstatus.asp", "msgid=1&Password=demo"), QStringLiteral("Not Found"));
}

void TestSandbox::sendIsChargedPerSmsAsEstimated_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("sms");
    // One SMS holds 159 characters, so the 160th starts a second one. The euro sign counts as two:
    // 80 of them weigh 160 and need two SMS. In a longer message each part holds 153, so 306 = 2 *
    // 153 still fits in two.
    QTest::newRow("159 letters") << QString(159, u'α') << 1;
    QTest::newRow("160 letters") << QString(160, u'α') << 2;
    QTest::newRow("170 letters") << QString(170, u'α') << 2;
    QTest::newRow("80 euro signs") << QString(80, u'€') << 2;
    QTest::newRow("306 letters") << QString(306, u'α') << 2;
}

// The sandbox charges a message as many SMS as the program's counter and estimate say it is.
void TestSandbox::sendIsChargedPerSmsAsEstimated()
{
    QFETCH(QString, text);
    QFETCH(int, sms);
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    // Read before the send, since the charge is taken as the difference between the two balances.
    const double before = sandbox.gateway->balance("demo");
    const QString reply = post(sandbox, "/sms/halberd.asp",
                               "Userid=demo&Password=demo&From=Shop&To=306971234567&Message=" +
                                   messagetext::escapeMessage(text));
    QVERIFY2(reply.startsWith("ID="), qPrintable(reply));
    const double charged = before - sandbox.gateway->balance("demo");
    QCOMPARE(messagetext::count(text).messages, sms);
    // The same prices as the demo account has. For the 697 number that is 0.045 per SMS, so two
    // SMS must come to 0.09 in the estimate and in the charge.
    const costestimate::Prices prices{0.045, 0.045, 0.045, 0.05};
    const costestimate::Estimate estimate =
        costestimate::estimateUnpersonalised(text, {QStringLiteral("+306971234567")}, prices);
    QCOMPARE(estimate.sms, qint64(sms));
    // The charge is a difference of two doubles near 50 and carries a rounding error, so it is
    // compared within a tolerance.
    QVERIFY2(qAbs(charged - estimate.cost) < 1e-6, qPrintable(QString::number(charged)));
}

void TestSandbox::pagesAreGreekHtml_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("news") << "/sms/rss.asp"
                          << "Νέα";
    QTest::newRow("password recovery") << "/sms/passwordretr.asp"
                                       << "Ανάκτηση κωδικού";
    QTest::newRow("prices") << "/sms/registervel.asp"
                            << "0,045 €";
    QTest::newRow("api") << "/Gateway/smsgatewayhalberd.html"
                         << "HTTP API";
    QTest::newRow("credit card") << "/sms/selectuser.aspx"
                                 << "πιστωτική";
    QTest::newRow("paypal") << "/sms/paypal_buy_sms.htm"
                            << "PayPal";
    QTest::newRow("web sending") << "/"
                                 << "χωρίς το πρόγραμμα";
    QTest::newRow("live report") << "/sms/smslogin.aspx?mail=demo&password=demo"
                                 << "Live αναφορά";
    QTest::newRow("live report refused") << "/sms/smslogin.aspx?mail=demo&password=x"
                                         << "Λάθος στοιχεία";
    // The page expects each letter of the password moved on by three: d, e, m, o become g, h, p,
    // r. Sent in clear, "demo" is therefore refused in the next row.
    QTest::newRow("profile, shifted password") << "/sms/profile.aspx?username=demo&pwd=ghpr"
                                               << "Κατάστημα Δοκιμών";
    QTest::newRow("profile, clear password") << "/sms/profile.aspx?username=demo&pwd=demo"
                                             << "Λάθος στοιχεία";
}

void TestSandbox::pagesAreGreekHtml()
{
    QFETCH(QString, path);
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    const net::Reply reply = fetchUrl(sandbox.url(path));
    // Refusals arrive with status 200 as well, so only the text of the page tells them from a
    // success.
    QCOMPARE(reply.status, 200);
    // The pages are windows-1253 bytes; the Greek texts can be found only after conversion.
    const QString page = codepage::fromWindows1253(reply.body);
    QVERIFY(page.contains("charset=\"windows-1253\""));
    QFETCH(QString, expected);
    QVERIFY2(page.contains(expected), qPrintable(page));
}

void TestSandbox::failRateAnswersServerError()
{
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    sandbox.gateway->setFailRate(1);
    const net::Reply reply = fetchUrl(sandbox.url("/sms/halberd.asp?Userid=demo"));
    QCOMPARE(reply.status, 500);
    QVERIFY(reply.body.contains("500 - Internal server error."));
    QCOMPARE(fetchUrl(sandbox.url("/updates/orvanta/curversion.txt")).status, 200); // files are not affected
    // The request carried a query, but the logged path ends before it. The filter text would not
    // match if the query were logged.
    QVERIFY(sandbox.log().filter(" /sms/halberd.asp -> 500").size() == 1);
    QVERIFY(sandbox.log().filter("password").isEmpty());
}

void TestSandbox::statePersistsAcrossRestart()
{
    QTemporaryDir dir;
    sim::Options options;
    // The directory belongs to the whole test, so the state file outlives the first sandbox.
    options.statePath = dir.filePath("state.sqlite");
    QString key;
    {
        Sandbox sandbox(options);
        QVERIFY(sandbox.started);
        key = sandbox.gateway->publicKeyHex();
        QCOMPARE(post(sandbox, "/sms/halberd.asp", "Userid=demo&Password=demo&To=306931234567&Message=x"),
                 QStringLiteral("ID=5000001"));
    }
    Sandbox sandbox(options);
    QVERIFY(sandbox.started);
    // Key, balance and message counter must all come back from the file: 50 - 0.045 = 49.955, and
    // id 5000002 follows 5000001.
    QCOMPARE(sandbox.gateway->publicKeyHex(), key);
    QCOMPARE(sandbox.gateway->balance("demo"), 49.955);
    QCOMPARE(post(sandbox, "/sms/halberd.asp", "Userid=demo&Password=demo&To=306931234567&Message=x"),
             QStringLiteral("ID=5000002"));
}

void TestSandbox::connectionStaysOpenForManyRequests()
{
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    // With keep-alive this client reuses its connection for the following requests as long as the
    // server leaves it open.
    httplib::Client client("127.0.0.1", sandbox.gateway->port());
    client.set_keep_alive(true);
    // A server that ends a connection says so with "Connection: close" on its last reply.
    for (int i = 0; i < 50; ++i) {
        const httplib::Result result = client.Get("/updates/orvanta/curversion.txt");
        // The result is empty when the request itself failed and must be tested before it is
        // dereferenced.
        QVERIFY(result);
        QCOMPARE(result->get_header_value("Connection"), std::string());
    }
    client.stop();
}

QTEST_MAIN(TestSandbox)
#include "tst_sandbox.moc"
