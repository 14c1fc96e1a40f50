#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace httplib {
class ClientImpl;
}

namespace orv::net {

// Seconds before a request is given up when the caller names no other time-out.
constexpr int kDefaultTimeoutSeconds = 60;
// Longest reply body a blocking call accepts; longer replies fail instead of filling memory.
constexpr qint64 kDefaultMaxReplyBytes = 16 * 1024 * 1024;
// Size of one read of a reply (the engine reads replies piece by piece).
constexpr qint64 kReadPieceBytes = 1024;

// The process's Qt network manager, for downloads and the rare address that is not plain http.
QNetworkAccessManager &sharedManager();

// The gateway client keeps connections alive between requests in a process-wide pool (one socket per
// connection in use, so several threads can post at once). Closes every idle one and Qt's kept-alive
// connections too; a server that stops waits for idle kept-alive connections otherwise.
void closeIdleConnections();

// Why an exchange produced no usable reply.
enum class Failure {
    None,
    InvalidAddress, // the host or URL cannot be used
    Unreachable,    // no connection could be made (name not found, refused, no route)
    TimedOut,       // no complete reply within the time-out
    TooLarge,       // the reply exceeded the size limit
    Cancelled,      // HttpConnection::cancel() stopped the exchange
    Failed,         // any other transport error
};

// What a blocking exchange delivered. `body` holds what arrived even when the transfer broke off.
struct Reply
{
    Failure failure = Failure::None;
    int networkError = 0; // QNetworkReply::NetworkError, 0 when none
    QString errorText;    // Qt's description of the transport error
    int status = 0;       // HTTP status code, 0 when no status line arrived
    QByteArray body;

    bool ok() const { return failure == Failure::None; }
    // True when the server answered with a status line (a body may still have been cut off).
    bool answered() const { return status != 0; }
};

struct RequestOptions
{
    QString agent;                                 // User-Agent; empty: Qt's default
    int timeoutMs = kDefaultTimeoutSeconds * 1000; // <= 0: the default
    qint64 maxBytes = kDefaultMaxReplyBytes;
};

// The URL for text that a caller built by hand ("http://host/script?a=1&b=x y"). The text is
// converted to Windows-1253 and only bytes that cannot stand in a URL (blanks, controls, bytes
// >= 0x80, a "%" not followed by two hex digits) are percent-encoded; everything else, including
// the caller's own "%xx" escapes, goes out as written. Invalid when no host can be found.
QUrl urlFromText(const QString &text);

// Whole-reply GET of a URL built by the caller; returns the raw bytes.
Reply get(const QString &url, const RequestOptions &options = {});

// Client handle: the agent name, the proxy and the time-out of every request made through it.
// Requests block the calling thread; on the window's thread they wait in a local event loop that
// leaves user input queued (windows repaint, clicks wait), as a worker thread needs no such loop.
class HttpClient final
{
public:
    // `proxy` empty: the system's configured proxy; otherwise "host:port" of an HTTP proxy.
    explicit HttpClient(const QString &agent, const QString &proxy = QString());
    ~HttpClient();
    Q_DISABLE_COPY_MOVE(HttpClient)

    const QString &agent() const { return m_agent; }
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutSeconds(int seconds);
    void setTimeoutMs(int ms) { m_timeoutMs = ms > 0 ? ms : kDefaultTimeoutSeconds * 1000; }
    // The named proxy ("host:port"); empty for the system's configured proxy.
    const QString &proxy() const { return m_proxy; }

private:
    QString m_agent;
    QString m_proxy;
    int m_timeoutMs = kDefaultTimeoutSeconds * 1000;
};

// Connection handle: one server ("host" or "host:port", port 80 by default) through a client. It
// holds one kept-alive socket from the pool while it lives (taken at the first request).
class HttpConnection final
{
public:
    // Null when the server name is blank or its port is not a number from 1 to 65535.
    static std::unique_ptr<HttpConnection> open(HttpClient &client, const QString &serverName);
    ~HttpConnection();
    Q_DISABLE_COPY_MOVE(HttpConnection)

    HttpClient &client() const { return m_client; }
    const QString &host() const { return m_host; }
    quint16 port() const { return m_port; }

    // One exchange on this connection, blocking the calling thread (see HttpClient). `target` is the
    // path and query as bytes on the wire.
    Reply exchange(const QByteArray &method, const QByteArray &target, const QString &contentType,
                   const QByteArray &body, qint64 maxBytes = kDefaultMaxReplyBytes);
    // From any thread: stops the exchange in flight (it fails with Failure::Cancelled) and every
    // later one on this connection.
    void cancel();
    bool cancelled() const { return m_cancelled; }

private:
    HttpConnection(HttpClient &client, QString host, quint16 port);
    Reply exchangeHere(const QByteArray &method, const QByteArray &target, const QString &contentType,
                       const QByteArray &body, qint64 maxBytes);
    HttpClient &m_client;
    QString m_host;
    quint16 m_port;
    std::mutex m_socketMutex; // guards m_socket against cancel() from another thread
    std::unique_ptr<httplib::ClientImpl> m_socket;
    std::atomic<bool> m_cancelled = false;
};

// Request handle: one method and object name on a connection, sent with HTTP/1.1 and keep-alive.
class HttpRequest final
{
public:
    // `objectName` is the path with any query ("/sms/halberd.asp?x=1"), sent as Windows-1253
    // bytes. Null when the method is empty or the object name does not begin with "/".
    static std::unique_ptr<HttpRequest> open(HttpConnection &connection, const QByteArray &method,
                                             const QString &objectName);
    Q_DISABLE_COPY_MOVE(HttpRequest)

    // Sends the request and waits for the reply. `contentType` empty: no content-type header.
    // The body travels as Windows-1253 bytes. True when the server answered with a status line;
    // false when it could not be reached or the time-out passed (failure() tells which).
    bool send(const QString &contentType = QString(), const QString &body = QString());
    // Reads up to `max` bytes of the reply into `buffer`; 0 at the end. A reply whose body broke
    // off after the status line counts as sent and ends where the data ended.
    qint64 read(char *buffer, qint64 max = kReadPieceBytes);

    const Reply &reply() const { return m_reply; }
    Failure failure() const { return m_reply.failure; }
    const QUrl &url() const { return m_url; }

private:
    HttpRequest(HttpConnection &connection, QByteArray method, QUrl url);
    HttpConnection &m_connection;
    QByteArray m_method;
    QUrl m_url;
    Reply m_reply;
    qint64 m_readPos = 0;
};

} // namespace orv::net
