/*
 * Runs the HTTP client code against a real server on the local machine, which is started afresh
 * for each test, and checks both what arrives there and what the client makes of the reply. The
 * lower-level tests go through HttpClient, HttpConnection and HttpRequest in that order, others
 * use the one-call get(), and the last group drives Download through its signals. Handlers run on
 * the server's threads, so whatever they share with a test is locked or atomic. The text tables
 * need no server and fix how Greek text becomes Windows-1253 bytes in URLs and forms.
 */
#include "common/net/codepage.h"
#include "common/net/download.h"
#include "common/net/formtext.h"
#include "common/net/http.h"
#include "net/testserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace orv;
using namespace orv::net;

class TestHttp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each test function, and for a test with a
    // table around each row, so no request or connection state passes from one to the next.
    void init();
    void cleanup();

    void connectionParsesHostAndPort_data();
    void connectionParsesHostAndPort();
    void postSendsAgentContentTypeAndWindows1253Body();
    void getPutsQueryInObjectNameWithoutHeader();
    void replyIsReadInPiecesAndDecoded();
    void postsShareOneKeptAliveConnection();
    void unreachableServerFailsTheSend();
    void silentServerTimesOut();
    void replyCutShortHandsOnWhatWasRead();
    void wholeReplyGetKeepsErrorStatusAndBody();
    void tooLongReplyFails();
    void urlFromTextEscapesOnlyWhatCannotStand_data();
    void urlFromTextEscapesOnlyWhatCannotStand();
    void encodeFormText_data();
    void encodeFormText();
    void escapeQueryValue_data();
    void escapeQueryValue();
    void downloadWritesFileWithProgress();
    void downloadOfMissingFileAbortsAndLeavesNoFile();
    void downloadOfUnreachableHostAborts();
    void stoppedDownloadIsCancelled();

private:
    std::unique_ptr<TestServer> m_server;
    // The last request that reached /echo. A server thread writes it and the test reads it, so
    // both sides hold m_mutex while they touch it.
    httplib::Request m_last;
    std::mutex m_mutex;
};

void TestHttp::init()
{
    m_server = std::make_unique<TestServer>();
    // Answers with the request body behind a short Greek prefix given as raw Windows-1253 bytes. A
    // reply decoded with the wrong code page would therefore show at once.
    auto echo = [this](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(m_mutex);
        m_last = req;
        res.set_content(std::string("\xCF\xCA ") + req.body, "text/plain; charset=windows-1253"); // "ΟΚ "
    };
    m_server->server.Post("/echo", echo);
    m_server->server.Get("/echo", echo);
    m_server->server.Get("/missing", [](const httplib::Request &, httplib::Response &res) {
        res.status = 404;
        res.set_content("<html>not here</html>", "text/html");
    });
    // The size comes from the query, so one route serves the tests of length limits and of
    // downloads.
    m_server->server.Get("/big", [](const httplib::Request &req, httplib::Response &res) {
        const size_t size = std::stoul(req.get_param_value("size"));
        res.set_content(std::string(size, 'x'), "application/octet-stream");
    });
    // Returns the client's own port. Two requests that see the same number came over the same
    // connection.
    m_server->server.Get("/port", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(std::to_string(req.remote_port), "text/plain");
    });
    // Returns once the server is running, so a test can connect straight away. The port in host()
    // and url() is known only from here on.
    m_server->start();
}

void TestHttp::cleanup()
{
    // The destructor closes idle client connections, stops the server and joins its thread, so no
    // handler writes to m_last after this. Tests that have already reset the pointer are not
    // disturbed, because resetting an empty one does nothing.
    m_server.reset();
}

void TestHttp::connectionParsesHostAndPort_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // Without a port the connection falls back to 80. The next row also has blanks around the
    // address, which must be trimmed before it is taken apart.
    QTest::newRow("plain host") << "gateway.example.gr" << true << "gateway.example.gr" << 80;
    QTest::newRow("with port") << " 127.0.0.1:8081 " << true << "127.0.0.1" << 8081;
    QTest::newRow("bad port") << "host:abc" << false << "" << 0;
    // Port 0 is refused although it is a number, and so is an address that carries a path. In
    // these cases open() gives a null pointer.
    QTest::newRow("port zero") << "host:0" << false << "" << 0;
    QTest::newRow("blank") << "   " << false << "" << 0;
    QTest::newRow("path") << "host/sms" << false << "" << 0;
}

