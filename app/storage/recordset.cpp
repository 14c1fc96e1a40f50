/*
 * Holds the result of a table or query as a list of rows with a current position, and writes
 * changes back by row id. requery() first tries to trace the rows to one table: if it can, the row
 * id is read ahead of the fields; if not, m_table stays empty and the rows are only read. On
 * demand just the ids are kept, and currentValues() fetches the row under the position. A change
 * starts with addNew() or edit(), collects in m_buffer through setValue() and reaches the database
 * in save(); moving or cancel() abandons it. Values stay in stored form until fromStored() types
 * them by declared column type.
 */
#include "app/storage/recordset.h"

#include "app/storage/server_location.h"
#include "app/storage/sqldialect.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

#include <algorithm>
#include <optional>

namespace orv {

namespace {

// Reported by value(), edit() and remove() when no row is under the position.
constexpr int kNoCurrentRecord = 3021;
// Reported by setValue() and save() when neither addNew() nor edit() came first.
constexpr int kNotEditing = 3020;
constexpr int kNotUpdatable = 3027;

QString quoted(const QString &name)
{
    // An inner quote is doubled so that it cannot end the name: a"b becomes "a""b".
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

// A bare table name ("customers", "[Πελάτες 2]") rather than a query.
std::optional<QString> tableNameOf(const QString &source)
{
    // Brackets allow blanks in the name; without them it is a single word, whose letters may be
    // Greek because of the Unicode option.
    static const QRegularExpression bare(QStringLiteral(R"(^\s*(?:\[([^\]]+)\]|([\w$]+))\s*$)"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = bare.match(source);
    // The lone word "select" fits the pattern too, but it is not taken for a table.
    if (!match.hasMatch() || match.captured(2).compare(QLatin1String("select"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
}

// The SQLite statement behind a query, or null when another driver made it. The query keeps
// ownership, so the pointer must not outlive it or be finalized here.
sqlite3_stmt *statementOf(const QSqlQuery &query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    // The variant holds the pointer itself, so its data is a pointer to that pointer; the type
    // name is checked first because the cast checks nothing.
    return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

// SQLite gives null for the table, origin or declared type of an expression; that becomes empty
// text, which the code below reads as "no field behind this column".
QString utf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// A server table's fields and their declared types (orv_datetime tells dates apart).
QHash<QString, QString> serverFieldTypes(Database &db, const QString &table)
{
    QHash<QString, QString> types;
    if (table.isEmpty())
        return types;
    // to_regclass gives NULL for an unknown table, so the result is then empty rather than an
    // error. Positive attnum leaves out the system columns, and dropped columns stay in the
    // catalogue until filtered.
    QSqlQuery query = db.query(QStringLiteral("SELECT attname, format_type(atttypid, NULL) FROM pg_attribute WHERE "
                                              "attrelid = to_regclass(?) AND attnum > 0 AND NOT attisdropped"),
                               {sqldialect::translate(u'[' + table + u']', sqldialect::Purpose::Query,
                                                      sqldialect::Engine::PostgreSQL)});
    while (query.next())
        types.insert(query.value(0).toString(), query.value(1).toString());
    return types;
}

} // namespace

RecordSet::RecordSet(Database &db, const QString &source, const QVariantList &params, Rows rows)
    : m_db(db), m_source(source), m_params(params), m_asked(rows)
{
    // A failure here shows only in m_open and m_error, since a constructor returns nothing.
    requery();
}

bool RecordSet::fail(int number, const QString &description)
{
    m_error = {number, description};
    return false;
}

// Runs a statement with positional values, which must already be in stored form: they are bound as
// they come. A failure is recorded both in the database object and in this set.
bool RecordSet::exec(QSqlQuery &query, const QString &statement, const QVariantList &values) const
{
    bool ok = query.prepare(m_db.translated(statement));
    for (int i = 0; ok && i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (ok && query.exec())
        return true;
    m_db.setError(query.lastError());
    m_error = m_db.lastError();
    return false;
}

bool RecordSet::requery()
{
    // Everything of the former result goes first, so a failure further down leaves a closed set
    // without rows instead of old rows under new columns.
    m_open = false;
    m_columns.clear();
    m_rows.clear();
    m_pos = -1;
    m_onDeleted = false;
    m_mode = Mode::Browse;
    m_loaded = -1;
    m_current.clear();
    if (!m_db.isOpen())
        return fail(ErrorNumber::ObjectVariableNotSet, QStringLiteral("Η βάση δεδομένων δεν είναι ανοιχτή."));

    const QString translated = m_db.translated(m_source);
    QString select = translated;
    m_table.clear();
    m_rowId = QStringLiteral("rowid");
    if (const auto table = tableNameOf(m_source)) {
        m_table = *table;
        m_rowId = m_db.rowIdColumn(m_table);
        // The id comes first under its own alias, so the table's fields start at column 1.
        select = m_db.translated(QStringLiteral("SELECT %1 AS orv_rowid, * FROM ").arg(quoted(m_rowId)) + quoted(*table));
    } else if (const auto traceable = sqldialect::withRowId(translated)) {
        m_table = traceable->table;
        m_rowId = m_db.rowIdColumn(m_table);
        // The first call only finds the table; the second builds the statement again with the id
        // column that this table really has.
        select = sqldialect::withRowId(translated, quoted(m_rowId))->statement;
    }
    // A server table without a primary key gives read-only rows.
    if (m_rowId.isEmpty()) {
        m_table.clear();
        select = translated;
    }

    QSqlQuery query(m_db.connection());
    // The rows are copied out in one forward pass, so SQLite's driver need not cache those already
    // read.
    query.setForwardOnly(!m_db.isServer());
    if (!query.prepare(select)) {
        // Not a plain table after all (a view, say): read-only rows of the statement as written.
        if (m_table.isEmpty() || tableNameOf(m_source) || !query.prepare(translated)) {
            // A bare table name has no second try, because the name alone is not a statement that
            // could be prepared.
            m_db.setError(query.lastError());
            m_error = m_db.lastError();
            return false;
        }
        m_table.clear();
    }
    // Offset from m_columns to the result's columns. With id, Name, Phone it is 1: m_columns[0] is
    // Name, read from result column 1.
    const int first = m_table.isEmpty() ? 0 : 1;
    if (sqlite3_stmt *stmt = statementOf(query)) {
        for (int i = first; i < sqlite3_column_count(stmt); ++i) {
            Column column{utf8(sqlite3_column_name(stmt, i)), QString(), utf8(sqlite3_column_decltype(stmt, i))};
            // For "SELECT Phone AS p" the name is p and the origin Phone. Expressions and fields
            // of a joined table keep an empty origin, which setValue() refuses and save() leaves
            // out.
            if (!m_table.isEmpty() &&
                utf8(sqlite3_column_table_name(stmt, i)).compare(m_table, Qt::CaseInsensitive) == 0)
                column.origin = utf8(sqlite3_column_origin_name(stmt, i));
            m_columns.append(column);
        }
    }
    const bool fromServer = m_db.isServer();
    // On demand needs an origin for every column, since refetch() can read back only real fields.
    // For a server m_columns is still empty here, which passes the test, so the answer is worked
    // out again once the columns are known.
    m_onDemand = m_asked == Rows::OnDemand && !m_table.isEmpty() &&
                 std::all_of(m_columns.cbegin(), m_columns.cend(), [](const Column &c) { return !c.origin.isEmpty(); });
    // Read before the rows: a second statement on the connection would end a result being read.
    const QHash<QString, QString> declared = fromServer ? serverFieldTypes(m_db, m_table) : QHash<QString, QString>();
    // A whole SQLite table read on demand needs only its row ids, in the order the table scan gives them:
    // reading every field of every row only to keep the id cost most of the time.
    if (m_onDemand && !fromServer && tableNameOf(m_source)) {
        // The columns were already taken from the first statement, so it can be replaced. The id
        // is still result column 0, as the row loop expects.
        query = QSqlQuery(m_db.connection());
        query.setForwardOnly(true);
        if (!query.prepare(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(quoted(m_table)))) {
            m_db.setError(query.lastError());
            m_error = m_db.lastError();
            return false;
        }
    }
    // Bound only now because the query may just have been replaced, and bindings belong to the
    // prepared statement.
    for (int i = 0; i < m_params.size(); ++i)
        query.bindValue(i, m_db.toStored(m_params.at(i)));
    if (!query.exec()) {
        m_db.setError(query.lastError());
        m_error = m_db.lastError();
        return false;
    }
    // The server describes its columns only with a result: a column named as a field of the table
    // is that field (the driver tells neither the table of a column nor the field behind an alias).
    if (fromServer) {
        const QSqlRecord record = query.record();
        for (int i = first; i < record.count(); ++i) {
            const QSqlField field = record.field(i);
            // The driver's type name serves for computed columns; a field of the table gets its
            // declared type instead, which fromStored() needs to recognise dates and booleans.
            Column column{field.name(), QString(), QString::fromLatin1(field.metaType().name())};
            if (declared.contains(field.name())) {
                column.origin = field.name();
                column.decltype_ = declared.value(field.name(), column.decltype_);
            }
            m_columns.append(column);
        }
        m_onDemand = m_asked == Rows::OnDemand && !m_table.isEmpty() &&
                     std::all_of(m_columns.cbegin(), m_columns.cend(),
                                 [](const Column &c) { return !c.origin.isEmpty(); });
    }
    while (query.next()) {
        Row row;
        if (first == 1)
            row.rowId = query.value(0).toLongLong();
        // On demand the row keeps its id alone and values stays empty, so fields must be read
        // through currentValues().
        if (!m_onDemand) {
            row.values.reserve(m_columns.size());
            for (int i = 0; i < m_columns.size(); ++i)
                row.values.append(query.value(i + first));
        }
        m_rows.append(row);
    }
    m_open = true;
    // An empty result also gets position 0, which equals its size, so hasCurrent() is false.
    m_pos = 0;
    m_error = {};
    return true;
}

bool RecordSet::hasCurrent() const
{
    // After remove() the position already points at the following row, but it does not count as
    // current until a move.
    return !m_onDeleted && m_pos >= 0 && m_pos < m_rows.size();
}

bool RecordSet::moveTo(int pos)
{
    // Any move drops an unsaved edit without asking.
    m_mode = Mode::Browse;
    m_onDeleted = false;
    // One step before the first row and one past the last are allowed: with 3 rows the range is -1
    // to 3, so 7 becomes 3.
    m_pos = qBound(-1, pos, int(m_rows.size()));
    return hasCurrent();
}

bool RecordSet::moveFirst()
{
    return moveTo(0);
}

bool RecordSet::moveNext()
{
    // Removing row 1 of rows 0 to 3 slides the old row 2 into place 1; staying there reaches it,
    // while adding one would skip it.
    return moveTo(m_onDeleted ? m_pos : m_pos + 1);
}

bool RecordSet::movePrevious()
{
    return moveTo(m_pos - 1);
}

bool RecordSet::moveLast()
{
    return moveTo(m_rows.isEmpty() ? 0 : m_rows.size() - 1);
}

bool RecordSet::findFirst(const QString &field, const QVariant &value)
{
    const int index = fieldIndex(field);
    if (index < 0)
        return fail(ErrorNumber::ItemNotFound, QStringLiteral("Το πεδίο «%1» δεν υπάρχει.").arg(field));
    if (!isEditable() || m_columns.at(index).origin.isEmpty())
        return fail(kNotUpdatable, QStringLiteral("Οι εγγραφές αυτές δεν ενημερώνονται."));
    // The database compares the values over the whole table, by the field behind an alias. A value
    // stored as NULL finds nothing, since "=" does not hold for NULL.
    QSqlQuery query(m_db.connection());
    query.setForwardOnly(true);
    if (!exec(query,
              QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                  .arg(quoted(m_rowId), quoted(m_table), quoted(m_columns.at(index).origin)),
              {m_db.toStored(value)}))
        return false;
    QSet<qint64> matching;
    while (query.next())
        matching.insert(query.value(0).toLongLong());
    // The match is the first in this set's own order, and ids that the set does not hold are
    // passed over.
    for (int pos = 0; pos < m_rows.size() && !matching.isEmpty(); ++pos) {
        if (matching.contains(m_rows.at(pos).rowId))
            return moveTo(pos);
    }
    // Finding nothing is no error: position, mode and m_error stay as they were.
    return false;
}

QStringList RecordSet::fieldNames() const
{
    QStringList names;
    for (const Column &column : m_columns)
        names.append(column.name);
    return names;
}

int RecordSet::fieldIndex(const QString &name) const
{
    // Case does not matter, and of two columns with the same name the first is taken.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant RecordSet::fromStored(int index, const QVariant &stored) const
{
    if (stored.isNull())
        return QVariant();
    // The declared type decides, because SQLite has no date or boolean storage of its own and
    // returns text or numbers.
    const QString type = m_columns.at(index).decltype_.toLower();
    if (type.contains(QLatin1String("bool")))
        return stored.toBool();
    if (type.contains(QLatin1String("date")) || type.contains(QLatin1String("time"))) {
        const QString text = stored.toString();
        // Told apart by shape: ten characters (yyyy-MM-dd) are a date, text without a dash
        // (HH:mm:ss) a time, anything else a moment. A moment that does not parse is returned as
        // stored.
        if (text.size() == 10)
            return QDate::fromString(text, Qt::ISODate);
        if (!text.contains(u'-'))
            return QTime::fromString(text, Qt::ISODate);
        const QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
        return moment.isValid() ? QVariant(moment) : stored;
    }
    return stored;
}

QVariant RecordSet::value(int index) const
{
    if (index < 0 || index >= m_columns.size()) {
        m_error = {ErrorNumber::ItemNotFound, QStringLiteral("Το πεδίο %1 δεν υπάρχει.").arg(index)};
        return QVariant();
    }
    // During an edit the buffer answers, so a field just set reads back before save(). A new row
    // needs no current row, hence the order of the two checks.
    if (m_mode != Mode::Browse)
        return fromStored(index, m_buffer.at(index));
    if (!hasCurrent()) {
        m_error = {kNoCurrentRecord, QStringLiteral("Δεν υπάρχει τρέχουσα εγγραφή.")};
        return QVariant();
    }
    return fromStored(index, currentValues().at(index));
}

const QVariantList &RecordSet::currentValues() const
{
    // The caller must have checked hasCurrent(). On demand the reference is to the single cached
    // row and changes content when another row is loaded.
    if (!m_onDemand)
        return m_rows.at(m_pos).values;
    if (m_loaded != m_pos) {
        // A row deleted meanwhile by another window reads as empty fields.
        m_current = QVariantList(m_columns.size());
        refetch(m_rows.at(m_pos).rowId, m_current);
        // Set even when nothing was read, so reading ten fields of one row costs one query, not
        // ten. Whatever changes the row at this position must reset m_loaded to -1.
        m_loaded = m_pos;
    }
    return m_current;
}

QVariant RecordSet::value(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0) {
        m_error = {ErrorNumber::ItemNotFound, QStringLiteral("Το πεδίο «%1» δεν υπάρχει.").arg(name)};
        return QVariant();
    }
    return value(index);
}

bool RecordSet::setValue(int index, const QVariant &value)
{
    if (m_mode == Mode::Browse)
        return fail(kNotEditing, QStringLiteral("Η εγγραφή δεν είναι σε επεξεργασία."));
    if (index < 0 || index >= m_columns.size())
        return fail(ErrorNumber::ItemNotFound, QStringLiteral("Το πεδίο %1 δεν υπάρχει.").arg(index));
    if (m_columns.at(index).origin.isEmpty())
        return fail(kNotUpdatable, QStringLiteral("Το πεδίο «%1» δεν ενημερώνεται.").arg(m_columns.at(index).name));
    m_buffer[index] = m_db.toStored(value);
    // Marked even when the value equals the old one; save() then writes the field again.
    m_changed[index] = true;
    return true;
}

bool RecordSet::setValue(const QString &name, const QVariant &value)
{
    const int index = fieldIndex(name);
    if (index < 0)
        return fail(ErrorNumber::ItemNotFound, QStringLiteral("Το πεδίο «%1» δεν υπάρχει.").arg(name));
    return setValue(index, value);
}

bool RecordSet::addNew()
{
    if (!isEditable())
        return fail(kNotUpdatable, QStringLiteral("Οι εγγραφές αυτές δεν ενημερώνονται."));
    m_mode = Mode::Add;
    // The position does not move. Fields never set are left out of the INSERT, so the table's own
    // defaults apply to them.
    m_buffer = QVariantList(m_columns.size());
    m_changed = QList<bool>(m_columns.size(), false);
    return true;
}

bool RecordSet::edit()
{
    if (!isEditable())
        return fail(kNotUpdatable, QStringLiteral("Οι εγγραφές αυτές δεν ενημερώνονται."));
    if (!hasCurrent())
        return fail(kNoCurrentRecord, QStringLiteral("Δεν υπάρχει τρέχουσα εγγραφή."));
    m_mode = Mode::Edit;
    m_buffer = currentValues();
    // The row as it was read, kept apart from the buffer so that save() can tell whether the
    // stored row has changed since.
    m_original = m_buffer;
    m_changed = QList<bool>(m_columns.size(), false);
    return true;
}

void RecordSet::cancel()
{
    m_mode = Mode::Browse;
}

bool RecordSet::save()
{
    if (m_mode == Mode::Browse)
        return fail(kNotEditing, QStringLiteral("Η εγγραφή δεν είναι σε επεξεργασία."));
    QStringList fields;
    QVariantList values;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_changed.at(i)) {
            fields.append(quoted(m_columns.at(i).origin));
            values.append(m_buffer.at(i));
        }
    }
    QSqlQuery query(m_db.connection());
    QString statement;
    if (m_mode == Mode::Add) {
        // An INSERT with empty brackets is not valid SQL in SQLite or PostgreSQL, so a row without
        // set fields needs this form.
        statement = fields.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(m_table))
                                     : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(quoted(m_table), fields.join(u','),
                                                QStringList(fields.size(), QStringLiteral("?")).join(u','));
    } else {
        // With nothing set there is nothing to write, and the edit ends as a success.
        if (fields.isEmpty()) {
            m_mode = Mode::Browse;
            return true;
        }
        // With Name and Phone changed the join gives SET "Name" = ?, "Phone" = ? WHERE. The values
        // must follow the same order: new fields, row id, then the original fields.
        statement = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                        .arg(quoted(m_table), fields.join(QLatin1String(" = ?, ")), quoted(m_rowId));
        values.append(m_rows.at(m_pos).rowId);
        // Only over the row as it was read: another desk (or window) may have saved it since.
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns.at(i).origin.isEmpty())
                continue;
            // Unlike "=", this holds when both sides are NULL; otherwise a row with an empty field
            // could never be saved. Unchanged fields are compared too, so a change to any of them
            // stops the save.
            statement += QStringLiteral(" AND %1 IS NOT DISTINCT FROM ?").arg(quoted(m_columns.at(i).origin));
            values.append(m_db.toStored(m_original.at(i)));
        }
    }
    // The server tells the new row's key only through RETURNING.
    if (m_mode == Mode::Add && m_db.isServer())
        statement += QStringLiteral(" RETURNING ") + quoted(m_rowId);
    // The mode and the buffer survive a database error, so the caller can correct a value and save
    // again, or cancel.
    if (!exec(query, statement, values))
        return false;
    // No row matched the id together with the original values. The edit is over, and the row is
    // read again now or, on demand, at the next access.
    if (m_mode == Mode::Edit && query.numRowsAffected() == 0) {
        m_mode = Mode::Browse;
        m_loaded = -1;
        if (!m_onDemand)
            refetch(m_rows.at(m_pos).rowId, m_rows[m_pos].values);
        return fail(ServerError::RecordChanged,
                    QStringLiteral("Η εγγραφή άλλαξε ή διαγράφηκε από άλλο χρήστη αφότου την ανοίξατε. Οι αλλαγές σας "
                                   "δεν αποθηκεύτηκαν· η εγγραφή δείχνει τώρα τα νέα της στοιχεία."));
    }
    if (m_mode == Mode::Add) {
        // Asked before the row is appended, because appending moves the end. With 3 rows and
        // position 3, the position becomes 4 and stays past the last row; elsewhere it does not
        // move.
        const bool atEndBefore = atEnd();
        const qint64 newId = m_db.isServer() ? (query.next() ? query.value(0).toLongLong() : 0)
                                             : query.lastInsertId().toLongLong();
        Row row{newId, {}};
        if (!m_onDemand) {
            row.values = QVariantList(m_columns.size());
            // Reads back what the database really stored, defaults included.
            refetch(row.rowId, row.values);
        }
        m_rows.append(row);
        if (atEndBefore)
            m_pos = m_rows.size();
    } else if (m_onDemand) {
        m_loaded = -1;
    } else {
        // Columns without an origin keep the values they had, since refetch() does not touch them.
        refetch(m_rows.at(m_pos).rowId, m_rows[m_pos].values);
    }
    m_mode = Mode::Browse;
    return true;
}

void RecordSet::refetch(qint64 rowId, QVariantList &values) const
{
    QStringList fields;
    // NULL stands in for a column without an origin, so result column i still belongs to
    // m_columns[i].
    for (const Column &column : m_columns)
        fields.append(column.origin.isEmpty() ? QStringLiteral("NULL") : quoted(column.origin));
    QSqlQuery query(m_db.connection());
    query.setForwardOnly(true);
    if (!exec(query,
              QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(fields.join(u','), quoted(m_table), quoted(m_rowId)),
              {rowId}) ||
        !query.next())
        return;
    // The list must already have one place per column. When the query fails or the row is gone, it
    // is left as the caller filled it.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!m_columns.at(i).origin.isEmpty())
            values[i] = query.value(i);
    }
}

bool RecordSet::remove()
{
    if (!isEditable())
        return fail(kNotUpdatable, QStringLiteral("Οι εγγραφές αυτές δεν ενημερώνονται."));
    if (!hasCurrent())
        return fail(kNoCurrentRecord, QStringLiteral("Δεν υπάρχει τρέχουσα εγγραφή."));
    QSqlQuery query(m_db.connection());
    // Goes by the id alone, without save()'s comparison. A row that is already gone deletes
    // nothing and still leaves this set.
    if (!exec(query, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoted(m_table), quoted(m_rowId)),
              {m_rows.at(m_pos).rowId}))
        return false;
    m_rows.removeAt(m_pos);
    // Another row now stands at this position, so the cached fields no longer belong to it.
    m_loaded = -1;
    m_mode = Mode::Browse;
    m_onDeleted = true;
    return true;
}

} // namespace orv
