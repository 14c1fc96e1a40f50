/*
 * Runs blocking HTTP exchanges and reports each outcome as a Reply. Plain http goes through
 * httplib sockets: an HttpClient carries agent, proxy and time-out, an HttpConnection borrows a
 * socket from a process-wide pool at its first exchange and offers it back when destroyed, and an
 * HttpRequest adds method and URL and hands out the reply in pieces. get() sets up client and
 * connection for a single call and passes other schemes to Qt's shared manager. A client must
 * outlive its connections, and a connection its requests, because each holds a reference to the
 * one before.
 */
#include "common/net/http.h"

#include "common/net/codepage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <httplib.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace orv::net {

QNetworkAccessManager &sharedManager()
{
    // Created on first use and parented to the application, so it goes before Qt's network
    // back end does. Without an application (a bare tool) it simply lives for the process.
    static QPointer<QNetworkAccessManager> manager;
    // The QPointer turns null when the application deletes the manager, so a later call makes a
    // new one instead of returning a dangling reference. The proxy setting comes first so that it
    // already holds for the manager's first request.
    if (!manager) {
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    }
    return *manager;
}

namespace {

// Where a socket leads: the server, and the proxy it goes through (port 0: none).
struct SocketTarget
{
    std::string host;
    int port = 80;
    std::string proxyHost;
    int proxyPort = 0;
    // All four fields must match before a socket is reused, since one opened through a proxy
    // cannot serve a direct connection. Hosts compare as written, so "Host" and "host" get
    // separate sockets.
    bool operator==(const SocketTarget &) const = default;
};

// Idle kept-alive sockets, handed to one connection at a time.
class SocketPool
{
public:
    // The entry leaves the list under the lock, so two connections can never get the same socket.
    // Null means that nothing idle leads to this target, and exchangeHere() then creates a new
    // client.
    std::unique_ptr<httplib::ClientImpl> take(const SocketTarget &target)
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_idle.begin(); it != m_idle.end(); ++it) {
            if (it->first == target) {
                std::unique_ptr<httplib::ClientImpl> socket = std::move(it->second);
                m_idle.erase(it);
                return socket;
            }
        }
        return nullptr;
    }
    void give(const SocketTarget &target, std::unique_ptr<httplib::ClientImpl> socket)
    {
        std::lock_guard lock(m_mutex);
        // New entries go to the back, so the front one has been idle longest. With 16 waiting, the
        // next one given pushes it out, and destroying it closes its socket.
        if (m_idle.size() >= kMaxIdle)
            m_idle.erase(m_idle.begin());
        m_idle.emplace_back(target, std::move(socket));
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_idle.clear();
    }

private:
    static constexpr size_t kMaxIdle = 16;
    std::mutex m_mutex;
    std::vector<std::pair<SocketTarget, std::unique_ptr<httplib::ClientImpl>>> m_idle;
};

SocketPool &socketPool()
{
    static SocketPool pool;
    return pool;
}

// The proxy of a request: the named "host:port", else the system's configuration (http_proxy and
// no_proxy on this platform), as Qt's own client would use it.
SocketTarget targetOf(const QString &host, quint16 port, const QString &namedProxy)
{
    SocketTarget target{host.toStdString(), port, {}, 0};
    QNetworkProxy proxy;
    if (!namedProxy.trimmed().isEmpty()) {
        // A proxy named without a port gets 8080: "gate:3128" gives port 3128, "gate" gives 8080.
        const QUrl proxyUrl = QUrl::fromUserInput(namedProxy.trimmed());
        proxy = QNetworkProxy(QNetworkProxy::HttpProxy, proxyUrl.host(), quint16(proxyUrl.port(8080)));
    } else {
        // This URL is built only for the query, as the system's answer can differ by scheme, host
        // and port. Of the proxies it offers, the first alone is considered.
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(host);
        url.setPort(port);
        const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
        if (!proxies.isEmpty())
            proxy = proxies.first();
    }
    // Only an HTTP proxy is taken over. Any other type, including the default value left when the
    // list was empty, keeps proxyPort at 0, and exchangeHere() then connects directly.
    if (proxy.type() == QNetworkProxy::HttpProxy && !proxy.hostName().isEmpty()) {
        target.proxyHost = proxy.hostName().toStdString();
        target.proxyPort = proxy.port() ? proxy.port() : 8080;
    }
    return target;
}

