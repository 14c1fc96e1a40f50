#pragma once

#include "common/apperror.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace orv {

// Error numbers of the Access engine that reading a file can give.
namespace AccessError {
constexpr int FileNotFound = 3024;       // could not find the file
constexpr int InputTableMissing = 3078;  // no such table or query
constexpr int UnrecognisedFormat = 3343; // not an Access database
} // namespace AccessError

// One table as read from a database file: its field names in table order and its rows,
// every value as text (a null value is a null QString).
struct SourceTable
{
    QStringList fields;
    QList<QStringList> rows;

    // Position of a field, matched without regard to case; -1 when there is none.
    int field(const QString &name) const;
    // Value of a named field in a row; a null QString when the table has no such field.
    QString value(const QStringList &row, const QString &name) const;
    // The rows in ascending order of a field's text (ignoring case; nulls first, ties kept in table order).
    // Fails with "item not found" when the table has no such field.
    std::optional<QList<QStringList>> orderedBy(const QString &name, AppError *error) const;
};

// Where tables are read from: an Access file through mdbtools, or rows held in memory (tests,
// and every place that must not depend on a file that cannot be made on this platform).
class RowSource
{
public:
    virtual ~RowSource() = default;
    // The whole named table (name matched without regard to case), or nothing with the reason.
    virtual std::optional<SourceTable> table(const QString &name, AppError *error) const = 0;
    // The user tables the source holds.
    virtual QStringList tableNames() const = 0;
};

// Tables given in memory.
class MemoryRowSource final : public RowSource
{
public:
    void addTable(const QString &name, const SourceTable &table);
    std::optional<SourceTable> table(const QString &name, AppError *error) const override;
    QStringList tableNames() const override;

private:
    QList<std::pair<QString, SourceTable>> m_tables;
};

// An Access (.mdb) file read with mdbtools, read-only. Text of old files without Unicode is
// taken as Windows-1253 unless MDB_JET3_CHARSET says otherwise.
class MdbRowSource final : public RowSource
{
public:
    explicit MdbRowSource(const QString &path);
    ~MdbRowSource() override;
    Q_DISABLE_COPY_MOVE(MdbRowSource)

    // False, with openError(), when the file is missing or not an Access file.
    bool isOpen() const { return m_handle != nullptr; }
    const AppError &openError() const { return m_openError; }

    std::optional<SourceTable> table(const QString &name, AppError *error) const override;
    QStringList tableNames() const override;

    // True when the file starts like an Access database (no full open).
    static bool looksLikeAccessFile(const QString &path);

private:
    struct Handle;
    Handle *m_handle = nullptr;
    AppError m_openError;
};

// The error of a missing table, as the Access engine words it.
AppError missingTableError(const QString &name);

} // namespace orv
