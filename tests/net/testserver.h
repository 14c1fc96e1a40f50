#pragma once

#include "common/net/http.h"

#include <QNetworkAccessManager>
#include <httplib.h>

#include <thread>

// A bare HTTP server on 127.0.0.1 and a free port, run on its own thread for one test.
class TestServer
{
public:
    TestServer() { server.set_tcp_nodelay(true); }
    ~TestServer() { stop(); }

    void start()
    {
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::yield();
    }
    void stop()
    {
        if (thread.joinable()) {
            // Idle kept-alive connections would hold the server's workers until they time out.
            orv::net::closeIdleConnections();
            server.stop();
            thread.join();
        }
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    QString url(const char *path) const { return QStringLiteral("http://") + host() + QLatin1String(path); }

    httplib::Server server;
    int port = 0;

private:
    std::thread thread;
};
