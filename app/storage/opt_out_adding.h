#pragma once

#include "app/storage/opt_out_list.h"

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

// The given entries that are phone numbers, in their normal form; `notNumbers` counts the lines
// left out before plus every entry here that is no number.
struct Candidates
{
    QStringList numbers;
    int notNumbers = 0;
};
Candidates candidates(const QStringList &entries, int notNumbers);

// The warning when none of `entries` is a number: the one entry named, or the lines left out.
QString noNumberText(const QStringList &entries, int notNumbers);

// The question before the addition (Yes deletes the phone-book entries, No keeps them).
QString deleteEntriesQuestion(const QStringList &numbers);

// addNumbers() on the list of the default database; `phoneBook` is the phone book's database
// (null: the file schema::phoneBookDatabase() names).
std::optional<AddReport> addToDefaultList(const QStringList &numbers, const QString &note, PhoneBookEntries entries,
                                          Database *phoneBook, AppError *error);

} // namespace orv::optout
