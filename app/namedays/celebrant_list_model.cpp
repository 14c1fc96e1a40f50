/*
 * Presents a list of celebrants as a table with a tick box in the name column, and hands back the
 * ticked ones that have a mobile number. Three flag lists (opted out, greeted, ticked) run
 * parallel to m_rows by row index, so they must be resized and refilled whenever the rows change,
 * as setCelebrants does. An opted-out row is never ticked; a greeted row starts unticked but can
 * be ticked singly. m_tickedCount follows the ticked flags, and tickedCountChanged reports it.
 */
#include "app/namedays/celebrant_list_model.h"

#include "app/storage/phone_number.h"

#include <QPalette>

namespace orv::namedays {

CelebrantListModel::CelebrantListModel(QObject *parent) : QAbstractTableModel(parent) {}

void CelebrantListModel::setCelebrants(QList<Celebrant> celebrants)
{
    // The flags are rebuilt inside the reset, so a view does not read new rows with old flags. The
    // count is announced after the reset has ended.
    beginResetModel();
    m_rows = std::move(celebrants);
    m_optedOut.resize(size_t(m_rows.size()));
    m_greeted.resize(size_t(m_rows.size()));
    m_ticked.resize(size_t(m_rows.size()));
    m_tickedCount = 0;
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        const QString &mobile = m_rows.at(row).customer.mobile;
        m_optedOut[size_t(row)] = m_optOut.isListed(mobile);
        // A blank mobile is ruled out first, so customers without a number are not taken for
        // greeted ones. The others are looked up by comparison key, not by the text as written.
        m_greeted[size_t(row)] = !mobile.trimmed().isEmpty() &&
                                 m_greetedNumbers.contains(normalisePhoneNumber(mobile).comparisonKey());
        m_ticked[size_t(row)] = !m_optedOut[size_t(row)] && !m_greeted[size_t(row)];
        m_tickedCount += m_ticked[size_t(row)];
    }
    endResetModel();
    Q_EMIT tickedCountChanged(m_tickedCount);
}

void CelebrantListModel::setTicked(int row, bool ticked)
{
    // Unticking an opted-out row is not refused here, only ticking it. Setting the state a row
    // already has returns early, which keeps the count right and sends no signals.
    if (row < 0 || row >= m_rows.size() || m_ticked[size_t(row)] == ticked || (ticked && m_optedOut[size_t(row)]))
        return;
    m_ticked[size_t(row)] = ticked;
    m_tickedCount += ticked ? 1 : -1;
    const QModelIndex cell = index(row, NameColumn);
    Q_EMIT dataChanged(cell, cell, {Qt::CheckStateRole});
    Q_EMIT tickedCountChanged(m_tickedCount);
}

void CelebrantListModel::tickAll(bool ticked)
{
    // With no rows the last index below would be row -1.
    if (m_rows.isEmpty())
        return;
    m_tickedCount = 0;
    for (size_t row = 0; row < m_ticked.size(); ++row) {
        // Ticking all passes over greeted rows as well, even one ticked by hand before. Of 5 rows
        // with one opted out and another greeted, 3 end up ticked.
        m_ticked[row] = ticked && !m_optedOut[row] && !m_greeted[row];
        m_tickedCount += m_ticked[row];
    }
    Q_EMIT dataChanged(index(0, NameColumn), index(int(m_rows.size()) - 1, NameColumn), {Qt::CheckStateRole});
    Q_EMIT tickedCountChanged(m_tickedCount);
}

QList<Celebrant> CelebrantListModel::tickedWithMobile() const
{
    QList<Celebrant> ticked;
    for (int row = 0; row < m_rows.size(); ++row) {
        // Rows without a mobile can be ticked and counted, so this list may be shorter than
        // m_tickedCount.
        if (m_ticked[size_t(row)] && !m_optedOut[size_t(row)] && !m_rows[row].customer.mobile.trimmed().isEmpty())
            ticked.append(m_rows[row]);
    }
    return ticked;
}

int CelebrantListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CelebrantListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CelebrantListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Celebrant &row = m_rows[index.row()];
    if (role == Qt::CheckStateRole && index.column() == NameColumn)
        return m_ticked[size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
    // The opt-out tip wins over the greeted tip when a row is both; the greeted note in HowColumn
    // still appears.
    if (m_optedOut[size_t(index.row())]) {
        if (role == Qt::ForegroundRole)
            return QPalette().color(QPalette::Disabled, QPalette::Text);
        if (role == Qt::ToolTipRole)
            return OptOutList::ListedTip;
    } else if (m_greeted[size_t(index.row())] && role == Qt::ToolTipRole) {
        return kGreetedTip;
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NameColumn:
        return row.customer.name;
    case MobileColumn:
        return row.customer.mobile;
    case FeastColumn:
        return row.feast;
    case HowColumn:
        return howMatched(row) + (m_greeted[size_t(index.row())] ? kGreetedNote : QString());
    default:
        return {};
    }
}

bool CelebrantListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != NameColumn)
        return false;
    setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags CelebrantListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // An opted-out row still shows a box, since data() gives it a check state, but the user cannot
    // change it.
    if (index.column() == NameColumn && index.isValid() && !m_optedOut[size_t(index.row())])
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant CelebrantListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList headings{QStringLiteral("Όνομα"), QStringLiteral("Τηλέφωνο"), QStringLiteral("Γιορτή"),
                                      QStringLiteral("Πώς βρέθηκε")};
    // Indexed by column number, so the headings must keep the order of the column constants. A
    // section out of range gives an empty string.
    return headings.value(section);
}

} // namespace orv::namedays
