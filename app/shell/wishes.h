#pragma once

#include "app/namedays/celebrants_window.h"

namespace orv {

class Form2;

// The name-day wishes joined to the rest of the program: the ticked celebrants become queue rows
// as the recipient tree writes them, the message can be saved like the send window's, and the send
// window opens with the message and the moment.
namespace wishes {

// The queue and saved-message hooks; `openSendWindow` is the caller's way of opening the send window.
namedays::WishesHooks hooks(
    std::function<void(QWidget *parent, const std::function<void(Form2 &)> &prepare)> openSendWindow);

// Puts the message and, when given, the scheduled moment into a freshly opened send window.
void presetSendWindow(Form2 &window, const QString &text, const std::optional<QDateTime> &at);

} // namespace wishes
} // namespace orv
