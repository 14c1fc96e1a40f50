#pragma once

#include "app/gateway/programstate.h"
#include "common/net/http.h"
#include "gateway-sim/gateway_sim.h"

#include <QNetworkAccessManager>
#include <QStringList>

#include <memory>
#include <mutex>

// The sandbox gateway started in-process on 127.0.0.1 and a free port; the program-wide gateway
// host points at it while it lives.
class Sandbox
{
public:
    explicit Sandbox(orv::sim::Options options = {})
    {
        options.log = [this](const QString &line) {
            std::lock_guard lock(m_mutex);
            m_log.append(line);
        };
        gateway = std::make_unique<orv::sim::GatewaySim>(options);
        started = gateway->start();
        orv::state::GatewayHost = gateway->host();
        orv::state::WebBase = QStringLiteral("http://") + gateway->host() + QStringLiteral("/sms");
    }
    ~Sandbox()
    {
        // Idle kept-alive connections would hold the server's workers until they time out.
        orv::net::closeIdleConnections();
        gateway->setHang(false);
        gateway->stop();
    }
    QString url(const QString &path) const { return QStringLiteral("http://") + gateway->host() + path; }
    QStringList log() const
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }

    std::unique_ptr<orv::sim::GatewaySim> gateway;
    bool started = false;

private:
    mutable std::mutex m_mutex;
    QStringList m_log;
};
