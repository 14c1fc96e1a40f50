/*
 * Holds one process-wide clock: callers get the installed replacement while there is one,
 * otherwise the system clock.
 */
#include "common/clock.h"

#include <memory>

namespace orv {

namespace {
std::unique_ptr<Clock> &installedClock()
{
    static std::unique_ptr<Clock> clock;
    return clock;
}
} // namespace

const Clock &Clock::instance()
{
    static const Clock systemClock;
    const auto &installed = installedClock();
    return installed ? *installed : systemClock;
}

void Clock::install(Clock *clock)
{
    // Deletes the previously installed clock, so references to it from instance() end here.
    installedClock().reset(clock);
}

} // namespace orv
