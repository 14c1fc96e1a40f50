/*
 * Backs a table of recipients with tick boxes, keeping ticks and opt-out marks in vectors parallel
 * to the rows. setRecipients() sizes all three together and sort() moves them by one permutation,
 * so an index means the same recipient in each; code that reorders or resizes one has to do so for
 * all. Ticks change through setTicked() and tickFirst(), which keep m_tickedCount in step and
 * announce it. Two free functions work out how many rows to tick and write a group as text.
 */
#include "app/phonebook/recipient_list_model.h"

#include "app/storage/greektext.h"
#include "common/net/codepage.h"

#include <QPalette>

#include <algorithm>
#include <numeric>

namespace orv {

RecipientListModel::RecipientListModel(QObject *parent) : QAbstractTableModel(parent) {}

void RecipientListModel::setRecipients(QList<Recipient> recipients)
{
    // The reset brackets the change of all vectors, so attached views drop their indexes and read
    // everything again. The zero count is announced after it, when receivers already see the
    // finished rows.
    beginResetModel();
    for (Recipient &recipient : recipients) {
        for (QString &variable : recipient.variables) {
            if (variable.isEmpty())
                variable = QStringLiteral(" ");
        }
    }
    m_rows = std::move(recipients);
    // assign() clears old ticks, whereas resize() on the next line may keep old marks; the loop
    // after it overwrites each of them.
    m_ticked.assign(size_t(m_rows.size()), false);
    m_optedOut.resize(size_t(m_rows.size()));
    for (qsizetype row = 0; row < m_rows.size(); ++row)
        m_optedOut[size_t(row)] = m_optOut.isListed(m_rows.at(row).mobile);
    m_tickedCount = 0;
    endResetModel();
    Q_EMIT tickedCountChanged(0);
}

void RecipientListModel::setTicked(int row, bool ticked)
{
    // Leaving when nothing changes keeps the count right, since it moves by one per call: ticking
    // the same row twice counts once. Opted-out rows refuse a tick but not its removal.
    if (row < 0 || row >= m_rows.size() || m_ticked[size_t(row)] == ticked || (ticked && m_optedOut[size_t(row)]))
        return;
    m_ticked[size_t(row)] = ticked;
    m_tickedCount += ticked ? 1 : -1;
    const QModelIndex at = index(row, NameColumn);
    Q_EMIT dataChanged(at, at, {Qt::CheckStateRole});
    Q_EMIT tickedCountChanged(m_tickedCount);
}

QList<Recipient> RecipientListModel::tickedWithMobile() const
{
    QList<Recipient> ticked;
    for (int row = 0; row < m_rows.size(); ++row) {
        // Rows without a mobile can be ticked and counted, so the result may be shorter than
        // tickedCount().
        if (m_ticked[size_t(row)] && !m_optedOut[size_t(row)] && !m_rows.at(row).mobile.isEmpty())
            ticked.append(m_rows.at(row));
    }
    return ticked;
}

void RecipientListModel::tickFirst(int count)
{
    // Opted-out rows use up places: a count of 10 with 2 of them among the first 10 rows leaves at
    // most 8 ticked there. Ticks further down are kept.
    const int last = std::min(count, int(m_rows.size()));
    if (last <= 0)
        return;
    for (int row = 0; row < last; ++row) {
        if (!m_ticked[size_t(row)] && !m_optedOut[size_t(row)]) {
            m_ticked[size_t(row)] = true;
            ++m_tickedCount;
        }
    }
    // One signal covers the whole range instead of one per row. It needs at least one row, hence
    // the early return above.
    Q_EMIT dataChanged(index(0, NameColumn), index(last - 1, NameColumn), {Qt::CheckStateRole});
    Q_EMIT tickedCountChanged(m_tickedCount);
}

int RecipientListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecipientListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString RecipientListModel::cell(int row, int column) const
{
    const Recipient &recipient = m_rows.at(row);
    switch (column) {
    case NameColumn: return recipient.name;
    case MobileColumn: return recipient.mobile;
    // Columns 2 to 4 map to variables 0 to 2; at() throws for a column beyond them.
    default: return recipient.variables.at(size_t(column - Variable1Column));
    }
}

QVariant RecipientListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole)
        return cell(index.row(), index.column());
    if (role == Qt::CheckStateRole && index.column() == NameColumn)
        return m_ticked[size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
    // Not tied to a column, so the grey text and the tip cover the whole row.
    if (m_optedOut[size_t(index.row())]) {
        if (role == Qt::ForegroundRole)
            return QPalette().color(QPalette::Disabled, QPalette::Text);
        if (role == Qt::ToolTipRole)
            return OptOutList::ListedTip;
    }
    return {};
}

