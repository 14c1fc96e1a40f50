/*
 * Runs an HTTP server on its own thread at a loopback port chosen by the system and stores a copy
 * of what each GET or POST brings. The handler runs on the server's threads while the test reads
 * and changes the same reply and list, so both sides take one mutex.
 */
#include "recording_server.h"

#include <QTcpServer>
#include <QThread>

#include <httplib.h>

RecordingServer::RecordingServer() : m_server(std::make_unique<httplib::Server>())
{
    m_server->set_tcp_nodelay(true);
    const auto record = [this](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(m_mutex);
        const auto header = [&request](const char *name) {
            return request.has_header(name) ? QString::fromStdString(request.get_header_value(name)) : QString();
        };
        m_requests.append({QString::fromStdString(request.method), QString::fromStdString(request.path),
                           QByteArray::fromStdString(request.body), header("Content-Type"), header("User-Agent")});
        response.set_content(m_reply.toStdString(), "text/html");
    };
    m_server->Get(".*", record);
    m_server->Post(".*", record);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // The constructor returns once the server is running, so a test may post to it straight away.
    while (!m_server->is_running())
        QThread::msleep(1);
}

RecordingServer::~RecordingServer()
{
    // listen_after_bind() blocks its thread until stop(), so joining first would hang.
    m_server->stop();
    m_thread.join();
}

QString RecordingServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void RecordingServer::setReply(const QByteArray &bytes)
{
    std::lock_guard lock(m_mutex);
    m_reply = bytes;
}

QList<RecordingServer::Request> RecordingServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void RecordingServer::clear()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

QString closedAddress()
{
    QTcpServer probe;
    // Listening without a port number lets the system pick a free one, which is released again
    // below.
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("127.0.0.1:%1").arg(port);
}