void TestHttp::connectionParsesHostAndPort()
{
    QFETCH(QString, server);
    QFETCH(bool, valid);
    HttpClient client(QStringLiteral("tst"));
    const auto connection = HttpConnection::open(client, server);
    QCOMPARE(connection != nullptr, valid);
    if (connection) {
        QCOMPARE(connection->host(),
                 QTest::currentDataTag() == QByteArray("plain host") ? "gateway.example.gr" : "127.0.0.1");
        // QTEST compares with the column of the current row and needs the same type, hence the
        // conversion to int.
        QTEST(int(connection->port()), "port");
    }
}

void TestHttp::postSendsAgentContentTypeAndWindows1253Body()
{
    HttpClient client(QStringLiteral("orvanta"));
    auto connection = HttpConnection::open(client, m_server->host());
    QVERIFY(connection);
    auto request = HttpRequest::open(*connection, "POST", QStringLiteral("/echo"));
    QVERIFY(request);
    // The body goes out exactly as given, converted to Windows-1253 but not percent-escaped.
    // Escaping the values is left to the caller.
    const QString body = QStringLiteral("Message=Γειά σου&To=3069");
    QVERIFY(request->send(QStringLiteral("application/x-www-form-urlencoded"), body));
    QCOMPARE(request->reply().status, 200);

    std::lock_guard lock(m_mutex);
    QCOMPARE(m_last.method, std::string("POST"));
    QCOMPARE(m_last.get_header_value("User-Agent"), std::string("orvanta"));
    QCOMPARE(m_last.get_header_value("Content-Type"), std::string("application/x-www-form-urlencoded"));
    const QByteArray expected = codepage::toWindows1253(body);
    QCOMPARE(QByteArray::fromStdString(m_last.body), expected);
    // The length counts encoded bytes. This body has 24 characters and so 24 bytes in
    // Windows-1253, while UTF-8 would need 31 because of the seven Greek letters.
    QCOMPARE(m_last.get_header_value("Content-Length"), std::to_string(expected.size()));
}

void TestHttp::getPutsQueryInObjectNameWithoutHeader()
{
    HttpClient client(QStringLiteral("orvanta"));
    auto connection = HttpConnection::open(client, m_server->host());
    auto request = HttpRequest::open(*connection, "GET", QStringLiteral("/echo?a=1&b=Ωx"));
    QVERIFY(request);
    QVERIFY(request->send());
    std::lock_guard lock(m_mutex);
    QCOMPARE(m_last.method, std::string("GET"));
    QCOMPARE(m_last.get_param_value("a"), std::string("1"));
    // The server has already undone the escaping of the query, so the comparison sees the bare
    // byte. The hex escape in the literal ends before the x, which is not a hex digit.
    QCOMPARE(m_last.get_param_value("b"), std::string("\xD9x")); // the Windows-1253 byte of Ω
    // A request sent without content must not announce a content type either.
    QVERIFY(!m_last.has_header("Content-Type"));
    QVERIFY(m_last.body.empty());
}

void TestHttp::replyIsReadInPiecesAndDecoded()
{
    HttpClient client(QStringLiteral("orvanta"));
    auto connection = HttpConnection::open(client, m_server->host());
    auto request = HttpRequest::open(*connection, "POST", QStringLiteral("/echo"));
    // The reply is 3 bytes of prefix plus these 3000, so 3003 in all. With a buffer of 1024 that
    // makes reads of 1024, 1024 and 955 bytes, the three counted at the end.
    const QString body = QString(3000, QLatin1Char('y'));
    QVERIFY(request->send(QStringLiteral("application/x-www-form-urlencoded"), body));
    QString text;
    char piece[1024];
    qint64 n = 0;
    int reads = 0;
    while ((n = request->read(piece, sizeof piece)) > 0) {
        QVERIFY(n <= 1024);
        // Decoding piece by piece works because Windows-1253 uses one byte per character, so no
        // character can be split between two reads.
        text += codepage::fromWindows1253(QByteArray(piece, n));
        ++reads;
    }
    QCOMPARE(text, QStringLiteral("ΟΚ ") + body);
    QCOMPARE(reads, 3);
}

void TestHttp::postsShareOneKeptAliveConnection()
{
    // The first reply has to be finished before its connection can be used again, which is why the
    // two requests run one after the other.
    const Reply first = get(m_server->url("/port"));
    const Reply second = get(m_server->url("/port"));
    QVERIFY(first.ok() && second.ok());
    QCOMPARE(second.body, first.body);
}