// Runs `work` to its end. On the window's thread it runs on a helper thread while a local event
// loop serves timers and painting (user input waits), so the window never freezes.
template<typename Work>
void runBlocking(Work &&work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    QEventLoop loop;
    // The quit is queued for the loop's thread, so it is not lost when the helper finishes before
    // exec() has started.
    std::thread helper([&] {
        work();
        // By name: no closure crosses threads through Qt's event queue (see ThreadMailbox).
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The join must come before the return: the helper works on references to the caller's locals,
    // and exchange() reads the result it wrote right afterwards.
    helper.join();
}

} // namespace

void closeIdleConnections()
{
    // Sockets held by live connections are not in the pool and stay open; they can still enter it
    // later, when their connection is destroyed.
    socketPool().clear();
    sharedManager().clearConnectionCache();
}

static bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

QUrl urlFromText(const QString &text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr char kUnsafe[] = "\"<>\\^`{|}";
    // Converting first fixes which bytes get escaped: a Greek small alpha is the single byte 0xE1
    // here and becomes "%E1", where QUrl on its own would write the UTF-8 form "%CE%B1".
    const QByteArray bytes = codepage::toWindows1253(text.trimmed());
    QByteArray encoded;
    encoded.reserve(bytes.size() + 16);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Looks two bytes ahead without passing the end: "%41" stays as it is, while "100%"
        // becomes "100%25" and "%zz" becomes "%25zz".
        const bool escapeOk = b == '%' && i + 2 < bytes.size() && isHex(bytes[i + 1]) && isHex(bytes[i + 2]);
        if (b <= 0x20 || b >= 0x7F || std::strchr(kUnsafe, b) != nullptr || (b == '%' && !escapeOk)) {
            encoded += '%';
            encoded += kHex[b >> 4];
            encoded += kHex[b & 0xF];
        } else {
            encoded += char(b);
        }
    }
    QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    // Text such as "/script?a=1" parses as a relative URL. Returning an empty QUrl for it lets
    // callers rely on isValid() alone.
    if (url.host().isEmpty() || url.scheme().isEmpty())
        return QUrl();
    return url;
}

// Transport errors that mean the server was never reached.
static bool isUnreachable(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError: return true;
    default: return false;
    }
}

