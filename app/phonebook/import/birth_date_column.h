#pragma once

#include "app/phonebook/import/import_rules.h"

namespace orv {

// True when a column heading names the birthday: "Γενέθλια", "Ημ. γέννησης", "Ημερομηνία
// γέννησης", "Birthday" (Google's and Outlook's exports), "Date of birth", any letter case or accent.
bool isBirthDateHeading(QStringView heading);

// The first column of a table's header row that names the birthday; -1 when none does.
int birthDateColumn(const SheetTable &table);

// Gives the entry the birthday the text holds; a text that is no date is kept, as given, in
// rejectedBirthDate (the review counts it) and the entry is imported without a birthday.
void takeBirthDate(ImportEntry &entry, QStringView text);

} // namespace orv
