// The CSV contact reader over any file: encoding, separator, fields, header and entries.
#include "app/phonebook/import/csv_contacts.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const orv::CsvReading reading = orv::readCsv(bytes, QStringLiteral("fuzz.csv"));
    if (reading.error)
        return 0;
    const orv::ContactColumns columns = orv::recogniseHeader(reading.table).value_or(orv::guessColumns(reading.table));
    for (const orv::ImportEntry &entry : orv::csvEntries(reading.table, columns))
        (void)entry.mobile.size();
    return 0;
}
