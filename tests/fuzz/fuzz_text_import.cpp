// The text-file import rules over any file: decoding, line split and one entry per line.
#include "app/phonebook/import/import_rules.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const orv::TextImport import = orv::textFileImport(bytes);
    for (const orv::ImportEntry &entry : import.entries)
        (void)entry.mobile.size();
    // The workbook number rule sees the same kind of text in a phone cell.
    const QString text = orv::decodeImportText(bytes.left(2000));
    const orv::WorkbookNumber number = orv::workbookNumber(text);
    orv::workbookName(number, 1, text, 1);
    orv::workbookName(number, 0, QString(), 7);
    orv::contactLineEntry(text);
    return 0;
}
