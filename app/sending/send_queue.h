#pragma once

#include "app/storage/database.h"
#include "common/apperror.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orv {

// The send queue: the rows of MESSAGES with SENTED false, in ascending MDATE order.
namespace sendqueue {

// Rows queued on the same day keep the order they were queued in.
inline const QString QueueQuery =
    QStringLiteral("SELECT * FROM MESSAGES where sented=false ORDER BY MDATE, MESSAGEID");

// The first rows of the queue, which the grid shows during a run.
inline const QString QueueHeadQuery = QueueQuery + QStringLiteral(" LIMIT 256");

// Columns of the queue query (table order of MESSAGES).
enum Column {
    MessageIdColumn,
    DateColumn,
    CustomerIdColumn,
    NameColumn,
    PhoneColumn,
    MessageColumn,
    SentColumn,
    MsgidColumn,
    StatusColumn,
    Variable1Column,
    Variable2Column,
    Variable3Column,
    SenderColumn,
    ColumnCount
};

// Grid widths in twips, one per column of the query (the grid's fixed column is FixedColumnWidth).
constexpr int FixedColumnWidth = 300;
constexpr int PhoneWidthDuringRun = 1200;
int columnWidth(int column);
// Pixels of a width in twips (15 twips to the pixel at 96 dots per inch).
constexpr int twipsToPixels(int twips) { return twips / 15; }

inline const QString NameHeader = QStringLiteral("Όνομα");
inline const QString PhoneHeader = QStringLiteral("Τηλέφωνο");

// Captions of the count label Label13 and the band label Label2.
QString openingCountCaption(int rows);   // "Τηλέφωνα : n"
QString changedCountCaption(int rows);   // "Εγγραφές : n"

// The file that holds the queue: the setting Database when SelItem is 8 (another file),
// else the program's own sms.mdb.
QString databasePath();

// One queued row as the send run reads it.
struct Row
{
    int messageId = 0;
    QString name;
    QString phone;
    QString variable1;
    QString variable2;
    QString variable3;
};

// Result of an operation that may fail with a database error.
struct Outcome
{
    std::optional<AppError> error;
    explicit operator bool() const { return !error; }
};

int count(Database &db);
// MESSAGEIDs of the queue in queue order.
QList<int> messageIds(Database &db);
// The row if it is still queued; nothing also when it cannot be read, then with `error` set.
std::optional<Row> queuedRow(Database &db, int messageId, std::optional<AppError> *error = nullptr);

// Rows typed into frmInsertOther: the text split at each CR LF, one row per piece named by its
// index from 0, CUSTOMERID 1, no date, the number in its normal form when it has one. Added in one
// transaction.
Outcome addTypedNumbers(Database &db, const QString &text);

// Keeps one queued row per distinct PHONE (the first in the order of all twelve data fields),
// with every field of the table, and leaves sent rows alone; a number with a row marked in flight
// keeps the mark. Runs in one transaction on the database that holds the queue, emptying the
// scratch table there (made when it is missing), so a failure loses no row.
Outcome removeDuplicates(Database &db);

// Deletes every queued row whose name equals `name` exactly.
Outcome deleteByName(Database &db, const QString &name);
// Deletes the queued rows with these MESSAGEIDs, in one transaction.
Outcome deleteRows(Database &db, const QList<qint64> &messageIds);

} // namespace sendqueue
} // namespace orv
