#pragma once

#include "common/apperror.h"

#include <QList>
#include <QString>

namespace orv {

// A contact of the mail client's address book, with the three fields the import reads.
struct MailContact
{
    QString firstName;
    QString lastName;
    QString mobile;
};

// The personal address book (abook.sqlite) of Thunderbird's default profile, read-only.
class ThunderbirdContacts final
{
public:
    enum class Outcome {
        Read,         // `contacts` holds the address book, in its own order
        NotInstalled, // no Thunderbird profile was found
        Failed,       // the address book could not be read; `error` says why
    };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QList<MailContact> contacts;
        AppError error;
    };

    // Thunderbird's own folder under the home folder (native, Flatpak or Snap install); the
    // native place when none exists.
    static QString defaultRoot();
    // The default profile's folder below `root` (profiles.ini), or "" when there is none.
    static QString defaultProfile(const QString &root);
    // Every contact of the default profile's personal address book.
    static Result read(const QString &root = defaultRoot());
};

// Error numbers of the address-book reading: SQLite's result codes.
namespace AddressBookError {
constexpr int Unreadable = 1; // unknown layout
constexpr int Busy = 5;       // locked by a running mail client
constexpr int NotADatabase = 26;
} // namespace AddressBookError

} // namespace orv
