/*
 * Holds the conversions between a server's fields, its text form and its settings, and sorts
 * connection failures into the program's error numbers. The text form travels wherever a path does
 * and leaves the password out, so withPassword() takes the fields from parse() and adds the
 * password from stored() when both name the same server. store() and stored() must agree on the
 * section and key names, since they share nothing else. connectionError() has only the words of
 * the server's message to go by, so the order of its tests decides the outcome.
 */
#include "app/storage/server_location.h"

#include "app/storage/settings.h"

#include <QUrl>
#include <QUrlQuery>

namespace orv {

namespace {

const QString kScheme = QStringLiteral("postgresql");
const QString kSection = QStringLiteral("Server");

} // namespace

QString ServerLocation::text() const
{
    QUrl url;
    url.setScheme(kScheme);
    url.setHost(host);
    url.setPort(port);
    url.setUserName(user);
    // A URL with a host needs a path that starts with a slash; parse() takes it off again with
    // mid(1).
    url.setPath(u'/' + database);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("sslmode"), sslMode);
    url.setQuery(query);
    return url.toString();
}

namespace serverlocation {

bool isServer(const QString &path)
{
    return path.startsWith(kScheme + QStringLiteral("://"), Qt::CaseInsensitive);
}

std::optional<ServerLocation> parse(const QString &text)
{
    if (!isServer(text))
        return std::nullopt;
    // Strict mode rejects malformed text, where the tolerant default would try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    ServerLocation server;
    server.host = url.host();
    server.port = url.port(5432);
    server.user = url.userName();
    server.database = url.path().mid(1);
    const QString ssl = QUrlQuery(url).queryItemValue(QStringLiteral("sslmode"));
    if (!ssl.isEmpty())
        server.sslMode = ssl;
    return server;
}

ServerLocation stored()
{
    ServerLocation server;
    server.host = GetSetting(kSection, QStringLiteral("Host"));
    // settingNumber() gives 0 for an empty text or one without a leading number, so a port that
    // was never stored becomes 5432.
    const int port = settingNumber(GetSetting(kSection, QStringLiteral("Port")));
    server.port = port > 0 ? port : 5432;
    server.database = GetSetting(kSection, QStringLiteral("Database"));
    server.user = GetSetting(kSection, QStringLiteral("User"));
    server.password = GetSetting(kSection, keys::Password);
    const QString ssl = GetSetting(kSection, QStringLiteral("SslMode"));
    if (!ssl.isEmpty())
        server.sslMode = ssl;
    return server;
}

bool store(const ServerLocation &server)
{
    // Stops at the first value that cannot be written. SaveSetting also refuses a password it has
    // no key to protect.
    return SaveSetting(kSection, QStringLiteral("Host"), server.host) &&
           SaveSetting(kSection, QStringLiteral("Port"), QString::number(server.port)) &&
           SaveSetting(kSection, QStringLiteral("Database"), server.database) &&
           SaveSetting(kSection, QStringLiteral("User"), server.user) &&
           SaveSetting(kSection, keys::Password, server.password) &&
           SaveSetting(kSection, QStringLiteral("SslMode"), server.sslMode);
}

std::optional<ServerLocation> withPassword(const QString &path)
{
    std::optional<ServerLocation> server = parse(path);
    if (!server)
        return std::nullopt;
    const ServerLocation saved = stored();
    // Both texts come from text(), so a path without port or sslmode still matches a stored server
    // that uses 5432 and "prefer". A path that differs in user, host, port, database or mode gets
    // no password, which keeps the stored one from going to another server.
    if (saved.text() == server->text())
        server->password = saved.password;
    return server;
}

QStringList sslModes()
{
    return {QStringLiteral("prefer"), QStringLiteral("require"), QStringLiteral("verify-ca"),
            QStringLiteral("verify-full"), QStringLiteral("disable")};
}

AppError connectionError(const ServerLocation &server, const QString &serverText)
{
    const auto says = [&serverText](std::initializer_list<const char *> fragments) {
        for (const char *fragment : fragments) {
            if (serverText.contains(QLatin1String(fragment), Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    const QString words = serverText.trimmed();
    AppError error;
    // A message that mentions a role but says "permission denied" is about rights, not login, and
    // is left to the third test.
    if (says({"password authentication failed", "no password supplied", "authentication failed",
              "role \"", "password is required"}) &&
        !says({"permission denied"})) {
        error = {ServerError::BadLogin,
                 QStringLiteral("Ο διακομιστής δεν δέχτηκε το όνομα χρήστη «%1» ή τον κωδικό πρόσβασης. "
                                "Ελέγξτε τα και δοκιμάστε ξανά.")
                     .arg(server.user)};
    } else if (says({"database \""}) && says({"does not exist"})) {
        error = {ServerError::DatabaseMissing,
                 QStringLiteral("Η βάση δεδομένων «%1» δεν υπάρχει στον διακομιστή «%2». Ζητήστε από τον "
                                "διαχειριστή να τη δημιουργήσει.")
                     .arg(server.database, server.host)};
    } else if (says({"permission denied", "not permitted", "pg_hba.conf"})) {
        // Must come before the SSL test: a pg_hba.conf refusal can end in "SSL off" and would
        // otherwise be told as an SSL failure.
        error = {ServerError::NoPermission,
                 QStringLiteral("Ο χρήστης «%1» δεν έχει δικαίωμα σύνδεσης στη βάση δεδομένων «%2».")
                     .arg(server.user, server.database)};
    } else if (says({"ssl"})) {
        error = {ServerError::ConnectionFailed,
                 QStringLiteral("Η ασφαλής σύνδεση (SSL) με τον διακομιστή «%1» δεν ήταν δυνατή. Ελέγξτε τη "
                                "ρύθμιση SSL.")
                     .arg(server.host)};
    } else {
        // Whatever no test recognised ends here, an empty message included.
        error = {ServerError::ConnectionFailed,
                 QStringLiteral("Δεν ήταν δυνατή η σύνδεση με τον διακομιστή «%1» στη θύρα %2. Ελέγξτε τη "
                                "διεύθυνση, τη θύρα και το δίκτυο.")
                     .arg(server.host)
                     .arg(server.port)};
    }
    if (!words.isEmpty())
        error.description += QStringLiteral("\n(") + words + u')';
    return error;
}

} // namespace serverlocation

} // namespace orv
