// The vCard reader over any file: line folding, quoted-printable, charsets, cards and entries.
#include "app/phonebook/import/vcard_contacts.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const orv::VCardReading reading = orv::readVCards(bytes, QStringLiteral("fuzz.vcf"));
    for (const orv::ImportEntry &entry : orv::vcardEntries(reading.contacts))
        (void)entry.mobile.size();
    return 0;
}
