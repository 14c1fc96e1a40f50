#include "app/phonebook/access_source.h"

#include "app/storage/greektext.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

// mdbtools.h includes glib.h inside extern "C"; glib must come first.
#include <glib.h>
#include <mdbtools.h>

namespace orv {

namespace {

QString itemNotFoundText(const QString &name)
{
    return QStringLiteral("Το στοιχείο '%1' δεν βρέθηκε σε αυτή τη συλλογή.").arg(name);
}

// First page of every Jet file: a version number, then "Standard Jet DB" (or "Standard ACE DB").
bool hasJetSignature(const QByteArray &head)
{
    const QByteArray name = head.mid(4, 15);
    return name == QByteArrayLiteral("Standard Jet DB") || name == QByteArrayLiteral("Standard ACE DB");
}

} // namespace

int SourceTable::field(const QString &name) const
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString SourceTable::value(const QStringList &row, const QString &name) const
{
    const int at = field(name);
    return at >= 0 && at < row.size() ? row.at(at) : QString();
}

std::optional<QList<QStringList>> SourceTable::orderedBy(const QString &name, AppError *error) const
{
    const int at = field(name);
    if (at < 0) {
        if (error)
            *error = {ErrorNumber::ItemNotFound, itemNotFoundText(name)};
        return std::nullopt;
    }
    QList<QStringList> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const QStringList &a, const QStringList &b) {
        const QString &left = a.value(at);
        const QString &right = b.value(at);
        if (left.isNull() || right.isNull())
            return left.isNull() && !right.isNull();
        return greektext::compare(left, right) < 0;
    });
    return sorted;
}

AppError missingTableError(const QString &name)
{
    return {AccessError::InputTableMissing,
            QStringLiteral("Η μηχανή βάσης δεδομένων δεν μπορεί να βρει τον πίνακα ή το ερώτημα '%1'.").arg(name)};
}

void MemoryRowSource::addTable(const QString &name, const SourceTable &table)
{
    m_tables.append({name, table});
}

std::optional<SourceTable> MemoryRowSource::table(const QString &name, AppError *error) const
{
    for (const auto &[tableName, table] : m_tables) {
        if (tableName.compare(name, Qt::CaseInsensitive) == 0)
            return table;
    }
    if (error)
        *error = missingTableError(name);
    return std::nullopt;
}

QStringList MemoryRowSource::tableNames() const
{
    QStringList names;
    for (const auto &entry : m_tables)
        names.append(entry.first);
    return names;
}

struct MdbRowSource::Handle
{
    MdbHandle *mdb = nullptr;
};

MdbRowSource::MdbRowSource(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        m_openError = {AccessError::FileNotFound,
                       QStringLiteral("Δεν ήταν δυνατή η εύρεση του αρχείου '%1'.").arg(path)};
        return;
    }
    const AppError notAccess{AccessError::UnrecognisedFormat,
                             QStringLiteral("Μη αναγνωρίσιμη μορφή βάσης δεδομένων '%1'.").arg(path)};
    // mdbtools trusts the header it reads; anything that is not a Jet file is refused before it looks.
    if (!looksLikeAccessFile(path)) {
        m_openError = notAccess;
        return;
    }
    // Old (Jet 3) files carry no Unicode: their text is in the Greek code page of the machine that wrote them.
    if (qEnvironmentVariableIsEmpty("MDB_JET3_CHARSET"))
        qputenv("MDB_JET3_CHARSET", "CP1253");
    MdbHandle *mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE)) {
        if (mdb)
            mdb_close(mdb);
        m_openError = notAccess;
        return;
    }
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    m_handle = new Handle{mdb};
}

MdbRowSource::~MdbRowSource()
{
    if (m_handle)
        mdb_close(m_handle->mdb);
    delete m_handle;
}

bool MdbRowSource::looksLikeAccessFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return hasJetSignature(file.read(32));
}

QStringList MdbRowSource::tableNames() const
{
    QStringList names;
    if (!m_handle)
        return names;
    GPtrArray *catalog = m_handle->mdb->catalog;
    for (guint i = 0; catalog && i < catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            names.append(QString::fromUtf8(entry->object_name));
    }
    return names;
}

std::optional<SourceTable> MdbRowSource::table(const QString &name, AppError *error) const
{
    if (!m_handle) {
        if (error)
            *error = m_openError;
        return std::nullopt;
    }
    MdbCatalogEntry *found = nullptr;
    GPtrArray *catalog = m_handle->mdb->catalog;
    for (guint i = 0; catalog && i < catalog->len && !found; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry) &&
            QString::fromUtf8(entry->object_name).compare(name, Qt::CaseInsensitive) == 0)
            found = entry;
    }
    MdbTableDef *def = found ? mdb_read_table(found) : nullptr;
    if (!def) {
        if (error)
            *error = missingTableError(name);
        return std::nullopt;
    }
    mdb_read_columns(def);
    mdb_rewind_table(def);

    SourceTable result;
    const unsigned columnCount = def->num_cols;
    std::vector<std::vector<char>> buffers(columnCount, std::vector<char>(MDB_BIND_SIZE));
    std::vector<int> lengths(columnCount, 0);
    for (unsigned c = 0; c < columnCount; ++c) {
        auto *column = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, c));
        result.fields.append(QString::fromUtf8(column->name));
        // Pictures and other binary fields carry no text worth listing.
        if (column->col_type != MDB_OLE)
            mdb_bind_column(def, int(c) + 1, buffers[c].data(), &lengths[c]);
    }
    while (mdb_fetch_row(def)) {
        QStringList row;
        row.reserve(int(columnCount));
        for (unsigned c = 0; c < columnCount; ++c)
            row.append(lengths[c] > 0 ? QString::fromUtf8(buffers[c].data(), lengths[c]) : QString());
        result.rows.append(row);
    }
    mdb_free_tabledef(def);
    return result;
}

} // namespace orv
