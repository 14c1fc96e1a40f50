#pragma once

#include "gateway-sim/sim_store.h"

#include <QString>

#include <optional>
#include <string>

// The sandbox's pages and reply bodies: small Greek HTML pages, record-set XML and the installer.
namespace orv::sim::pages {

// Code offset of the password on the profile page's address (each character is sent this much higher).
constexpr int kProfilePasswordShift = 3;
QString unshiftPassword(const QString &shifted);

// A saved ADO record set (XML persistence format) holding `rows`.
QString recordSetXml(const Rows &rows);

// The fixed pages by lower-case path (news, prices and ordering, password recovery, the API page,
// buying credit, the web-sending site); "" for any other path.
QString fixedPage(const QString &path);
QString liveReport(const std::optional<QList<Store::Message>> &messages);
QString profile(const std::optional<Store::Account> &account);
QString serverError();
QString notFound();
// An HTML page that says the message was accepted, without any reply token.
QString acceptedPage();

// The published installer: a harmless shell script.
const std::string &installer();

} // namespace orv::sim::pages
