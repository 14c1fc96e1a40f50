/*
 * Picks the gateway host from the environment, where an unset or blank value means the built-in
 * default.
 */
#include "smscontrol/gatewayhost.h"

namespace orv::sms {

QString gatewayHost()
{
    const QString fromEnvironment = QString::fromLocal8Bit(qgetenv("VELLAMO_SMS_HOST")).trimmed();
    return fromEnvironment.isEmpty() ? kDefaultGatewayHost : fromEnvironment;
}

} // namespace orv::sms
