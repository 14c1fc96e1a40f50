#pragma once

#include "app/phonebook/access_source.h"

#include <QString>

#include <optional>

class QWidget;

namespace orv {

class Database;

// How many rows a copy of an old phone book wrote.
struct PhoneBookCopy
{
    int groups = 0;
    int customers = 0;
};

// Copies the tables groups and customers of an old phone book (an Access file of the earlier
// Windows program) into `target`, in one transaction. Rows keep their GroupID / CustomerID where
// `target` has no row of that number; the others get new numbers, and customers follow their
// group to its new number. Variables are copied where both sides have them.
std::optional<PhoneBookCopy> copyOldPhoneBook(const RowSource &source, Database &target, AppError *error);

// Offered for a file picked as "another database": when it is an Access file with a phone book,
// asks once whether to copy it into the default database (an Access file cannot be written
// here), copies and tells how many rows were copied. True when the rows were copied.
bool offerOldPhoneBookCopy(const QString &path, QWidget *parent);

} // namespace orv
