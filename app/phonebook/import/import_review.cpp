/*
 * Shows the user what an import would do, asks how to treat numbers already in the phone book, and
 * has the import stored. reviewAndStoreImport sets the order: plan, review, group, store; no
 * answer at the review or the group step ends it before anything is written. ImportPlanModel
 * offers the planned rows as a table to go with the counts of importReviewText, and both rely on
 * optedOutRow, so the rows marked and the rows counted agree.
 */
#include "app/phonebook/import/import_review.h"

#include "app/phonebook/group_chooser_window.h"
#include "common/ui/dialogs.h"
#include "common/ui/wait_cursor.h"

#include <QPalette>

#include <algorithm>

namespace orv {

namespace {

const QString kReviewTitle = QStringLiteral("Έλεγχος εισαγωγής");
const QString kNothingToImport =
    QStringLiteral("Το αρχείο δεν έχει κανένα κινητό τηλέφωνο που να μπορεί να εισαχθεί. Δεν αποθηκεύτηκε τίποτα.");

// A row that goes into the phone book with a number on the opt-out list.
bool optedOutRow(const PlannedRow &row, const OptOutKeys &optedOut)
{
    // A NoMobile row still holds the number as typed, so it is not looked up in the list.
    return row.status != ImportRowStatus::NoMobile && optedOut.isListed(row.entry.mobile);
}

} // namespace

ImportPlanModel::ImportPlanModel(const ImportPlan &plan, OptOutKeys optedOut, QObject *parent)
    : QAbstractTableModel(parent), m_plan(plan), m_optedOut(std::move(optedOut))
{
}

bool ImportPlanModel::isOptedOut(const PlannedRow &row) const
{
    return optedOutRow(row, m_optedOut);
}

int ImportPlanModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent has to give 0; Qt's model rules ask for this.
    return parent.isValid() ? 0 : int(m_plan.rows().size());
}

int ImportPlanModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ImportPlanModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_plan.rows().size())
        return {};
    const PlannedRow &row = m_plan.rows()[index.row()];
    const bool optedOut = isOptedOut(row);
    // Rows on the opt-out list are greyed and get a tool tip; once these two roles are answered,
    // only the display text is left to give.
    if (optedOut && role == Qt::ForegroundRole)
        return QPalette().color(QPalette::Disabled, QPalette::Text);
    if (optedOut && role == Qt::ToolTipRole)
        return OptOutList::ListedTip;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NameColumn: return row.entry.name;
    // Shows the normalised number where there is one, and the typed text where no usable mobile
    // was found.
    case NumberColumn: return row.status == ImportRowStatus::NoMobile ? row.typedNumber : row.entry.mobile;
    case StatusColumn:
        // The cell holds up to three parts: the status, the opt-out mark and the rejected birth
        // date, the last two only when they apply.
        return statusText(row.status) + (optedOut ? QStringLiteral(" · λίστα διαγραφής") : QString()) +
               (row.entry.rejectedBirthDate.isEmpty()
                    ? QString()
                    : QStringLiteral(" · ημερομηνία γέννησης «%1» που δεν υπάρχει").arg(row.entry.rejectedBirthDate));
    case OtherNumbersColumn: return row.entry.otherNumbers.join(QStringLiteral(", "));
    default: return {};
    }
}

QVariant ImportPlanModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    switch (section) {
    case NameColumn: return QStringLiteral("Όνομα");
    case NumberColumn: return QStringLiteral("Κινητό");
    case StatusColumn: return QStringLiteral("Κατάσταση");
    case OtherNumbersColumn: return QStringLiteral("Άλλα τηλέφωνα");
    default: return {};
    }
}

QString ImportPlanModel::statusText(ImportRowStatus status)
{
    // Without a default case a compiler can warn when a status is added and not handled; the
    // return after the switch covers a value outside the enum.
    switch (status) {
    case ImportRowStatus::New: return QStringLiteral("Νέα επαφή");
    case ImportRowStatus::InPhoneBook: return QStringLiteral("Υπάρχει ήδη");
    case ImportRowStatus::RepeatedInFile: return QStringLiteral("Επανάληψη στο αρχείο");
    case ImportRowStatus::NoMobile: return QStringLiteral("Χωρίς κινητό");
    }
    return {};
}