void TestHttp::unreachableServerFailsTheSend()
{
    // The port is noted before the server goes, so the address is one where a server was listening
    // a moment ago.
    const int port = m_server->port;
    m_server.reset(); // nothing listens there any more
    HttpClient client(QStringLiteral("orvanta"));
    auto connection = HttpConnection::open(client, QStringLiteral("127.0.0.1:%1").arg(port));
    auto request = HttpRequest::open(*connection, "POST", QStringLiteral("/echo"));
    QVERIFY(!request->send(QStringLiteral("application/x-www-form-urlencoded"), QStringLiteral("a=b")));
    QCOMPARE(request->failure(), Failure::Unreachable);
    char piece[16];
    // After a failed send there is no reply, and reading reports the end at once instead of
    // waiting.
    QCOMPARE(request->read(piece, sizeof piece), 0);
}

void TestHttp::silentServerTimesOut()
{
    // Declared before the server, so they are destroyed after it. The handler refers to them until
    // the server's destructor has joined its thread.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    // Routes go in before the server starts: one added to a running server races its threads.
    TestServer server;
    server.server.Post("/hang", [&](const httplib::Request &, httplib::Response &res) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        res.set_content("late", "text/plain");
    });
    server.start();
    HttpClient client(QStringLiteral("orvanta"));
    // The handler never answers on its own, so this limit is what ends the send. The bound of 30
    // seconds below is wide on purpose: it has to hold on a slow machine too.
    client.setTimeoutSeconds(1);
    auto connection = HttpConnection::open(client, server.host());
    auto request = HttpRequest::open(*connection, "POST", QStringLiteral("/hang"));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!request->send(QStringLiteral("application/x-www-form-urlencoded"), QStringLiteral("a=b")));
    QCOMPARE(request->failure(), Failure::TimedOut);
    QVERIFY(clock.elapsed() < 30000);
    {
        // The flag is changed under the mutex, so the handler cannot miss it between testing it
        // and going to sleep. Without the release, the handler would still be waiting when the
        // server is stopped and joined at the end of the test.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
}

// The server announces 200 bytes and closes the connection after 16: the 16 are the reply.
void TestHttp::replyCutShortHandsOnWhatWasRead()
{
    // Routes go in before the server starts: one added to a running server races its threads.
    TestServer server;
    server.server.Post("/cut", [](const httplib::Request &, httplib::Response &res) {
        res.set_content_provider(200, "text/plain", [](size_t, size_t, httplib::DataSink &sink) {
            sink.write("OK 12345 Credits", 16);
            return false; // the server drops the connection
        });
    });
    server.start();
    HttpClient client(QStringLiteral("orvanta"));
    auto connection = HttpConnection::open(client, server.host());
    auto request = HttpRequest::open(*connection, "POST", QStringLiteral("/cut"));
    // The send counts as successful, since the status and headers arrived whole. The missing bytes
    // concern only the body.
    QVERIFY(request->send(QStringLiteral("application/x-www-form-urlencoded"), QStringLiteral("a=b")));
    QCOMPARE(request->reply().status, 200);
    char piece[1024];
    // The read fills the buffer while the arguments are evaluated, before the constructor copies
    // from it. The next read then returns 0, the ordinary end of a reply.
    QCOMPARE(QByteArray(piece, request->read(piece, sizeof piece)), QByteArray("OK 12345 Credits"));
    QCOMPARE(request->read(piece, sizeof piece), 0);
}

void TestHttp::wholeReplyGetKeepsErrorStatusAndBody()
{
    const Reply reply = get(m_server->url("/missing"));
    QCOMPARE(reply.status, 404);
    // A 404 is still an answer: the status and the server's own page are kept for the caller. A
    // text that is no URL is reported through the failure field instead.
    QVERIFY(reply.answered());
    QCOMPARE(reply.body, QByteArray("<html>not here</html>"));

    const Reply bad = get(QStringLiteral("not a url"));
    QCOMPARE(bad.failure, Failure::InvalidAddress);
}

void TestHttp::tooLongReplyFails()
{
    RequestOptions options;
    options.maxBytes = 100000;
    // 99,000 bytes stay under the limit of 100,000 and come back whole. The 3,000,000 of the next
    // request exceed it and give a failure instead of a shortened body.
    QCOMPARE(get(m_server->url("/big?size=99000"), options).body.size(), 99000);
    QCOMPARE(get(m_server->url("/big?size=3000000"), options).failure, Failure::TooLarge);
}

