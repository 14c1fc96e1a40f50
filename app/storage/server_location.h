#pragma once

#include "common/apperror.h"

#include <QString>

#include <optional>

namespace orv {

// Error numbers of the database server, as the program shows them.
namespace ServerError {
constexpr int ConnectionFailed = 3151; // host unreachable, or the connection was lost
constexpr int CallFailed = 3146;       // any other failure the server reports
constexpr int BadLogin = 3029;         // wrong user name or password
constexpr int DatabaseMissing = 3024;  // no database of that name on the server
constexpr int NoPermission = 3033;     // the user may not connect or may not do this
constexpr int RecordChanged = 3197;    // another desk saved the record since it was read
} // namespace ServerError

// A PostgreSQL server that holds the program's database, as the database choice window sets it.
// Its text form "postgresql://user@host:port/database?sslmode=prefer" stands wherever a database
// file path stands (settings, Database::open, the status bar); it never carries the password,
// which the settings keep protected like the account password.
struct ServerLocation
{
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;
    QString sslMode = QStringLiteral("prefer"); // libpq's sslmode: disable, allow, prefer, require, ...

    QString text() const;
    bool operator==(const ServerLocation &) const = default;
};

namespace serverlocation {

// Whether a database path names a server rather than a file.
bool isServer(const QString &path);
// The server a text form names (no password); nothing for a file path or a malformed text.
std::optional<ServerLocation> parse(const QString &text);

// The server stored in the settings (section "Server"), password included; empty host when none.
ServerLocation stored();
// Stores the server, the password in protected form. False when the settings could not be written.
bool store(const ServerLocation &server);
// The server a path names, with the stored password when it is the stored server.
std::optional<ServerLocation> withPassword(const QString &path);

// The sslmode values the window offers, in its order.
QStringList sslModes();

// Greek text of a failed connection: what failed (host, password, database, permission) and
// the server's own words. `serverText` is libpq's message.
AppError connectionError(const ServerLocation &server, const QString &serverText);

} // namespace serverlocation

} // namespace orv
