// The .ods reader over any input. An input starting with "PK" is the file itself (the zip layer);
// any other is the body of the one <table:table> of an otherwise well-formed package, so the
// fuzzer works on the XML the reader parses.
#include "app/phonebook/import/import_rules.h"
#include "app/phonebook/import/workbook.h"
#include "importers/sample_workbooks.h"

#include <QDir>
#include <QFile>

#include <algorithm>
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
    orv::AppError error;
    const std::unique_ptr<orv::Workbook> book = orv::Workbook::open(path, error);
    if (!book)
        return 0;
    for (int sheet = 0; sheet < book->sheetNames().size(); ++sheet) {
        orv::SheetTable table;
        if (!book->readSheet(sheet, table, error))
            continue;
        for (int row = 0; row < std::min(table.sheetRowCount(), 200); ++row) {
            for (int column = 0; column < std::min(table.columnCount(), 32); ++column)
                table.text(row, column);
        }
        if (table.sheetRowCount() < 10000)
            orv::columnImportRows(table, 1, orv::Workbook::Reading::Xlsx);
    }
    return 0;
}
