#pragma once

#include "app/storage/opt_out_adding.h"

class QWidget;

namespace orv::optout {

// Where the user meets a customer: asks whether the phone-book entries of the numbers are kept or
// deleted (Yes deletes, No keeps, Cancel adds nothing), adds them to the list in the default
// database, and shows the summary or the error. `phoneBook` is the phone book's database (null:
// the file schema::phoneBookDatabase() names); `notNumbers` counts lines of an imported list left
// out before. False when no number was given or the user cancelled.
bool askAndAdd(const QStringList &numbers, const QString &note, QWidget *parent, Database *phoneBook = nullptr,
               int notNumbers = 0);

} // namespace orv::optout
