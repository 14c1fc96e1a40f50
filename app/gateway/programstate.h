#pragma once

#include <QString>

namespace orv {

// Which window posted the send request whose reply is being handled.
enum class SendOrigin { None, SendWindowRun, QuickSingle, QuickList };

// Values that live for the whole run, each set by one part of the program and read by others.
// Every value starts empty, zero or false when the program starts.
namespace state {

// Start-up and sign-in.
inline QString GatewayHost;           // setting HalberdServer, or the built-in gateway host
inline QString WebBase;               // "http://" + GatewayHost + "/sms"
inline bool SignUpInProgress = false; // the sign-up form is being posted

// Account data read with the balance.
inline float Balance = 0;
inline float PriceCosmote = 0;
inline float PriceWind = 0;
inline float PriceVodafone = 0;
inline float PriceQ = 0;
inline QString AccountProvider; // provider name, "REZ ADE" when the account has none
inline QString CosmoteGr;       // "NAI" or "OXI"
inline QString TimGr;
inline QString VodafoneGr;
inline QString QGr;

// Send reply handling.
inline orv::SendOrigin SendOrigin = orv::SendOrigin::None;
inline QString QuickReplyId; // id of the last single quick send
inline QString ListReplyId;  // id of the last quick send to a list

} // namespace state
} // namespace orv