void TestHttp::urlFromTextEscapesOnlyWhatCannotStand_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("plain") << "http://h/sms/x.asp?a=1&b=2" << QByteArray("http://h/sms/x.asp?a=1&b=2");
    QTest::newRow("port") << "http://h:8080/x" << QByteArray("http://h:8080/x");
    QTest::newRow("blank") << "http://h/x?m=a b" << QByteArray("http://h/x?m=a%20b");
    // Escapes already present are left alone, so %20 does not turn into %2520. A percent sign that
    // starts no valid escape, as in the next row, becomes %25.
    QTest::newRow("own escapes kept") << "http://h/x?m=a%20b%2B" << QByteArray("http://h/x?m=a%20b%2B");
    QTest::newRow("lone percent") << "http://h/x?m=5%" << QByteArray("http://h/x?m=5%25");
    // Greek in a URL is escaped from its Windows-1253 byte, one escape per letter. Qt's usual
    // UTF-8 escaping would give two.
    QTest::newRow("greek") << "http://h/x?u=Γ" << QByteArray("http://h/x?u=%C3");
}

void TestHttp::urlFromTextEscapesOnlyWhatCannotStand()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(urlFromText(text).toEncoded(), encoded);
}

void TestHttp::encodeFormText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    // In form text a blank becomes a plus sign, while an ampersand or an equals sign inside a
    // value has to be escaped so that it does not end the field.
    QTest::newRow("blank and ampersand") << "a b&c"
                                         << "a+b%26c";
    QTest::newRow("equals") << "x=1"
                            << "x%3D1";
    QTest::newRow("tab") << "\t"
                         << "%09";
    // The input is taken as plain text, so a percent sign is escaped even where it looks like the
    // start of an escape. This is the opposite of what urlFromText does.
    QTest::newRow("percent") << "%0A"
                             << "%250A";
    QTest::newRow("greek") << "Γειά σου!"
                           << "%C3%E5%E9%DC+%F3%EF%F5%21";
    QTest::newRow("empty") << ""
                           << "";
    // A character with no place in Windows-1253 becomes a question mark, which is then escaped as
    // %3F. The accented Latin letter below goes the same way.
    QTest::newRow("unmappable") << "Ж"
                                << "%3F";
    QTest::newRow("latin accent") << "é"
                                  << "%3F";
}

void TestHttp::encodeFormText()
{
    QFETCH(QString, text);
    // The namespace is needed here: inside this class the plain name would find the test method,
    // not the function under test.
    QTEST(net::encodeFormText(text), "encoded");
}

void TestHttp::escapeQueryValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain value unchanged") << "demo_user-1.x@mail.gr"
                                           << "demo_user-1.x@mail.gr";
    // A bare plus sign in a query is commonly read as a blank, so the number would lose its prefix
    // if it were not escaped.
    QTest::newRow("plus of a number") << "+306971234567"
                                      << "%2B306971234567";
    // A blank becomes %20 here and not a plus sign, unlike in form text.
    QTest::newRow("parameter characters") << "a&b=c#d%e?f g"
                                          << "a%26b%3Dc%23d%25e%3Ff%20g";
    QTest::newRow("greek") << "Ωμέγα"
                           << "%D9%EC%DD%E3%E1";
    QTest::newRow("unmappable") << "Ж"
                                << "%3F";
}

void TestHttp::escapeQueryValue()
{
    QFETCH(QString, value);
    QTEST(net::escapeQueryValue(value), "escaped");
}

void TestHttp::downloadWritesFileWithProgress()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("setup.exe"));
    Download download;
    // The spies are connected before the download starts, so no early signal is missed.
    QSignalSpy started(&download, &Download::DownloadStarted);
    QSignalSpy progress(&download, &Download::DownloadProgress);
    QSignalSpy complete(&download, &Download::DownloadComplete);
    QSignalSpy aborted(&download, &Download::DownloadAborted);
    download.StartDownload(m_server->url("/big?size=200000"), target, false, true);
    QVERIFY(download.isRunning());
    // Aimed at the missing file on purpose: had this call replaced the first download, the test
    // would see an abort instead of a complete file, or a second start signal.
    download.StartDownload(m_server->url("/missing"), target, false, true); // ignored while running
    // Waiting runs the event loop, which the download needs in order to make progress and deliver
    // its signals.
    QVERIFY(complete.wait(10000));
    QCOMPARE(started.count(), 1);
    QVERIFY(progress.count() >= 1);
    // The last progress signal carries the bytes so far and the total, and both must have reached
    // the full 200,000.
    QCOMPARE(progress.last().at(0).toInt(), 200000);
    QCOMPARE(progress.last().at(1).toInt(), 200000);
    QCOMPARE(aborted.count(), 0);
    QCOMPARE(QFileInfo(target).size(), 200000);
    QVERIFY(!download.isRunning());
}

