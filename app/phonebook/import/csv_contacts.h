#pragma once

#include "app/phonebook/import/import_rules.h"
#include "app/phonebook/import/workbook.h"

#include <QIODevice>

#include <optional>

namespace orv {

// A CSV file read whole: every line a row of `table` (row 0 is the file's first line, header or
// not), quoted fields with separators, doubled quotes and line breaks taken as RFC 4180 says.
struct CsvReading
{
    SheetTable table;
    QChar separator = u',';
    std::optional<AppError> error; // set when the file is not a CSV file or is damaged
};

// What a contact file may hold; past any of them it is refused with a message that names the
// limit, before the memory is spent. No real contact file reaches them: they are the sheet size
// of Excel (1,048,576 rows, 16,384 columns, 32,767 characters in a cell) and 256 MB of file.
namespace ContactFileLimits {
constexpr qint64 kMaxFileBytes = qint64(256) << 20;
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxFieldChars = 32767;
} // namespace ContactFileLimits

// The refusal of a file larger than kMaxFileBytes, or nothing.
std::optional<AppError> contactFileTooLarge(const QString &fileName, qint64 size);

// Reads CSV text in UTF-8 (with or without byte-order mark), UTF-16, else Windows-1253, with
// the separator (comma, semicolon or tab) found from the file's first lines. The device is read
// in pieces and parsed as it comes, so a hostile file is refused at the first limit it passes.
CsvReading readCsv(QIODevice &device, const QString &fileName);
CsvReading readCsv(const QByteArray &bytes, const QString &fileName);

// The encoding of a contact file found from its bytes: a byte-order mark, UTF-16 without one (the
// zero bytes of Latin text), valid UTF-8, else the Greek code page Windows-1253.
QString decodeContactText(const QByteArray &bytes);

// Which columns of a CSV table hold what an entry needs; -1 for none.
struct ContactColumns
{
    bool header = false; // row 0 names the columns and is not imported
    int name = -1;       // the name, or the first name when `surname` is set too
    int surname = -1;
    int mobile = -1;        // the mobile's column; AllPhoneColumns to choose among `phones`
    QList<int> phones;      // every phone column, mobiles first (for AllPhoneColumns)
    QList<int> phoneTypes;  // beside each phone column: the column of its type text, or -1
    QList<bool> mobileHead; // beside each phone column: its name says it is a mobile
    int variables[3] = {-1, -1, -1};
    int birthDate = -1;

    static constexpr int AllPhoneColumns = -2;
};

// The columns a header row names (Greek, English and Google Contacts' own names); nothing when
// row 0 names no phone column.
std::optional<ContactColumns> recogniseHeader(const SheetTable &table);

// A guess for a file without a header: the column most of whose cells are mobiles, and the first
// column of text beside it as the name.
ContactColumns guessColumns(const SheetTable &table);

// One entry per data row that has any cell, with the columns' texts.
QList<ImportEntry> csvEntries(const SheetTable &table, const ContactColumns &columns);

} // namespace orv
