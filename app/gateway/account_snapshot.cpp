/*
 * Gathers the sign-in settings, the account figures and the HTTP options into one plain value. The
 * settings are read through GetSetting and the rest from the program-wide state, so both must be
 * filled in before current() is called.
 */
#include "app/gateway/account_snapshot.h"

#include "app/gateway/programstate.h"
#include "app/gateway/web_fetch.h"
#include "app/storage/settings.h"

namespace orv {

AccountSnapshot AccountSnapshot::current()
{
    AccountSnapshot account;
    account.gatewayHost = state::GatewayHost;
    // Read once: the settings store decrypts the password on every read.
    account.username = GetSetting(keys::StartUp, keys::Username);
    account.password = GetSetting(keys::StartUp, keys::Password);
    account.balance = state::Balance;
    // By position: Cosmote, Wind, Vodafone, Q.
    account.prices = {state::PriceCosmote, state::PriceWind, state::PriceVodafone, state::PriceQ};
    account.provider = state::AccountProvider;
    account.cosmoteGr = state::CosmoteGr;
    account.timGr = state::TimGr;
    account.vodafoneGr = state::VodafoneGr;
    account.qGr = state::QGr;
    account.timeoutSeconds = httpTimeoutSeconds();
    account.agent = programAgentName();
    return account;
}

} // namespace orv
