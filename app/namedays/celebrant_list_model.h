#pragma once

#include "app/namedays/celebrants.h"
#include "app/storage/opt_out_list.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>

#include <vector>

namespace orv::namedays {

// The tickable rows of the name-day list: "Όνομα", "Τηλέφωνο", "Γιορτή", "Πώς βρέθηκε". Every
// row starts ticked but those of customers already greeted; the ticked rows with a mobile are
// the ones the wishes go to.
// The tip and the list's note of a customer who was sent a message on the list's day already.
inline const QString kGreetedTip =
    QStringLiteral("Έλαβε ήδη μήνυμα σήμερα: επιλέξτε τον μόνο αν θέλετε να του σταλούν ξανά ευχές");
inline const QString kGreetedNote = QStringLiteral(" · έλαβε ήδη μήνυμα σήμερα");

class CelebrantListModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, MobileColumn, FeastColumn, HowColumn, ColumnCount };

    explicit CelebrantListModel(QObject *parent = nullptr);

    // The opt-out list the rows are checked against: listed customers are shown greyed, start
    // unticked and cannot be ticked. Takes effect with the next setCelebrants.
    void setOptOut(OptOutKeys listed) { m_optOut = std::move(listed); }
    // The numbers (comparison keys) already greeted: their rows are marked, start unticked and are
    // ticked only one by one, so no customer gets the wishes twice unless the user says so. Takes
    // effect with the next setCelebrants.
    void setGreeted(QSet<QString> numbers) { m_greetedNumbers = std::move(numbers); }
    // Replaces every row, all ticked but the listed and the greeted ones.
    void setCelebrants(QList<Celebrant> celebrants);
    bool isGreeted(int row) const { return m_greeted.at(size_t(row)); }
    bool isOptedOut(int row) const { return m_optedOut.at(size_t(row)); }
    const Celebrant &celebrant(int row) const { return m_rows.at(row); }

    bool isTicked(int row) const { return m_ticked.at(size_t(row)); }
    void setTicked(int row, bool ticked);
    // Ticks or unticks every row; a greeted row is left unticked.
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
    std::vector<bool> m_greeted;
    OptOutKeys m_optOut;
    QSet<QString> m_greetedNumbers;
    int m_tickedCount = 0;
};

} // namespace orv::namedays
