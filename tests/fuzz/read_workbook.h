#pragma once

#include "app/phonebook/import/import_rules.h"
#include "app/phonebook/import/workbook.h"

#include <algorithm>

// What the Excel import window does with a workbook file, for the workbook fuzz targets: open it,
// read every sheet, look at a bounded window of cells (a reference may name a far corner) and
// apply the import rules to sheets of a plausible size.
inline void readWholeWorkbook(const QString &path)
{
    orv::AppError error;
    const std::unique_ptr<orv::Workbook> book = orv::Workbook::open(path, error);
    if (!book)
        return;
    for (int sheet = 0; sheet < book->sheetNames().size(); ++sheet) {
        orv::SheetTable table;
        if (!book->readSheet(sheet, table, error))
            continue;
        for (int row = 0; row < std::min(table.sheetRowCount(), 200); ++row) {
            for (int column = 0; column < std::min(table.columnCount(), 32); ++column)
                table.text(row, column);
        }
        if (table.sheetRowCount() < 10000) {
            orv::columnImportRows(table, 1, orv::Workbook::Reading::Xlsx);
            orv::fixedLayoutImportRows(table, 1, orv::Workbook::Reading::Xlsx);
        }
    }
}