// Spins a local event loop until the reply finishes, the timer fires or the body outgrows
// maxBytes. The last two abort the reply, which makes it emit finished and so ends the loop; the
// flags tell afterwards why it stopped. Takes over the reply: it is scheduled for deletion here,
// and the caller must not use it again.
static Reply waitForReply(QNetworkReply *reply, int timeoutMs, qint64 maxBytes)
{
    Reply result;
    bool timedOut = false;
    bool tooLarge = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        result.body += reply->readAll();
        if (result.body.size() > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that is already finished will not emit the signal again, so entering the loop would
    // leave nothing to end it.
    if (!reply->isFinished()) {
        timer.start(timeoutMs > 0 ? timeoutMs : kDefaultTimeoutSeconds * 1000);
        // Timers and painting go on; clicks and keys wait until the exchange is over.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!tooLarge && reply->isOpen())
        result.body += reply->readAll();

    // Without a status line the attribute is an invalid QVariant, which converts to 0.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    if (timedOut) {
        result.failure = Failure::TimedOut;
    } else if (tooLarge) {
        result.failure = Failure::TooLarge;
    } else if (error != QNetworkReply::NoError) {
        result.networkError = error;
        result.errorText = reply->errorString();
        // Qt also reports HTTP error statuses as errors. A 404 therefore fills networkError and
        // errorText but leaves failure at None; only a missing status line makes the exchange a
        // failure.
        if (result.status == 0) {
            if (isUnreachable(error))
                result.failure = Failure::Unreachable;
            else if (error == QNetworkReply::ProtocolUnknownError ||
                     error == QNetworkReply::ProtocolInvalidOperationError)
                result.failure = Failure::InvalidAddress;
            else
                result.failure = Failure::Failed;
        }
        // With a status line the server answered: an error status or a body cut off midway
        // still leaves what arrived for the caller to judge.
    }
    // Both cases ended through abort(), after which the reply's own error would only speak of a
    // cancelled operation, so the real cause is written here.
    if (timedOut || tooLarge) {
        result.networkError = timedOut ? QNetworkReply::TimeoutError : QNetworkReply::OperationCanceledError;
        result.errorText = timedOut ? QStringLiteral("Connection timed out") : QStringLiteral("Reply too long");
    }
    reply->deleteLater();
    return result;
}


static QNetworkRequest makeRequest(const QUrl &url, const QString &agent)
{
    QNetworkRequest request(url);
    if (!agent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, agent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return request;
}

Reply get(const QString &url, const RequestOptions &options)
{
    const QUrl target = urlFromText(url);
    if (!target.isValid()) {
        Reply result;
        result.failure = Failure::InvalidAddress;
        result.networkError = QNetworkReply::ProtocolUnknownError;
        result.errorText = QStringLiteral("Invalid URL");
        return result;
    }
    if (target.scheme() != QLatin1String("http")) // https and the like: Qt's client
        return waitForReply(sharedManager().get(makeRequest(target, options.agent)), options.timeoutMs,
                            options.maxBytes);
    // Declared before the connection and so destroyed after it: the connection's destructor still
    // reads the proxy from this client.
    HttpClient client(options.agent);
    client.setTimeoutMs(options.timeoutMs);
    // The port is always appended. QUrl returns an IPv6 host without brackets and open() splits at
    // the last colon, so "::1:80" becomes host "::1" and port 80.
    const std::unique_ptr<HttpConnection> connection =
        HttpConnection::open(client, target.host() + QLatin1Char(':') + QString::number(target.port(80)));
    QByteArray path = target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!connection) {
        Reply result;
        result.failure = Failure::InvalidAddress;
        result.networkError = QNetworkReply::ProtocolUnknownError;
        result.errorText = QStringLiteral("Invalid URL");
        return result;
    }
    return connection->exchange("GET", path.isEmpty() ? QByteArray("/") : path, QString(), QByteArray(),
                                options.maxBytes);
}

// ---------------------------------------------------------------------------------------------

HttpClient::HttpClient(const QString &agent, const QString &proxy) : m_agent(agent), m_proxy(proxy.trimmed()) {}

HttpClient::~HttpClient() = default;

void HttpClient::setTimeoutSeconds(int seconds)
{
    // 5 gives 5000 ms; zero or a negative number gives the default, 60000 ms.
    m_timeoutMs = (seconds > 0 ? seconds : kDefaultTimeoutSeconds) * 1000;
}

HttpConnection::HttpConnection(HttpClient &client, QString host, quint16 port)
    : m_client(client), m_host(std::move(host)), m_port(port)
{
}

HttpConnection::~HttpConnection()
{
    // Only a socket that is still open and was not cancelled goes back to the pool, under a key
    // built from the same host, port and proxy setting as at the take. Any other is closed along
    // with this connection.
    std::lock_guard lock(m_socketMutex);
    if (m_socket && m_socket->is_socket_open() && !m_cancelled)
        socketPool().give(targetOf(m_host, m_port, m_client.proxy()), std::move(m_socket));
}

std::unique_ptr<HttpConnection> HttpConnection::open(HttpClient &client, const QString &serverName)
{
    QString host = serverName.trimmed();
    quint16 port = 80;
    // The last colon separates the port, unless the name ends in "]" and is a bare IPv6 address:
    // "[::1]" keeps port 80, "[::1]:8080" is split. A colon with nothing after it fails the number
    // check and yields null.
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0 && !host.endsWith(QLatin1Char(']'))) {
        bool ok = false;
        const uint value = host.mid(colon + 1).toUInt(&ok);
        if (!ok || value == 0 || value > 65535)
            return nullptr;
        port = quint16(value);
        host.truncate(colon);
    }
    if (host.isEmpty() || host.contains(QLatin1Char('/')) || host.contains(QLatin1Char(' ')))
        return nullptr;
    return std::unique_ptr<HttpConnection>(new HttpConnection(client, host, port));
}

