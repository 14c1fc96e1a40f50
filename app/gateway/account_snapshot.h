#pragma once

#include <QString>

#include <array>

namespace orv {

// Everything about the account and the gateway that work on a worker thread needs, copied once
// on the window's thread when the work starts: the worker then reads no program-wide value, so the
// balance timer may rewrite those while it runs.
struct AccountSnapshot
{
    QString gatewayHost;
    QString username;
    QString password;
    float balance = 0;
    std::array<float, 4> prices{}; // Cosmote, Wind, Vodafone, Q
    QString provider;              // mGUI
    QString cosmoteGr;
    QString timGr;
    QString vodafoneGr;
    QString qGr;
    int timeoutSeconds = 60;
    QString agent;

    // The values as the shell and the settings hold them now; on the window's thread only.
    static AccountSnapshot current();
};

} // namespace orv
