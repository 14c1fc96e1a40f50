#pragma once

#include "common/apperror.h"
#include "common/net/http.h"

#include <QString>

namespace orv {

// Seconds before a request to the gateway is given up: the setting HttpTimeout, default 60.
int httpTimeoutSeconds();
// The program's agent name: the executable's file name without its extension.
QString programAgentName();
// Agent name and time-out of the program's requests.
net::RequestOptions programRequestOptions();

// Whole-reply GET of a URL exactly as the caller built it (use net::escapeQueryValue for
// typed values), with the program's agent name and time-out.
net::Reply fetchUrl(const QString &url);

// The reply body as text, one Windows-1253 character per byte, with every NUL left out.
QString replyText(const QByteArray &body);

// The error of an exchange that produced no usable reply: a failed transfer (Qt's network error
// number) or an HTTP error status (the status as number); number 0 when the reply is usable.
AppError fetchError(const net::Reply &reply);

} // namespace orv
