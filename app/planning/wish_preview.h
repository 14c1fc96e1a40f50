#pragma once

#include "app/planning/greeting_scheduler.h"

class QWidget;

namespace orv::planning {

// The box before the due wishes go: how many go now and how many are handed to the gateway for
// the closed days, their cost (with the gateway's extra charge for scheduled messages named) and
// every wish in a table. True to send them.
bool confirmWishes(const DueWishes &due, const costestimate::Prices &prices, QWidget *parent);

// The box's text.
QString confirmationText(const DueWishes &due, const costestimate::Prices &prices);

} // namespace orv::planning
