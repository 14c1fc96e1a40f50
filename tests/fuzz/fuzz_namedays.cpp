// The two calendar files' readers over any input: the first two bytes pick the day and month looked up.
#include "app/namedays/calendar.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QDate date(2024 + data[0] % 8, 1 + data[0] % 12, 1 + data[1] % 28);
    QByteArray content(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    QBuffer file(&content);
    file.open(QIODevice::ReadOnly);
    orv::namedays::Calendar calendar;
    calendar.readFixed(file);
    file.seek(0);
    calendar.readMovable(file);
    calendar.textOn(date);
    return 0;
}
