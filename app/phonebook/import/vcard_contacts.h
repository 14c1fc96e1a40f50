#pragma once

#include "app/phonebook/import/contact_phones.h"
#include "app/phonebook/import/import_rules.h"

#include <QIODevice>

#include <optional>

namespace orv {

// A contact of a vCard file with what the import needs of it.
struct VCardContact
{
    QString name;               // FN, else the given and family names of N, else ORG
    QList<TypedNumber> numbers; // every TEL in file order, mobiles marked by their type
    QString birthday;           // BDAY as written ("1985-03-15", "19850315", "--0315"), or empty
};

struct VCardReading
{
    QList<VCardContact> contacts;
    std::optional<AppError> error; // set when the file is not a vCard file or is damaged
};

// Reads a .vcf file of one or many contacts, versions 2.1, 3.0 and 4.0: folded lines, the
// QUOTED-PRINTABLE encoding with its soft line breaks and the CHARSET parameter (as Android writes
// Greek), backslash escapes, grouped properties with their labels (as an iPhone writes them) and
// "tel:" values. The file may be UTF-8 or UTF-16; values without a CHARSET are UTF-8 when valid,
// else Windows-1253. The file is read line by line as it comes; pictures and other binary
// properties are passed over unread, and a file past the contact-file limits is refused.
VCardReading readVCards(QIODevice &device, const QString &fileName);
VCardReading readVCards(const QByteArray &bytes, const QString &fileName);

// One entry per contact: its name, the number chosen as its mobile and the others beside it.
QList<ImportEntry> vcardEntries(const QList<VCardContact> &contacts);

} // namespace orv