void HttpConnection::cancel()
{
    // Set before the socket is stopped, so that exchangeHere(), when its send fails because of the
    // stop, finds the flag and reports Cancelled instead of a transport error.
    m_cancelled = true;
    std::lock_guard lock(m_socketMutex);
    if (m_socket)
        m_socket->stop(); // shuts the socket down under a request in flight
}

Reply HttpConnection::exchange(const QByteArray &method, const QByteArray &target, const QString &contentType,
                               const QByteArray &body, qint64 maxBytes)
{
    Reply result;
    runBlocking([&] { result = exchangeHere(method, target, contentType, body, maxBytes); });
    return result;
}

// Does the exchange on whichever thread runBlocking() picked: gets a socket, applies the client's
// settings, sends, and maps httplib's error to a Failure.
Reply HttpConnection::exchangeHere(const QByteArray &method, const QByteArray &target, const QString &contentType,
                                   const QByteArray &body, qint64 maxBytes)
{
    Reply result;
    // Sets only the failure fields, so a status and body gathered before the error stay in the
    // returned Reply.
    auto fail = [&](Failure failure, int networkError, const char *text) {
        result.failure = failure;
        result.networkError = networkError;
        result.errorText = QString::fromLatin1(text);
        return result;
    };
    if (m_cancelled)
        return fail(Failure::Cancelled, QNetworkReply::OperationCanceledError, "Operation canceled");
    {
        std::lock_guard lock(m_socketMutex);
        // True only for the first exchange; later ones keep the same socket until the connection
        // is destroyed. A client from the pool already has the options below, as they were set
        // when it was created.
        if (!m_socket) {
            const SocketTarget where = targetOf(m_host, m_port, m_client.proxy());
            m_socket = socketPool().take(where);
            if (!m_socket) {
                m_socket = std::make_unique<httplib::ClientImpl>(where.host, where.port);
                m_socket->set_keep_alive(true);
                m_socket->set_tcp_nodelay(true);
                m_socket->set_url_encode(false); // the target is already escaped as the caller wants it
                m_socket->set_decompress(false);
                m_socket->set_follow_location(true);
                if (where.proxyPort)
                    m_socket->set_proxy(where.proxyHost, where.proxyPort);
            }
        }
        // Applied on every exchange, because a pooled socket still carries the time-out of its
        // previous user and the client's own value may have changed since the last request.
        const int timeoutMs = m_client.timeoutMs();
        const auto timeout = std::chrono::milliseconds(timeoutMs);
        m_socket->set_connection_timeout(timeout);
        m_socket->set_read_timeout(timeout);
        m_socket->set_write_timeout(timeout);
    }

    httplib::Request request;
    request.method = method.toStdString();
    request.path = target.toStdString();
    if (!m_client.agent().isEmpty())
        request.headers.emplace("User-Agent", m_client.agent().toStdString());
    if (!contentType.isEmpty())
        request.headers.emplace("Content-Type", contentType.toStdString());
    if (!body.isEmpty() || method == "POST")
        request.body.assign(body.constData(), size_t(body.size()));
    bool tooLarge = false;
    request.content_receiver = [&](const char *data, size_t length, uint64_t, uint64_t) {
        // Tested before appending, so the body never exceeds maxBytes: with a limit of 1000 and
        // 900 bytes held, a piece of 200 is refused and 900 remain. Returning false makes httplib
        // give up the transfer.
        if (result.body.size() + qint64(length) > maxBytes) {
            tooLarge = true;
            return false;
        }
        result.body.append(data, qsizetype(length));
        return true;
    };

    // Tells a time-out from a dropped connection below, as httplib reports both as a read or write
    // error. With 60000 ms, a failure after 59950 ms or more counts as TimedOut, one after 300 ms
    // as Failed.
    QElapsedTimer clock;
    clock.start();
    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    // Runs without m_socketMutex. cancel() needs that lock to stop the socket, so holding it here
    // would make cancel() wait for the very exchange it should end.
    const bool answered = m_socket->send(request, response, error);
    // Copied only when positive, so that without a status line Reply::status stays 0 and
    // answered() stays false.
    if (answered || response.status > 0)
        result.status = response.status;
    if (answered)
        return result;
    // Our own reasons are checked before httplib's error code, since a stopped socket or a refused
    // piece also comes back as an error of some kind.
    if (m_cancelled)
        return fail(Failure::Cancelled, QNetworkReply::OperationCanceledError, "Operation canceled");
    if (tooLarge)
        return fail(Failure::TooLarge, QNetworkReply::OperationCanceledError, "Reply too long");
    switch (error) {
    case httplib::Error::Connection:
    case httplib::Error::BindIPAddress:
        return fail(Failure::Unreachable, QNetworkReply::ConnectionRefusedError, "Connection refused");
    case httplib::Error::ConnectionTimeout:
        return fail(Failure::TimedOut, QNetworkReply::TimeoutError, "Connection timed out");
    case httplib::Error::Read:
        // The status line arrived and the body broke off: what was read so far is the reply.
        if (result.status > 0)
            return result;
        [[fallthrough]];
    case httplib::Error::Write:
        // A read that waited the whole time-out is a silent server; anything sooner a broken one.
        if (clock.elapsed() >= m_client.timeoutMs() - 50)
            return fail(Failure::TimedOut, QNetworkReply::TimeoutError, "Connection timed out");
        return fail(Failure::Failed, QNetworkReply::RemoteHostClosedError, "Connection closed");
    default: return fail(Failure::Failed, QNetworkReply::UnknownNetworkError, "Network error");
    }
}

