// The settings file reader over any bytes: what it reads, written again, reads back the same.
#include "app/storage/ini_text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<orv::ini::Document> document = orv::ini::parse(bytes);
    if (!document)
        return 0;
    const std::optional<orv::ini::Document> again = orv::ini::parse(orv::ini::write(*document));
    if (!again)
        __builtin_trap();
    for (const orv::ini::Section &section : *document) {
        for (const auto &[key, value] : section.values) {
            if (orv::ini::find(*again, section.name, key) != orv::ini::find(*document, section.name, key))
                __builtin_trap();
        }
    }
    return 0;
}
