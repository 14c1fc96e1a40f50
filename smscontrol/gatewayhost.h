#pragma once

#include <QString>

namespace orv::sms {

// The vendor's gateway host built into the library (the program's default gateway host too).
inline const QString kDefaultGatewayHost = QStringLiteral("gateway.vellamo-sms.gr");

// The host the three operations post to: $VELLAMO_SMS_HOST ("host" or "host:port") when set,
// else the built-in host. Read at every call, so a sandbox or a test can point it elsewhere.
QString gatewayHost();

} // namespace orv::sms
