#pragma once

#include "app/phonebook/import/workbook.h"

#include <QAbstractTableModel>

#include <memory>

namespace orv {

// A sheet shown in a preview grid: the header in the grid's heading row, then the data rows.
// Rows can be revealed a block at a time, as a sheet being read grows.
class SheetModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit SheetModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    // Shows the sheet's header and the first `visibleRows` data rows (all when negative).
    void setSheet(std::shared_ptr<const SheetTable> sheet, int visibleRows = -1);
    // Shows data rows up to `count`.
    void revealRows(int count);
    void clear() { setSheet(nullptr); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const SheetTable> m_sheet;
    int m_visibleRows = 0;
};

} // namespace orv
