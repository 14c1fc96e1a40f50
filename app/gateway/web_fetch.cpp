/*
 * Sends a GET, decodes reply bytes to text and turns a failed exchange into an error to show the
 * user. fetchUrl builds its options on each call, reading the time-out through GetSetting.
 * fetchError judges the net::Reply that comes back, and replyText decodes reply bytes separately,
 * without looking at success.
 */
#include "app/gateway/web_fetch.h"

#include "app/storage/settings.h"
#include "common/net/codepage.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace orv {

int httpTimeoutSeconds()
{
    const int seconds = settingNumber(GetSetting(keys::StartUp, keys::HttpTimeout));
    // Zero or a negative setting gives the default, so 0 cannot be used to mean no limit.
    return seconds > 0 ? seconds : net::kDefaultTimeoutSeconds;
}

QString programAgentName()
{
    const QString path = QCoreApplication::applicationFilePath();
    const QString name = path.isEmpty() ? QString() : QFileInfo(path).completeBaseName();
    return name.isEmpty() ? QStringLiteral("orvanta") : name;
}

net::RequestOptions programRequestOptions()
{
    net::RequestOptions options;
    options.agent = programAgentName();
    options.timeoutMs = httpTimeoutSeconds() * 1000;
    return options;
}

net::Reply fetchUrl(const QString &url)
{
    return net::get(url, programRequestOptions());
}

QString replyText(const QByteArray &body)
{
    QByteArray bytes = body;
    // Works in place, hence the copy. The bytes 'A', 0, 'B' become "AB".
    bytes.removeIf([](char c) { return c == '\0'; });
    return codepage::fromWindows1253(bytes);
}

AppError fetchError(const net::Reply &reply)
{
    switch (reply.failure) {
    case net::Failure::None: break;
    case net::Failure::Unreachable:
        return {reply.networkError, QStringLiteral("Αδύνατη η σύνδεση με τον server (%1)").arg(reply.errorText)};
    case net::Failure::TimedOut:
        return {reply.networkError,
                QStringLiteral("Ο server δεν απάντησε μέσα σε %1 δευτερόλεπτα").arg(httpTimeoutSeconds())};
    case net::Failure::Cancelled: return {reply.networkError, QStringLiteral("Η εργασία διακόπηκε")};
    case net::Failure::TooLarge: return {reply.networkError, QStringLiteral("Η απάντηση του server είναι πολύ μεγάλη")};
    case net::Failure::InvalidAddress: return {reply.networkError, QStringLiteral("Μη έγκυρη διεύθυνση")};
    case net::Failure::Failed:
        return {reply.networkError, QStringLiteral("Σφάλμα επικοινωνίας με τον server (%1)").arg(reply.errorText)};
    }
    // The transfer failures above have already returned, so this judges a completed exchange: 404
    // gives error number 404, while 200 or 302 gives the default AppError.
    if (reply.status >= 400)
        return {reply.status, QStringLiteral("Ο server απάντησε με σφάλμα HTTP %1").arg(reply.status)};
    return {};
}

} // namespace orv
