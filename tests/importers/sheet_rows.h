#pragma once

#include "app/phonebook/import/workbook.h"

#include <QList>
#include <QStringList>

// A sheet read as text, row by row and column by column, to compare with what a test expects.
inline QList<QStringList> sheetRows(const orv::SheetTable &table)
{
    QList<QStringList> rows;
    for (int row = 0; row < table.sheetRowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column)
            cells << table.text(row, column);
        rows << cells;
    }
    return rows;
}
