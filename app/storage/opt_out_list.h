#pragma once

#include "app/storage/database.h"
#include "common/ui/notice.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace orv {

// The numbers of customers who asked not to receive messages: a snapshot of the opt-out list's
// comparison keys, cheap to test every queued or listed number against.
class OptOutKeys final
{
public:
    OptOutKeys() = default;
    explicit OptOutKeys(QSet<QString> keys) : m_keys(std::move(keys)) {}

    // True when the number, written in any of its forms, is on the list.
    bool isListed(const QString &number) const;
    bool isEmpty() const { return m_keys.isEmpty(); }
    qsizetype size() const { return m_keys.size(); }

private:
    QSet<QString> m_keys;
};

// The lines of a typed, pasted or read list of numbers: each line one number, or a line of fields
// with a number among them ("name,number" as the recipient tree's group export writes,
// "number;date;note" as the list's own export writes). Numbers in their normal form, without
// repeats. Empty lines are passed over; every other line that holds no number is counted.
// A list past Excel's sheet size (1,048,576 lines, a line of 32,767 characters) is no real list:
// it is refused whole, with `refused` saying why, before the time is spent.
struct NumberLines
{
    static constexpr int MaxLines = 1048576;
    static constexpr int MaxLineChars = 32767;

    QStringList numbers;
    int notNumbers = 0;
    QString refused; // empty unless the list was refused; then it holds no number
};
NumberLines parseNumberLines(const QString &text);
// The same for a text file's bytes (UTF-8, else the Greek 8-bit code page).
NumberLines parseNumberFile(const QByteArray &bytes);

// The opt-out list: the table OptOut of the default database (Id, Phone in its normal form, the
// date it was added, an optional note), made by the start-up upgrade. Every addition and
// removal runs in one transaction.
class OptOutList final
{
public:
    static inline const QString Table = QStringLiteral("OptOut");
    // The tip of a listed customer wherever customers are listed for sending.
    static inline const QString ListedTip = QStringLiteral("Στη λίστα διαγραφής: δεν θα λάβει μήνυμα");

    struct Entry
    {
        QString phone;
        QDateTime added;
        QString note;
    };

    struct AddOutcome
    {
        QStringList added;     // numbers now on the list that were not before, in normal form
        int alreadyListed = 0; // numbers that were on the list already
        int notNumbers = 0;    // entries that are not phone numbers, left out
    };

    // The table and its unique index on Phone on the given file, where missing. Failures give
    // the notices every other upgrade step gives, in order.
    static Notices upgrade(const QString &databasePath);

    // The list of the default database as it is now. Nothing when it cannot be read: the database
    // or its table is missing (the start-up upgrade makes both) or damaged. Then `error`, when
    // given, holds the one message every send, queue and import path stops with.
    static std::optional<OptOutKeys> currentKeys(AppError *error = nullptr);
    // That message, with its cause (the missing file's, the missing table's or the database's).
    static AppError unreadableError(const AppError &cause);
    static AppError missingTableError();

    // Works on the database that holds the table (normally folders::defaultDatabase()).
    explicit OptOutList(Database &db) : m_db(db) {}
    Q_DISABLE_COPY_MOVE(OptOutList)

    // Adds the numbers (any written form) with the note and today's date, in one transaction.
    // Nothing when the work could not be stored; then lastError() says why.
    std::optional<AddOutcome> add(const QStringList &numbers, const QString &note = {});
    // Removes the numbers (any written form) in one transaction; false on a database error.
    bool remove(const QStringList &numbers);

    bool contains(const QString &number) const;
    // Every entry whose number or note contains `search` (all when empty), newest first.
    QList<Entry> entries(const QString &search = {}) const;
    int count() const;
    // The list as it is now, for filtering many numbers; nothing when it cannot be read.
    std::optional<OptOutKeys> keys() const;

    const AppError &lastError() const { return m_db.lastError(); }

    // The entries as a UTF-8 text file, one line each: "number;dd/MM/yyyy HH:mm;note"
    // (parseNumberFile reads it back).
    static QByteArray exportText(const QList<Entry> &entries);

private:
    Database &m_db;
};

} // namespace orv