HttpRequest::HttpRequest(HttpConnection &connection, QByteArray method, QUrl url)
    : m_connection(connection), m_method(std::move(method)), m_url(std::move(url))
{
}

std::unique_ptr<HttpRequest> HttpRequest::open(HttpConnection &connection, const QByteArray &method,
                                               const QString &objectName)
{
    if (method.isEmpty() || !objectName.startsWith(QLatin1Char('/')))
        return nullptr;
    QString authority = connection.host();
    if (connection.port() != 80)
        authority += QLatin1Char(':') + QString::number(connection.port());
    const QUrl url = urlFromText(QStringLiteral("http://") + authority + objectName);
    if (!url.isValid())
        return nullptr;
    return std::unique_ptr<HttpRequest>(new HttpRequest(connection, method, url));
}

bool HttpRequest::send(const QString &contentType, const QString &body)
{
    // Only path and query go on the request line; the connection already knows the server, and a
    // fragment is never sent.
    const QByteArray target = m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    m_reply = m_connection.exchange(m_method, target.isEmpty() ? QByteArray("/") : target, contentType,
                                    codepage::toWindows1253(body));
    // Every send replaces the reply, so reading starts again at its first byte.
    m_readPos = 0;
    return m_reply.failure == Failure::None;
}

qint64 HttpRequest::read(char *buffer, qint64 max)
{
    // The copy is limited to what is left: a body of 2500 bytes read in pieces of 1024 gives 1024,
    // 1024, 452 and then 0.
    const qint64 n = std::min<qint64>(max, m_reply.body.size() - m_readPos);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, m_reply.body.constData() + m_readPos, size_t(n));
    m_readPos += n;
    return n;
}

} // namespace orv::net
