#pragma once

#include "app/phonebook/import/import_rules.h"
#include "common/apperror.h"

#include <QHash>
#include <QList>

#include <functional>

namespace orv {

class Database;
class RecordSet;

// What an import row becomes once its number is compared with the file and the phone book.
enum class ImportRowStatus {
    New,            // a usable mobile not yet in the phone book
    InPhoneBook,    // the phone book already has a customer with this number
    RepeatedInFile, // an earlier row of the same import has this number; counted once
    NoMobile,       // no number that can take an SMS (empty, damaged, a landline)
};

// One row of an import, its number in the program's normal form.
struct PlannedRow
{
    ImportEntry entry;
    QString typedNumber; // the number as the file gave it
    ImportRowStatus status = ImportRowStatus::NoMobile;
    QList<int> customerIds; // for InPhoneBook: the customers that have the number
};

// What to do with rows whose number is already in the phone book.
enum class ExistingNumbers {
    Skip,      // leave the phone book's customer as it is (the default)
    Update,    // give that customer the imported name and variables
    AddAnyway, // add the row as a new customer all the same
};

// The rows of one import checked against each other and against the phone book, before anything
// is stored. Every importer builds one from its entries: numbers are normalised with the one rule
// of the program, rows repeated in the file count once (the first one stays), and the counts are
// what the user sees before choosing what happens to the numbers already in the book.
class ImportPlan final
{
public:
    // Compares with the numbers of `db`'s customers.
    ImportPlan(const QList<ImportEntry> &entries, Database &db);
    // Compares with the given phone-book numbers: comparison key → customer ids.
    ImportPlan(const QList<ImportEntry> &entries, const QHash<QString, QList<int>> &phoneBook);

    const QList<PlannedRow> &rows() const { return m_rows; }
    int count(ImportRowStatus status) const { return m_counts[int(status)]; }
    // Rows whose birthday is no date: imported without one.
    int rejectedBirthDates() const { return m_rejectedBirthDates; }
    // Rows that would be written with this choice (new customers plus updated or re-added ones).
    int rowsToStore(ExistingNumbers existing) const;

    // Every customer's number in `db`, by comparison key.
    static QHash<QString, QList<int>> phoneBookNumbers(Database &db);

private:
    void plan(const QList<ImportEntry> &entries, const QHash<QString, QList<int>> &phoneBook);

    QList<PlannedRow> m_rows;
    int m_counts[4] = {};
    int m_rejectedBirthDates = 0;
};

// What storing a plan did.
struct ImportOutcome
{
    bool stored = false; // false: nothing of the import is in the phone book, `error` says why
    AppError error;
    int added = 0;
    int updated = 0;
};

// Told now and then, while a plan is stored, the index of the row being stored; window events run
// right after it.
using ImportProgress = std::function<void(int row)>;

// Stores a plan in `db`'s customers in one transaction: new rows into group `groupId`, rows of
// numbers already in the book as `existing` says. Given the phone book's record set it is read
// again afterwards, so the new rows show in the open phone book.
ImportOutcome storeImportPlan(const ImportPlan &plan, ExistingNumbers existing, int groupId, Database &db,
                              RecordSet *customers, const ImportProgress &progress = {});

} // namespace orv
