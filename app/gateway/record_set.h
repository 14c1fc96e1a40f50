#pragma once

#include "common/apperror.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace orv {

// The storage layer has a RecordSet of its own (app/storage/recordset.h); this inline namespace
// gives the two classes distinct symbols, so the program cannot link one class's implicit
// members (the destructor) into code that uses the other.
inline namespace web {

// A record set saved in the XML persistence format of ADO, as the account scripts answer: a schema
// naming the fields (s:Schema/s:ElementType name='row'/s:AttributeType) and rs:data/z:row elements
// whose attributes carry the values. Elements are matched by namespace URI, not by prefix.
class RecordSet final
{
public:
    // Error number of a reply that is not a saved record set.
    static constexpr int kNotARecordSet = -2147467259;

    // GET of `url` exactly as built (see net::escapeQueryValue) and parse of the whole body.
    // Never throws: a failure leaves ok() false with the error to show.
    static RecordSet open(const QString &url);
    static RecordSet parse(const QByteArray &xml);

    bool ok() const { return m_error.number == 0 && m_error.description.isEmpty(); }
    const AppError &error() const { return m_error; }
    // True when the server could not be reached at all (no connection made).
    bool unreachable() const { return m_unreachable; }

    // True when the record set holds no row (also after a failure).
    bool atEnd() const { return m_rows.isEmpty(); }
    int rowCount() const { return int(m_rows.size()); }
    // The real field names of the schema, in order.
    const QStringList &fieldNames() const { return m_fields; }
    bool hasField(const QString &name) const { return indexOf(name) >= 0; }
    // The value of a field in the first row (names compared without regard to case), typed by its
    // schema (QString, bool, qlonglong, double, QDateTime); a null QVariant when the attribute is
    // absent, the field unknown or there is no row.
    QVariant field(const QString &name) const { return value(0, name); }
    QVariant value(int row, const QString &name) const;

private:
    int indexOf(const QString &name) const;
    static RecordSet failure(const AppError &error, bool unreachable = false);

    QStringList m_fields;
    QList<QList<QVariant>> m_rows;
    AppError m_error;
    bool m_unreachable = false;
};

} // namespace web

} // namespace orv
