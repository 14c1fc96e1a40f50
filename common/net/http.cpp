#include "common/net/http.h"

#include "common/net/codepage.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace orv::net {

QNetworkAccessManager &sharedManager()
{
    // Created on first use and parented to the application, so it goes before Qt's network
    // back end does. Without an application (a bare tool) it simply lives for the process.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    }
    return *manager;
}

static bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

QUrl urlFromText(const QString &text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr char kUnsafe[] = "\"<>\\^`{|}";
    const QByteArray bytes = codepage::toWindows1253(text.trimmed());
    QByteArray encoded;
    encoded.reserve(bytes.size() + 16);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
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

Reply waitForReply(QNetworkReply *reply, int timeoutMs, qint64 maxBytes)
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
    if (!reply->isFinished()) {
        timer.start(timeoutMs > 0 ? timeoutMs : kDefaultTimeoutSeconds * 1000);
        // Timers and painting go on; clicks and keys wait until the exchange is over.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!tooLarge && reply->isOpen())
        result.body += reply->readAll();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    if (timedOut) {
        result.failure = Failure::TimedOut;
    } else if (tooLarge) {
        result.failure = Failure::TooLarge;
    } else if (error != QNetworkReply::NoError) {
        result.networkError = error;
        result.errorText = reply->errorString();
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
    return waitForReply(sharedManager().get(makeRequest(target, options.agent)), options.timeoutMs, options.maxBytes);
}

// ---------------------------------------------------------------------------------------------

HttpClient::HttpClient(const QString &agent, const QString &proxy) : m_agent(agent)
{
    if (proxy.trimmed().isEmpty())
        return;
    const QUrl proxyUrl = QUrl::fromUserInput(proxy.trimmed());
    m_proxyManager = std::make_unique<QNetworkAccessManager>();
    m_proxyManager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxyUrl.host(), quint16(proxyUrl.port(8080))));
}

HttpClient::~HttpClient() = default;

void HttpClient::setTimeoutSeconds(int seconds)
{
    m_timeoutMs = (seconds > 0 ? seconds : kDefaultTimeoutSeconds) * 1000;
}

QNetworkAccessManager &HttpClient::manager()
{
    return m_proxyManager ? *m_proxyManager : sharedManager();
}

HttpConnection::HttpConnection(HttpClient &client, QString host, quint16 port)
    : m_client(client), m_host(std::move(host)), m_port(port)
{
}

std::unique_ptr<HttpConnection> HttpConnection::open(HttpClient &client, const QString &serverName)
{
    QString host = serverName.trimmed();
    quint16 port = 80;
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
    HttpClient &client = m_connection.client();
    QNetworkRequest request = makeRequest(m_url, client.agent());
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    const QByteArray bytes = codepage::toWindows1253(body);
    QNetworkAccessManager &manager = client.manager();
    QNetworkReply *reply = nullptr;
    if (m_method == "GET" && bytes.isEmpty())
        reply = manager.get(request);
    else if (m_method == "POST")
        reply = manager.post(request, bytes);
    else
        reply = manager.sendCustomRequest(request, m_method, bytes);
    m_reply = waitForReply(reply, client.timeoutMs());
    m_readPos = 0;
    return m_reply.failure == Failure::None;
}

qint64 HttpRequest::read(char *buffer, qint64 max)
{
    const qint64 n = std::min<qint64>(max, m_reply.body.size() - m_readPos);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, m_reply.body.constData() + m_readPos, size_t(n));
    m_readPos += n;
    return n;
}

} // namespace orv::net
