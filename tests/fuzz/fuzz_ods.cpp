// The .ods reader over any input. An input starting with "PK" is the file itself (the zip layer);
// any other is the body of the one <table:table> of an otherwise well-formed package, so the
// fuzzer works on the XML the reader parses.
#include "importers/sample_workbooks.h"
#include "read_workbook.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz_ods_%1.ods").arg(QString::number(getpid()));
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QFile::remove(path);
    if (input.startsWith("PK")) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size())
            return 0;
    } else if (!samples::writeOds(path, {input, {}, 0, {}})) {
        return 0;
    }
    readWholeWorkbook(path);
    return 0;
}
