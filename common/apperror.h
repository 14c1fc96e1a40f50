#pragma once

#include <QString>

namespace orv {

// An error as the user sees it: "number - description" (each window picks the separator).
struct AppError
{
    int number = 0;
    QString description;

    QString text(const QString &separator = QStringLiteral(" - ")) const
    {
        return QString::number(number) + separator + description;
    }
};

// Error numbers that the program treats specially.
namespace ErrorNumber {
constexpr int ItemNotFound = 3265;      // field or item not in the collection
constexpr int ObjectNotFound = 3375;    // index already exists / object missing
constexpr int SyntaxError = 3315;       // field cannot be empty / bad statement
constexpr int InvalidUseOfNull = 94;
constexpr int ObjectVariableNotSet = 91;
constexpr int SubscriptOutOfRange = 9;
constexpr int ObjectRequired = 420;
constexpr int FileNotFound = 53;
constexpr int Generic = 1;
constexpr int PathFileAccess = 75; // a file or folder that cannot be written
// SQLite's result codes, which database errors carry as their number.
constexpr int DatabaseBusy = 5;    // locked by another connection or process
constexpr int DatabaseLocked = 6;
constexpr int ReadOnlyDatabase = 8;
constexpr int DatabaseCorrupt = 11;
constexpr int DiskFull = 13;
constexpr int CannotOpenDatabase = 14;
constexpr int ConstraintViolation = 19;
constexpr int NotADatabase = 26;
} // namespace ErrorNumber

} // namespace orv
