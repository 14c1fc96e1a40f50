#pragma once

#include "app/phonebook/import/import_plan.h"
#include "app/storage/opt_out_list.h"

#include <QAbstractTableModel>

#include <functional>
#include <optional>

class QWidget;

namespace orv {

// The rows of an import plan as the review shows them: name, number, what becomes of the row and
// the contact's other numbers. One row per import row, in file order.
class ImportPlanModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, NumberColumn, StatusColumn, OtherNumbersColumn, ColumnCount };

    // Rows whose number is on `optedOut` are shown greyed with the list's tip.
    explicit ImportPlanModel(const ImportPlan &plan, OptOutKeys optedOut = {}, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString statusText(ImportRowStatus status);

private:
    bool isOptedOut(const PlannedRow &row) const;

    const ImportPlan &m_plan;
    OptOutKeys m_optedOut;
};

// The text of the review box: how many rows are new, already in the phone book, without a usable
// mobile, repeated in the file and on the opt-out list (imported, but they get no messages).
QString importReviewText(const ImportPlan &plan, const OptOutKeys &optedOut = {});

// Shows the plan's counts and rows and asks what happens to the numbers already in the phone book
// (skipping them is the default). Nothing when the user cancels ("Η εισαγωγή ακυρώθηκε" has been
// shown) or when the import has no usable mobile at all (said in a critical box).
std::optional<ExistingNumbers> reviewImport(const ImportPlan &plan, QWidget *parent);

// The shared end of every import: plans the entries against `db`'s phone book, lets the user review
// them, asks `chooseGroup` for the group (nothing stops the import) and stores the plan in one
// transaction with the hourglass pointer. Nothing when the import stopped before storing; else
// the outcome, which the caller reports (failures in its own form).
std::optional<ImportOutcome> reviewAndStoreImport(const QList<ImportEntry> &entries,
                                                  const std::function<std::optional<int>()> &chooseGroup,
                                                  Database &db, RecordSet *customers, QWidget *parent,
                                                  const ImportProgress &progress = {});

} // namespace orv
