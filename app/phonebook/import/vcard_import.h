#pragma once

class QWidget;

namespace orv {

class Database;
class RecordSet;

// The import of a phone's contacts (.vcf): the file dialog, then the review of its contacts (name,
// the number taken as the mobile, the other numbers) against the phone book, the group step and
// one entry per contact into `db`'s customers, through `customers` (the phone book's record set)
// when given. Runs modally over `parent`.
void importVCardFile(Database &db, RecordSet *customers, QWidget *parent = nullptr);

} // namespace orv
