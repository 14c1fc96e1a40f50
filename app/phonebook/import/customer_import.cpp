/*
 * Writes contacts to the customers table within one transaction, which commit() must close.
 * append() queues rows that writePending() sends as one INSERT of many rows, while update()
 * changes an existing customer at once. A failed statement drops the transaction, and later calls
 * then return false. UpdatePacer, separate from this, limits how often long work pauses for
 * events.
 */
#include "app/phonebook/import/customer_import.h"

#include "app/storage/birth_date.h"
#include "app/storage/recordset.h"

#include <QApplication>

namespace orv {

namespace {
// Least time between two updates: 40 ms allows at most 25 a second.
constexpr qint64 kUpdateIntervalMs = 40;
// Rows per INSERT: the statement is prepared once and run once per this many rows.
constexpr int kRowsPerInsert = 100;
} // namespace

CustomerImport::CustomerImport(Database &db, RecordSet *customers)
    : m_db(db), m_customers(customers), m_hasBirthDate(hasBirthDateField(db))
{
    m_transaction.emplace(db);
}

CustomerImport::~CustomerImport() = default;

// True means queued, not yet stored; a row's failure may surface only in a later call.
bool CustomerImport::append(const ImportEntry &entry, int groupId)
{
    if (!m_transaction || !m_transaction->isActive()) {
        m_error = m_db.lastError();
        return false;
    }
    const bool variables = !entry.variables.isEmpty();
    // One INSERT has one list of columns, so rows with and without variables cannot share it.
    // After 30 rows without them, a row with them first sends those 30.
    if (m_pendingRows > 0 && variables != m_pendingVariables && !writePending())
        return false;
    m_pendingVariables = variables;
    m_pending << entry.name << entry.mobile << groupId;
    if (variables)
        m_pending << entry.variables.value(0) << entry.variables.value(1) << entry.variables.value(2);
    // A missing date is bound as NULL, because every row must supply a value for each column.
    if (m_hasBirthDate)
        m_pending << (entry.birthDate.isEmpty() ? QVariant() : QVariant(entry.birthDate));
    ++m_pendingRows;
    ++m_appended;
    // The 100th queued row sends the batch; before that there is nothing to fail.
    return m_pendingRows < kRowsPerInsert || writePending();
}

// The columns must keep the order in which append() binds the values. With variables and birth
// date a row has 3 + 3 + 1 = 7 values, so a full batch binds 700.
bool CustomerImport::writePending()
{
    if (m_pendingRows == 0)
        return true;
    QString fields = QStringLiteral("CUSTOMERNAME, mobile, groupID");
    int columns = 3;
    if (m_pendingVariables) {
        fields += QStringLiteral(", Variable1, Variable2, Variable3");
        columns += 3;
    }
    if (m_hasBirthDate) {
        fields += QStringLiteral(", BirthDate");
        columns += 1;
    }
    const QString row = QStringLiteral("(") + QStringLiteral("?, ").repeated(columns - 1) + QStringLiteral("?)");
    QString statement = QStringLiteral("INSERT INTO customers (%1) VALUES ").arg(fields);
    statement.reserve(statement.size() + m_pendingRows * (row.size() + 2));
    for (int i = 0; i < m_pendingRows; ++i) {
        if (i > 0)
            statement += QStringLiteral(", ");
        statement += row;
    }
    const bool stored = m_db.execute(statement, m_pending);
    // Emptied after a failure too, so that no row is sent twice.
    m_pending.clear();
    m_pendingRows = 0;
    return stored || fail();
}

bool CustomerImport::update(int customerId, const ImportEntry &entry)
{
    if (!m_transaction || !m_transaction->isActive()) {
        m_error = m_db.lastError();
        return false;
    }
    const bool birthDate = m_hasBirthDate && !entry.birthDate.isEmpty();
    // Nothing to change: an UPDATE with an empty SET would be invalid SQL. A numbered name does
    // not replace the stored one, and an empty birth date leaves the stored date alone.
    if (entry.numberedName && entry.variables.isEmpty() && !birthDate)
        return true;
    // Queued rows go first, so the statements run in the order of the calls.
    if (!writePending())
        return false;
    QStringList assignments;
    QVariantList values;
    if (!entry.numberedName) {
        assignments << QStringLiteral("CUSTOMERNAME = ?");
        values << entry.name;
    }
    if (!entry.variables.isEmpty()) {
        assignments << QStringLiteral("Variable1 = ?") << QStringLiteral("Variable2 = ?")
                    << QStringLiteral("Variable3 = ?");
        values << entry.variables.value(0) << entry.variables.value(1) << entry.variables.value(2);
    }
    if (birthDate) {
        assignments << QStringLiteral("BirthDate = ?");
        values << entry.birthDate;
    }
    // Last, for the placeholder in WHERE, which follows those of the assignments.
    values << customerId;
    if (!m_db.execute(QStringLiteral("UPDATE customers SET %1 WHERE CustomerID = ?").arg(assignments.join(u", ")),
                      values))
        return fail();
    ++m_updated;
    return true;
}

bool CustomerImport::fail()
{
    // Read before the rollback, which also uses the database and could change its last error.
    m_error = m_db.lastError();
    m_transaction.reset(); // rolls back every row of the import
    return false;
}

bool CustomerImport::commit()
{
    // Sends the last, partial batch: of 250 rows of one kind, 50 are left here. If that fails,
    // fail() has already kept the error.
    if (m_transaction && m_transaction->isActive() && !writePending())
        return false;
    // One synced commit per import: once the user is told the rows are in, a power cut keeps them.
    if (!m_transaction || !m_transaction->isActive() || !m_transaction->commitDurably()) {
        m_error = m_db.lastError();
        m_transaction.reset();
        return false;
    }
    m_transaction.reset();
    showNewRows();
    return true;
}

void CustomerImport::showNewRows()
{
    if (!m_customers || m_appended + m_updated == 0)
        return;
    // Requerying loses the place, so the set is stepped forward again by the old position, or to
    // its end. This restores a position and not a record: new rows may have moved another customer
    // there.
    const int position = m_customers->position();
    m_customers->requery();
    for (int i = 0; i < position && !m_customers->atEnd(); ++i)
        m_customers->moveNext();
}

// A true answer starts the next interval: calls 10 and 30 ms after the start get false, one at 45
// ms gets true, and the next true comes no sooner than 85 ms.
bool UpdatePacer::due()
{
    if (m_timer.elapsed() < kUpdateIntervalMs)
        return false;
    m_timer.restart();
    return true;
}

void UpdatePacer::letEventsRun()
{
    // Windows can repaint, while clicks and keys wait in the queue and cannot start another action
    // in the middle of the work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace orv
