/*
 * Presents a shared, read-only SheetTable to a Qt view, with m_visibleRows limiting how many data
 * rows the view is told about; setSheet starts over, while revealRows only adds rows at the end.
 */
#include "app/phonebook/import/sheet_model.h"

namespace orv {

void SheetModel::setSheet(std::shared_ptr<const SheetTable> sheet, int visibleRows)
{
    beginResetModel();
    m_sheet = std::move(sheet);
    const int rows = m_sheet ? m_sheet->dataRowCount() : 0;
    m_visibleRows = visibleRows < 0 ? rows : std::min(visibleRows, rows);
    endResetModel();
}

void SheetModel::revealRows(int count)
{
    // The end of the range is inclusive: going from 100 to 250 visible rows inserts rows 100 to
    // 249.
    const int target = m_sheet ? std::min(count, m_sheet->dataRowCount()) : 0;
    if (target <= m_visibleRows)
        return;
    beginInsertRows(QModelIndex(), m_visibleRows, target - 1);
    m_visibleRows = target;
    endInsertRows();
}

int SheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_visibleRows;
}

int SheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_sheet ? 0 : m_sheet->columnCount();
}

QVariant SheetModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !m_sheet || !index.isValid())
        return QVariant();
    // Row 0 of the sheet is its header, so the model's row 0 is sheet row 1.
    return m_sheet->text(index.row() + 1, index.column());
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_sheet)
        return QVariant();
    return orientation == Qt::Horizontal ? QVariant(m_sheet->header(section)) : QVariant(section + 1);
}

} // namespace orv
