// EORTES.TXT parsing over any calendar file: the first two bytes pick the day and month looked up.
#include "app/shell/namedays.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QDate date(2024, 1 + data[0] % 12, 1 + data[1] % 28);
    QByteArray calendar(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    QBuffer file(&calendar);
    file.open(QIODevice::ReadOnly);
    orv::namedays::namesFor(file, date);
    return 0;
}
