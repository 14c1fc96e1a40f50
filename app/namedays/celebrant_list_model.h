#pragma once

#include "app/namedays/celebrants.h"
#include "app/storage/opt_out_list.h"

#include <QAbstractTableModel>
#include <QList>

#include <vector>

namespace orv::namedays {

// The tickable rows of the name-day list: "Όνομα", "Τηλέφωνο", "Γιορτή", "Πώς βρέθηκε". Every
// row starts ticked; the ticked rows with a mobile are the ones the wishes go to.
class CelebrantListModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, MobileColumn, FeastColumn, HowColumn, ColumnCount };

    explicit CelebrantListModel(QObject *parent = nullptr);

    // The opt-out list the rows are checked against: listed customers are shown greyed, start
    // unticked and cannot be ticked. Takes effect with the next setCelebrants.
    void setOptOut(OptOutKeys listed) { m_optOut = std::move(listed); }
    // Replaces every row, all ticked but the listed ones.
    void setCelebrants(QList<Celebrant> celebrants);
    bool isOptedOut(int row) const { return m_optedOut.at(size_t(row)); }
    const Celebrant &celebrant(int row) const { return m_rows.at(row); }

    bool isTicked(int row) const { return m_ticked.at(size_t(row)); }
    void setTicked(int row, bool ticked);
    void tickAll(bool ticked);
    int tickedCount() const { return m_tickedCount; }
    // The ticked rows with a mobile, in the list's order.
    QList<Celebrant> tickedWithMobile() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    void tickedCountChanged(int count);

private:
    QList<Celebrant> m_rows;
    std::vector<bool> m_ticked;
    std::vector<bool> m_optedOut;
    OptOutKeys m_optOut;
    int m_tickedCount = 0;
};

} // namespace orv::namedays
