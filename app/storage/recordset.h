#pragma once

#include "app/storage/database.h"

#include <QList>
#include <QStringList>
#include <QVariant>

namespace orv {

// The rows of a table or a query, read at open, with a current row that moves and can be
// edited, added and deleted; changes are written to the table at once. A record set opened
// with Rows::OnDemand keeps only the row ids and reads each row's values when they are asked
// for, so that a window over a large table costs little memory.
//
//     RecordSet rs(db, "select * from customers where groupid=?", {groupId});
//     for (rs.moveFirst(); !rs.atEnd(); rs.moveNext())
//         names << rs.value("CUSTOMERNAME").toString();
//     rs.addNew();
//     rs.setValue("mobile", "+306971234567");
//     rs.save();
//
// Fields are found by name without regard to letter case, or by position from 0. Yes/No
// fields read as bool and Date/Time fields as QDateTime (QDate or QTime when the stored value
// holds only a date or only a time); everything else as stored.
//
// A record set can write back when its source is a table name or a SELECT on one table
// without DISTINCT, GROUP BY or joins; only fields of that table are written. After remove()
// there is no current row until the next move (moveNext() goes to the row after the deleted
// one). A move abandons an edit that was not saved.
class RecordSet final
{
public:
    // All: every row's values read at open. OnDemand: only the current row's values are held,
    // read again whenever the current row changes; it needs a set that can write back and
    // whose fields all come from its table, and reads like All otherwise.
    enum class Rows { All, OnDemand };

    // `source` is a table name or a query (Access dialect) with positional '?' parameters.
    RecordSet(Database &db, const QString &source, const QVariantList &params = {}, Rows rows = Rows::All);
    Q_DISABLE_COPY_MOVE(RecordSet)

    bool isOpen() const { return m_open; }
    const AppError &lastError() const { return m_error; }
    bool isEditable() const { return !m_table.isEmpty(); }

    // Reads the rows again from the database; the first row becomes the current one.
    bool requery();

    int recordCount() const { return m_rows.size(); }
    bool atEnd() const { return m_pos >= m_rows.size() || m_rows.isEmpty(); }
    bool atStart() const { return m_pos < 0 || m_rows.isEmpty(); }
    // Position of the current row from 0; -1 before the first row, recordCount() after the last.
    int position() const { return m_pos; }
    bool moveFirst();
    bool moveNext();
    bool movePrevious();
    bool moveLast();
    // Moves to the first row whose field equals `value`, compared as the database compares;
    // false, with the current row unchanged, when there is none. Sets that can write back only.
    bool findFirst(const QString &field, const QVariant &value);

    int fieldCount() const { return m_columns.size(); }
    QStringList fieldNames() const;
    int fieldIndex(const QString &name) const; // -1 when absent
    QVariant value(int index) const;
    QVariant value(const QString &name) const;
    // Sets a field of the row being edited or added (after edit() or addNew()).
    bool setValue(int index, const QVariant &value);
    bool setValue(const QString &name, const QVariant &value);

    // Starts a new row; its fields read empty until set. save() inserts it (at the end of the
    // set) and the current row stays the one before addNew().
    bool addNew();
    // Starts changing the current row; save() writes it.
    bool edit();
    bool save();
    void cancel();
    // Deletes the current row from the table.
    bool remove();

private:
    enum class Mode { Browse, Edit, Add };
    struct Column
    {
        QString name;
        QString origin;    // the table's field it comes from, "" for an expression or another table
        QString decltype_; // declared type of that field
    };
    struct Row
    {
        qint64 rowId = 0;
        QVariantList values;
    };

    bool fail(int number, const QString &description);
    bool hasCurrent() const;
    bool moveTo(int pos);
    bool exec(QSqlQuery &query, const QString &statement, const QVariantList &values) const;
    // Reads a row's values from the table, with the values the table gave it (counter, defaults).
    void refetch(qint64 rowId, QVariantList &values) const;
    const QVariantList &currentValues() const;
    QVariant fromStored(int index, const QVariant &stored) const;

    Database &m_db;
    QString m_source;
    QVariantList m_params;
    Rows m_asked;
    bool m_onDemand = false;
    mutable int m_loaded = -1; // on demand: the row whose values m_current holds
    mutable QVariantList m_current;
    QString m_table; // "" when read-only
    QString m_rowId; // the column that identifies a row of m_table (rowid, or the server's primary key)
    bool m_open = false;
    mutable AppError m_error; // reads report a missing field or row here too
    QList<Column> m_columns;
    QList<Row> m_rows;
    int m_pos = -1;
    bool m_onDeleted = false;
    Mode m_mode = Mode::Browse;
    QVariantList m_buffer;
    QVariantList m_original; // the row as edit() found it: a save writes only over that row
    QList<bool> m_changed;
};

} // namespace orv
