// The .xlsx reader over any input. An input starting with "PK" is the file itself (the zip layer);
// any other is split at its first NUL byte into the <sheetData> body and the shared-string items
// of an otherwise well-formed package, so the fuzzer works on the XML the reader parses.
#include "importers/sample_workbooks.h"
#include "read_workbook.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz_xlsx_%1.xlsx").arg(QString::number(getpid()));
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (input.startsWith("PK")) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
            return 0;
    } else {
        const qsizetype split = input.indexOf('\0');
        QFile::remove(path);
        if (!samples::writeSheetXml(path, input.left(split), split < 0 ? QByteArray() : input.mid(split + 1)))
            return 0;
    }
    readWholeWorkbook(path);
    return 0;
}
