#pragma once

#include <QString>

// The end-of-run notification SMS chosen in frmFinish: asked once per program run, then sent
// at the end of every later run of the send window.
namespace orv::state {

inline bool NotifyAsked = false;
inline QString NotifySender;
inline QString NotifyText;
inline QString NotifyPhone;

} // namespace orv::state
