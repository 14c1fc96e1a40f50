#pragma once

#include "app/storage/opt_out_list.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace orv {

// One member as the recipient tree lists it: name, mobile and the three variables.
struct Recipient
{
    QString name;
    QString mobile;
    std::array<QString, 3> variables;
};

// The tickable member list of the recipient tree: columns "Όνομα", "Τηλέφωνο" and the three
// variables headed "1", "2", "3". Holds plain vectors so a hundred thousand rows fill at once.
class RecipientListModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, MobileColumn, Variable1Column, Variable2Column, Variable3Column, ColumnCount };

    explicit RecipientListModel(QObject *parent = nullptr);

    // The opt-out list the rows are checked against: listed members are shown greyed, cannot be
    // ticked and are never among the ticked rows. Takes effect with the next setRecipients.
    void setOptOut(OptOutKeys listed) { m_optOut = std::move(listed); }
    // Replaces every row; ticks are lost. Empty variables are shown as a single blank.
    void setRecipients(QList<Recipient> recipients);
    bool isOptedOut(int row) const { return m_optedOut.at(size_t(row)); }
    const Recipient &recipient(int row) const { return m_rows.at(row); }

    bool isTicked(int row) const { return m_ticked.at(size_t(row)); }
    void setTicked(int row, bool ticked);
    int tickedCount() const { return m_tickedCount; }
    // The ticked rows with a mobile, in the list's current order.
    QList<Recipient> tickedWithMobile() const;
    // Ticks the first `count` rows in the current order (every row when there are fewer).
    void tickFirst(int count);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Ascending by the column's text, as the list compares text; ties keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

Q_SIGNALS:
    void tickedCountChanged(int count);

private:
    QString cell(int row, int column) const;

    QList<Recipient> m_rows;
    std::vector<bool> m_ticked;
    std::vector<bool> m_optedOut;
    OptOutKeys m_optOut;
    int m_tickedCount = 0;
};

// The row count that "Επιλογή όλων" ticks for the drop-down's text: every row for "Όλα", the
// typed whole number otherwise, nothing (no value) for text that is not a number.
std::optional<int> selectAllCount(const QString &comboText, int rowCount);
inline const QString kAllRows = QStringLiteral("Όλα");

// A group written as a text file: "name,mobile" and CR LF per member, in Windows-1253, nothing quoted.
QByteArray groupExportText(const QList<Recipient> &members);

} // namespace orv
