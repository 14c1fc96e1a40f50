#pragma once

class QWidget;

namespace orv {

class Database;
class RecordSet;

// The text-file import of the phone book: the group step, the file dialog, then one entry per
// line of the file into `db`'s customers, through `customers` (the phone book's record set)
// when given. Runs modally over `parent`.
void importTextFile(Database &db, RecordSet *customers, QWidget *parent = nullptr);

} // namespace orv