QString importReviewText(const ImportPlan &plan, const OptOutKeys &optedOut)
{
    // The arg() calls fill %1, %2 and %3 in turn, so their order has to follow the text.
    QString text = QStringLiteral("Νέες επαφές: %1\n"
                                  "Υπάρχουν ήδη στον τηλεφωνικό κατάλογο (ίδιο κινητό): %2\n"
                                  "Χωρίς κινητό που να μπορεί να χρησιμοποιηθεί: %3")
                       .arg(plan.count(ImportRowStatus::New))
                       .arg(plan.count(ImportRowStatus::InPhoneBook))
                       .arg(plan.count(ImportRowStatus::NoMobile));
    // The lines from here to the question appear only when their count is above zero, while the
    // three counts above show even at 0.
    if (const int repeated = plan.count(ImportRowStatus::RepeatedInFile))
        text += QStringLiteral("\nΓραμμές που επαναλαμβάνουν κινητό του αρχείου (μετρούν μία φορά): %1").arg(repeated);
    const auto listed = std::count_if(plan.rows().begin(), plan.rows().end(),
                                      [&optedOut](const PlannedRow &row) { return optedOutRow(row, optedOut); });
    if (listed > 0)
        text += QStringLiteral("\nΣτη λίστα διαγραφής (μπαίνουν στον κατάλογο, δεν θα λάβουν μηνύματα): %1").arg(listed);
    if (const int rejected = plan.rejectedBirthDates())
        text += QStringLiteral("\nΗμερομηνίες γέννησης που δεν υπάρχουν (οι επαφές μπαίνουν χωρίς αυτές): %1").arg(rejected);
    text += QStringLiteral("\n\nΤι να γίνει με τις επαφές που υπάρχουν ήδη;");
    return text;
}

std::optional<ExistingNumbers> reviewImport(const ImportPlan &plan, QWidget *parent)
{
    // AddAnyway stores the most a plan can, new rows plus known ones, so 0 means that no choice
    // would store anything. With no new rows and 3 known ones the review still opens, though Skip
    // would write none.
    if (plan.rowsToStore(ExistingNumbers::AddAnyway) == 0) {
        showMessage(kNothingToImport, Dialogs::Icon::Critical, QString(), parent);
        return std::nullopt;
    }
    // The review says which new customers are listed; without a readable list it could not.
    AppError listError;
    const std::optional<OptOutKeys> optedOut = OptOutList::currentKeys(&listError);
    if (!optedOut) {
        showMessage(listError.text(), Dialogs::Icon::Critical, QString(), parent);
        return std::nullopt;
    }
    // Has to outlive the choice() call below, as the box gets only its address.
    ImportPlanModel model(plan, *optedOut);
    Dialogs::Choice box;
    box.title = kReviewTitle;
    box.text = importReviewText(plan, *optedOut);
    // In the order of ExistingNumbers.
    box.options = {QStringLiteral("Να παραλειφθούν (δεν αλλάζει τίποτα στον κατάλογο)"),
                   QStringLiteral("Να ενημερωθούν το όνομα, οι μεταβλητές και η ημερομηνία γέννησής τους"),
                   QStringLiteral("Να προστεθούν ξανά ως νέες εγγραφές")};
    box.defaultOption = int(ExistingNumbers::Skip);
    box.acceptText = QStringLiteral("Εισαγωγή");
    box.details = &model;
    const std::optional<int> option = Dialogs::instance().choice(box, parent);
    // A box closed without an answer gives no value. The range test keeps the cast below to a real
    // choice: 0 is Skip, 1 Update and 2 AddAnyway.
    if (!option || *option < 0 || *option > int(ExistingNumbers::AddAnyway)) {
        showMessage(kImportCancelled, Dialogs::Icon::Question, QString(), parent);
        return std::nullopt;
    }
    return ExistingNumbers(*option);
}

std::optional<ImportOutcome> reviewAndStoreImport(const QList<ImportEntry> &entries,
                                                  const std::function<std::optional<int>()> &chooseGroup,
                                                  Database &db, RecordSet *customers, QWidget *parent,
                                                  const ImportProgress &progress)
{
    // Optional so that the plan can be built inside the block and live on after it, while the wait
    // cursor ends before the review opens.
    std::optional<ImportPlan> plan;
    {
        const WaitCursor busy;
        plan.emplace(entries, db);
    }
    // Nothing to review when nothing was picked: the group step still runs, as it always has.
    std::optional<ExistingNumbers> existing = ExistingNumbers::Skip;
    if (!entries.isEmpty())
        existing = reviewImport(*plan, parent);
    // reviewImport has already shown a message for each way of ending without a choice, so none is
    // added here.
    if (!existing)
        return std::nullopt;
    // Asked only after the review, so the group step does not come up for an import the user has
    // already given up.
    const std::optional<int> group = chooseGroup();
    if (!group)
        return std::nullopt;
    const WaitCursor busy;
    // With no entries the plan has no rows, so this comes down to a commit with nothing appended
    // or updated.
    return storeImportPlan(*plan, *existing, *group, db, customers, progress);
}

} // namespace orv
