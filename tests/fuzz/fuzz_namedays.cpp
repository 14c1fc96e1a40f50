// The calendar files' and the name-form table's readers and the name matching over any input: the
// first two bytes pick the day looked up, the rest is read as each file and as a customer's name.
#include "app/namedays/calendar.h"
#include "app/namedays/celebrants.h"
#include "app/namedays/name_forms.h"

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
    file.seek(0);
    orv::namedays::NameForms forms;
    forms.read(file);
    const orv::namedays::CelebrantFinder finder(calendar.namesOn(date), forms);
    finder.match({QString::fromUtf8(content), QString(), {}});
    return 0;
}
