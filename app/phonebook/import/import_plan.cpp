/*
 * Sorts the entries of an import into new, known, repeated and unusable numbers, then writes the
 * chosen ones. plan() fills the rows and counts once, in entry order, from a map of comparison key
 * to customer ids; storeImportPlan later walks those rows and sends them to a CustomerImport.
 * Nothing is written while the plan is built, so it can be reviewed in between.
 */
#include "app/phonebook/import/import_plan.h"

#include "app/phonebook/import/customer_import.h"
#include "app/storage/database.h"
#include "app/storage/phone_number.h"

#include <QSet>
#include <QSqlQuery>

namespace orv {

namespace {

// A number an SMS can reach: a Greek mobile, or an international number (whose mobiles cannot be
// told from its landlines by the digits alone).
bool isUsableMobile(const PhoneNumber &number)
{
    return number.isGreekMobile() || number.kind == PhoneNumber::Kind::International;
}

} // namespace

ImportPlan::ImportPlan(const QList<ImportEntry> &entries, Database &db)
{
    plan(entries, phoneBookNumbers(db));
}

ImportPlan::ImportPlan(const QList<ImportEntry> &entries, const QHash<QString, QList<int>> &phoneBook)
{
    plan(entries, phoneBook);
}

// Numbers without a comparison key are left out. Customers sharing a key are gathered in one list,
// so an update later reaches each of them.
QHash<QString, QList<int>> ImportPlan::phoneBookNumbers(Database &db)
{
    QHash<QString, QList<int>> numbers;
    QSqlQuery query = db.query(QStringLiteral("SELECT CustomerID, mobile FROM customers"));
    while (query.next()) {
        const QString key = normalisePhoneNumber(query.value(1).toString()).comparisonKey();
        if (!key.isEmpty())
            numbers[key] << query.value(0).toInt();
    }
    return numbers;
}

void ImportPlan::plan(const QList<ImportEntry> &entries, const QHash<QString, QList<int>> &phoneBook)
{
    QSet<QString> seen;
    seen.reserve(entries.size());
    m_rows.reserve(entries.size());
    for (const ImportEntry &entry : entries) {
        PlannedRow row;
        row.entry = entry;
        row.typedNumber = entry.mobile;
        const PhoneNumber number = normalisePhoneNumber(entry.mobile);
        if (!isUsableMobile(number)) {
            row.status = ImportRowStatus::NoMobile;
        } else {
            // From here the row carries the normalised number, repeated rows too; typedNumber
            // keeps what the file held.
            row.entry.mobile = number.number;
            const QString key = number.comparisonKey();
            if (seen.contains(key)) {
                row.status = ImportRowStatus::RepeatedInFile;
            } else {
                seen.insert(key);
                // A key missing from the map gives an empty list, which marks the row as new.
                row.customerIds = phoneBook.value(key);
                row.status = row.customerIds.isEmpty() ? ImportRowStatus::New : ImportRowStatus::InPhoneBook;
            }
        }
        // The enum value is the index, so m_counts needs a place for each status.
        ++m_counts[int(row.status)];
        m_rejectedBirthDates += entry.rejectedBirthDate.isEmpty() ? 0 : 1;
        m_rows << row;
    }
}

int ImportPlan::rowsToStore(ExistingNumbers existing) const
{
    // With 5 new rows and 3 in the phone book, Skip gives 5 and the other two choices give 8.
    return count(ImportRowStatus::New) + (existing == ExistingNumbers::Skip ? 0 : count(ImportRowStatus::InPhoneBook));
}

ImportOutcome storeImportPlan(const ImportPlan &plan, ExistingNumbers existing, int groupId, Database &db,
                              RecordSet *customers, const ImportProgress &progress)
{
    ImportOutcome outcome;
    CustomerImport store(db, customers);
    UpdatePacer pacer;
    bool ok = true;
    for (int index = 0; index < plan.rows().size(); ++index) {
        const PlannedRow &row = plan.rows()[index];
        if (pacer.due()) {
            if (progress)
                progress(index);
            UpdatePacer::letEventsRun();
        }
        if (row.status == ImportRowStatus::New ||
            (row.status == ImportRowStatus::InPhoneBook && existing == ExistingNumbers::AddAnyway)) {
            ok = store.append(row.entry, groupId);
            outcome.added += ok ? 1 : 0;
        } else if (row.status == ImportRowStatus::InPhoneBook && existing == ExistingNumbers::Update) {
            for (const int id : row.customerIds) {
                ok = store.update(id, row.entry);
                if (!ok)
                    break;
            }
            // Counts rows, not customers: one row that updates three customers adds 1.
            outcome.updated += ok ? 1 : 0;
        }
        if (!ok)
            break;
    }
    // After a failed row commit() is not called, and the destructor of `store` rolls back what was
    // written.
    outcome.stored = ok && store.commit();
    if (!outcome.stored) {
        outcome.error = store.error();
        outcome.added = outcome.updated = 0;
    }
    return outcome;
}

} // namespace orv