bool RecipientListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != NameColumn)
        return false;
    // A click on a view's tick box arrives here; setTicked() applies the rules and sends the
    // signals.
    setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags RecipientListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // The validity test comes before the row is used as a vector index. Without this flag a view
    // does not let the user toggle the box.
    if (index.column() == NameColumn && index.isValid() && !m_optedOut[size_t(index.row())])
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant RecipientListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn: return QStringLiteral("Όνομα");
    case MobileColumn: return QStringLiteral("Τηλέφωνο");
    // The variable columns are headed from 1, so section 2 shows "1".
    default: return QString::number(section - Variable1Column + 1);
    }
}

void RecipientListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Row numbers are sorted instead of the rows, so that one mapping can move all vectors and the
    // persistent indexes. Names C, A, B in ascending order give permutation {1, 2, 0} and newRowOf
    // {2, 0, 1}.
    std::vector<int> permutation(size_t(m_rows.size()));
    std::iota(permutation.begin(), permutation.end(), 0);
    std::stable_sort(permutation.begin(), permutation.end(), [&](int a, int b) {
        const int compared = greektext::compare(cell(a, column), cell(b, column));
        // Descending order swaps the comparison rather than reversing the result, so equal rows
        // keep their order both ways.
        return order == Qt::AscendingOrder ? compared < 0 : compared > 0;
    });
    QList<Recipient> rows;
    rows.reserve(m_rows.size());
    std::vector<bool> ticked(m_ticked.size());
    std::vector<bool> optedOut(m_optedOut.size());
    std::vector<int> newRowOf(permutation.size());
    for (size_t i = 0; i < permutation.size(); ++i) {
        rows.append(m_rows.at(permutation[i]));
        ticked[i] = m_ticked[size_t(permutation[i])];
        optedOut[i] = m_optedOut[size_t(permutation[i])];
        newRowOf[size_t(permutation[i])] = int(i);
    }
    m_rows = std::move(rows);
    m_ticked = std::move(ticked);
    m_optedOut = std::move(optedOut);
    // The view's current and selected rows follow their members to their new places.
    const QModelIndexList persistent = persistentIndexList();
    // Has to happen between the two layout signals and after the rows have moved; the loop runs
    // over a copy of the list because the calls change the model's own.
    for (const QModelIndex &old : persistent)
        changePersistentIndex(old, index(newRowOf[size_t(old.row())], old.column()));
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::optional<int> selectAllCount(const QString &comboText, int rowCount)
{
    if (comboText == kAllRows)
        return rowCount;
    bool isNumber = false;
    const qlonglong count = comboText.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return std::nullopt;
    // Clamped while still 64 bits wide, so a huge number cannot overflow int. With 30 rows, "50"
    // gives 30 and "-5" gives 0.
    return int(std::clamp<qlonglong>(count, 0, rowCount));
}

QByteArray groupExportText(const QList<Recipient> &members)
{
    QString text;
    // Joined as Unicode and converted once at the end; no members give an empty text.
    for (const Recipient &member : members)
        text += member.name + QLatin1Char(',') + member.mobile + QStringLiteral("\r\n");
    return codepage::toWindows1253(text);
}

} // namespace orv
