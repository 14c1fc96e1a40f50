#include "app/phonebook/import/customer_import.h"

#include "app/storage/birth_date.h"
#include "app/storage/recordset.h"

#include <QApplication>

namespace orv {

namespace {
constexpr qint64 kUpdateIntervalMs = 40;
} // namespace

CustomerImport::CustomerImport(Database &db, RecordSet *customers)
    : m_db(db), m_customers(customers), m_hasBirthDate(hasBirthDateField(db))
{
    m_transaction.emplace(db);
}

CustomerImport::~CustomerImport() = default;

bool CustomerImport::append(const ImportEntry &entry, int groupId)
{
    if (!m_transaction || !m_transaction->isActive()) {
        m_error = m_db.lastError();
        return false;
    }
    // One statement text per shape of entry, so each is prepared once for the whole import.
    QString fields = QStringLiteral("CUSTOMERNAME, mobile, groupID");
    QVariantList values{entry.name, entry.mobile, groupId};
    if (!entry.variables.isEmpty()) {
        fields += QStringLiteral(", Variable1, Variable2, Variable3");
        values << entry.variables.value(0) << entry.variables.value(1) << entry.variables.value(2);
    }
    if (m_hasBirthDate && !entry.birthDate.isEmpty()) {
        fields += QStringLiteral(", BirthDate");
        values << entry.birthDate;
    }
    const QString marks = QStringLiteral("?, ").repeated(int(values.size()) - 1) + QStringLiteral("?");
    if (!m_db.execute(QStringLiteral("INSERT INTO customers (%1) VALUES (%2)").arg(fields, marks), values))
        return fail();
    ++m_appended;
    return true;
}

bool CustomerImport::update(int customerId, const ImportEntry &entry)
{
    if (!m_transaction || !m_transaction->isActive()) {
        m_error = m_db.lastError();
        return false;
    }
    const bool birthDate = m_hasBirthDate && !entry.birthDate.isEmpty();
    if (entry.numberedName && entry.variables.isEmpty() && !birthDate)
        return true;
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
    values << customerId;
    if (!m_db.execute(QStringLiteral("UPDATE customers SET %1 WHERE CustomerID = ?").arg(assignments.join(u", ")),
                      values))
        return fail();
    ++m_updated;
    return true;
}

bool CustomerImport::fail()
{
    m_error = m_db.lastError();
    m_transaction.reset(); // rolls back every row of the import
    return false;
}

bool CustomerImport::commit()
{
    if (!m_transaction || !m_transaction->isActive() || !m_transaction->commit()) {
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
    const int position = m_customers->position();
    m_customers->requery();
    for (int i = 0; i < position && !m_customers->atEnd(); ++i)
        m_customers->moveNext();
}

bool UpdatePacer::due()
{
    if (m_timer.elapsed() < kUpdateIntervalMs)
        return false;
    m_timer.restart();
    return true;
}

void UpdatePacer::letEventsRun()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace orv
