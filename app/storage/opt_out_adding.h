#pragma once

#include "app/storage/opt_out_list.h"

class QWidget;

namespace orv::optout {

// What becomes of the phone-book entries of numbers put on the opt-out list.
enum class PhoneBookEntries { Keep, Delete };

struct AddReport
{
    OptOutList::AddOutcome list;
    int entriesDeleted = 0; // phone-book rows whose mobile is one of the numbers, any written form
    QString heldWishes;     // the numbers added that still have wishes waiting at the gateway, and for when
};

// Puts the numbers on the list of `listDb` (one transaction) and, with Delete, then removes from
// `phoneBookDb` every customer whose mobile is one of them (one transaction). Nothing on a
// database error, with `error` set; a failed deletion leaves the numbers listed.
std::optional<AddReport> addNumbers(Database &listDb, Database &phoneBookDb, const QStringList &numbers,
                                    const QString &note, PhoneBookEntries entries, AppError *error);

// The one message after an addition: how many were added, were listed already, phone-book
// entries deleted, from an imported list, lines that are not numbers, and the wishes the gateway
// still holds for the numbers added.
QString addSummary(const AddReport &report, int notNumbers);

// Where the user meets a customer: asks whether the phone-book entries of the numbers are kept or
// deleted (Yes deletes, No keeps, Cancel adds nothing), adds them to the list in the default
// database, and shows the summary. `phoneBook` is the phone book's database (null: the file
// schema::phoneBookDatabase() names). False when no number was given or the user cancelled.
bool askAndAdd(const QStringList &numbers, const QString &note, QWidget *parent, Database *phoneBook = nullptr,
               int notNumbers = 0);

} // namespace orv::optout
