// The opt-out list's reader of typed, pasted and file lists of numbers over any bytes.
#include "app/storage/opt_out_list.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const orv::NumberLines lines = orv::parseNumberFile(bytes);
    const orv::OptOutKeys keys(QSet<QString>(lines.numbers.begin(), lines.numbers.end()));
    // Every number read back is listed in its own written form.
    for (const QString &number : lines.numbers) {
        if (!keys.isListed(number))
            __builtin_trap();
    }
    return 0;
}