void TestHttp::downloadOfMissingFileAbortsAndLeavesNoFile()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("setup.exe"));
    // An older file lies at the target beforehand, so the final check shows that it is removed and
    // not merely that no new one was written.
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old installer");
    old.close();
    Download download;
    QSignalSpy started(&download, &Download::DownloadStarted);
    QSignalSpy aborted(&download, &Download::DownloadAborted);
    download.StartDownload(m_server->url("/missing"), target, false, true);
    QVERIFY(aborted.wait(10000));
    // The start is announced even though the server then answers 404, so a listener gets started
    // followed by aborted.
    QCOMPARE(started.count(), 1);
    QCOMPARE(aborted.first().at(0).toUInt(), DownloadStatus::ObjectNotFound);
    QCOMPARE(aborted.first().at(1).toString(), QStringLiteral("Το αρχείο δεν βρέθηκε."));
    QVERIFY(!QFile::exists(target));
}

void TestHttp::downloadOfUnreachableHostAborts()
{
    // The address contains the server's port, so it has to be built while the server still exists.
    const QString url = m_server->url("/big?size=10");
    m_server.reset();
    QTemporaryDir dir;
    Download download;
    QSignalSpy aborted(&download, &Download::DownloadAborted);
    download.StartDownload(url, dir.filePath(QStringLiteral("setup.exe")), false, false);
    QVERIFY(aborted.wait(10000));
    QCOMPARE(aborted.first().at(0).toUInt(), DownloadStatus::CannotConnect);
    QCOMPARE(aborted.first().at(1).toString(), QStringLiteral("Αδύνατη η σύνδεση"));
    // A code without a text of its own gets the general wording instead of an empty string.
    QCOMPARE(DownloadErrorText(0x12345), QStringLiteral("Unknown Error."));
}

void TestHttp::stoppedDownloadIsCancelled()
{
    // Atomic, because the test sets it while the server's thread reads it.
    std::atomic<bool> stop = false;
    // Routes go in before the server starts: one added to a running server races its threads.
    TestServer server;
    server.server.Get("/slow", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content_provider(1000000, "application/octet-stream",
                                 [&](size_t offset, size_t, httplib::DataSink &sink) {
                                     if (stop)
                                         return false;
                                     std::string chunk(1000, 'z');
                                     sink.write(chunk.data(), chunk.size());
                                     // The first chunk is sent without delay so that progress
                                     // shows up early. The rest of the 1,000,000 bytes goes out
                                     // 1000 at a time with pauses of 20 ms, about 20 seconds in
                                     // all, which leaves ample time to stop the download halfway.
                                     std::this_thread::sleep_for(std::chrono::milliseconds(offset ? 20 : 0));
                                     return true;
                                 });
    });
    server.start();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("setup.exe"));
    Download download;
    QSignalSpy progress(&download, &Download::DownloadProgress);
    QSignalSpy cancelled(&download, &Download::DownloadCancelled);
    QSignalSpy aborted(&download, &Download::DownloadAborted);
    download.StartDownload(server.url("/slow"), target, false, true);
    // Waits for a first progress signal, so the stop hits a transfer that is really under way.
    QVERIFY(progress.wait(10000));
    download.StopDownload();
    // The cancellation may arrive later through the event loop, so the check is repeated until it
    // holds or times out.
    QTRY_COMPARE(cancelled.count(), 1);
    // Makes the handler end its reply, so that destroying the server does not have to wait for the
    // remaining chunks.
    stop = true;
    // A stop by the user is reported as cancelled only, never as an abort as well, and the partly
    // written file is gone.
    QCOMPARE(aborted.count(), 0);
    QVERIFY(!QFile::exists(target));
    download.StopDownload(); // idle: nothing happens
    QCOMPARE(cancelled.count(), 1);
}

// Creates the application object before the tests run. The network classes and the waiting on
// signals depend on its event handling.
QTEST_MAIN(TestHttp)
#include "tst_http.moc"
