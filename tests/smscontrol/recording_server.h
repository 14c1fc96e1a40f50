#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
}

// A loopback HTTP server for the control's tests: answers every GET and POST with a set reply
// (Windows-1253 bytes) and records what arrived.
class RecordingServer final
{
public:
    struct Request
    {
        QString method;
        QString path;
        QByteArray body;
        QString contentType; // "" when the header is absent
        QString agent;
    };

    RecordingServer();
    ~RecordingServer();

    // "127.0.0.1:port"
    QString address() const;
    void setReply(const QByteArray &bytes);
    QList<Request> requests() const;
    void clear();

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    QByteArray m_reply;
    QList<Request> m_requests;
};

// "127.0.0.1:port" of a port that nobody listens on.
QString closedAddress();
