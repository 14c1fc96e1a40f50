#pragma once

#include "app/phonebook/import/import_rules.h"
#include "app/storage/database.h"

#include <QElapsedTimer>

#include <optional>

namespace orv {

class RecordSet;

// Stores the rows of one import in `customers`, all in one transaction: either every row of the
// import is in the phone book or, when a row cannot be written, none is.
//
// Given the phone book's record set, the commit has it read the table again and keeps its current
// record, so the new rows show at the end of the phone book's records without the window opening
// it again. (Rows go in with plain INSERTs of many rows each: adding tens of thousands of rows one
// by one through the record set costs ten times as much, one INSERT per row twice as much.)
class CustomerImport final
{
public:
    CustomerImport(Database &db, RecordSet *customers);
    ~CustomerImport(); // rolls back what was not committed
    Q_DISABLE_COPY_MOVE(CustomerImport)

    // False with error() set when the row could not be written; the import is then over. Rows
    // are written a batch at a time, so a failure may also show at a later call or at commit().
    bool append(const ImportEntry &entry, int groupId);
    // Gives an existing customer the entry's name (unless it is only a running number) and, when
    // the entry has them, its variables and birthday. False with error() set as for append().
    bool update(int customerId, const ImportEntry &entry);
    bool commit();
    const AppError &error() const { return m_error; }
    int appended() const { return m_appended; }

private:
    bool fail();
    bool writePending();
    void showNewRows();

    Database &m_db;
    RecordSet *m_customers;
    std::optional<Transaction> m_transaction;
    AppError m_error;
    // Rows appended but not yet written, all of one shape (with or without the variables; with the
    // birth date whenever the table has the field).
    QVariantList m_pending;
    int m_pendingRows = 0;
    bool m_pendingVariables = false;
    int m_appended = 0;
    int m_updated = 0;
    bool m_hasBirthDate = false; // a phone book in another file may predate the field
};

// Paces the screen updates of a long import: due() answers true at most every few tens of
// milliseconds, so captions, progress and pending window events cost nothing per row.
class UpdatePacer final
{
public:
    UpdatePacer() { m_timer.start(); }
    bool due();
    // Lets pending window events run (repaints, timers); clicks and keys wait until the work ends.
    static void letEventsRun();

private:
    QElapsedTimer m_timer;
};

} // namespace orv
