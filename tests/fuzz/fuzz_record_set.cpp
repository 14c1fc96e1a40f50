// The record-set reader over any reply body: parse, then read every field of every row as the
// account windows do.
#include "app/gateway/record_set.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const orv::RecordSet set = orv::RecordSet::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (int row = 0; row < set.rowCount(); ++row) {
        for (const QString &name : set.fieldNames())
            set.value(row, name).toString();
    }
    set.field(QStringLiteral("balance"));
    set.value(set.rowCount(), QStringLiteral("x"));
    set.error().text();
    return 0;
}
