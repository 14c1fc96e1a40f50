#pragma once

#include "app/gateway/account_snapshot.h"
#include "app/sending/send_run.h"

#include <QSignalSpy>
#include <QtTest>

#include <optional>

namespace orv::testing {

// Starts a run with the account as the program holds it and waits for its end; the result, or
// nothing when the run ended before posting.
inline std::optional<SendRun::Result> runToEnd(SendRun &run, const SendRun::Inputs &inputs, int timeoutMs = 120000)
{
    QSignalSpy finished(&run, &SendRun::finished);
    if (!run.start(inputs, AccountSnapshot::current()))
        return std::nullopt;
    if (finished.isEmpty() && !finished.wait(timeoutMs))
        return std::nullopt;
    return finished.first().first().value<SendRun::Result>();
}

} // namespace orv::testing
