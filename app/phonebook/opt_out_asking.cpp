/*
 * Puts one question between a list of numbers and the opt-out list, then reports the outcome. The
 * numbers are first sifted by candidates(), and what remains is used for both the question and the
 * adding, so the user confirms exactly what is passed on.
 */
#include "app/phonebook/opt_out_asking.h"

#include "common/ui/dialogs.h"
#include "common/ui/wait_cursor.h"

namespace orv::optout {

bool askAndAdd(const QStringList &numbers, const QString &note, QWidget *parent, Database *phoneBook, int notNumbers)
{
    const Candidates found = candidates(numbers, notNumbers);
    if (found.numbers.isEmpty()) {
        showMessage(noNumberText(numbers, found.notNumbers), Dialogs::Icon::Warning, QString(), parent);
        return false;
    }

    const Dialogs::Answer answer =
        Dialogs::instance().message({deleteEntriesQuestion(found.numbers), QString(), Dialogs::Icon::Question,
                                     Dialogs::Buttons::YesNoCancel, Dialogs::Answer::No},
                                    parent);
    // Any answer but Yes or No counts as cancelling, before anything is written.
    if (answer != Dialogs::Answer::Yes && answer != Dialogs::Answer::No)
        return false;

    AppError error;
    std::optional<AddReport> report;
    {
        // Scoped so the wait cursor is gone before a message box opens.
        const WaitCursor wait;
        report = addToDefaultList(found.numbers, note,
                                  answer == Dialogs::Answer::Yes ? PhoneBookEntries::Delete : PhoneBookEntries::Keep,
                                  phoneBook, &error);
    }
    if (!report) {
        showMessage(error.text(), Dialogs::Icon::Critical, QString(), parent);
        return true;
    }
    // Lines that were not numbers turn the summary into a warning, even though the rest were
    // added.
    showMessage(addSummary(*report, found.notNumbers),
                found.notNumbers > 0 ? Dialogs::Icon::Warning : Dialogs::Icon::Information, QString(), parent);
    return true;
}

} // namespace orv::optout
