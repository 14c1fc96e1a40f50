#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

namespace orv {

// A customer's birthday, with or without the year (phones keep birthdays without one). Stored in
// customers.BirthDate as ISO text: "1985-03-15", or "--03-15" without a year (as vCard writes it).
struct BirthDate
{
    int day = 0;
    int month = 0;
    int year = 0; // 0: not known

    bool isValid() const { return day > 0; }
    QString stored() const;
    // "15/03/1985", or "15/03" without a year.
    QString shown() const;
    // The date it falls on in `year`: 29/2 falls on 28/2 in a common year.
    QDate inYear(int year) const;
    bool fallsOn(const QDate &date) const { return isValid() && inYear(date.year()) == date; }
    bool operator==(const BirthDate &) const = default;
};

// What a typed or imported text says about a birthday.
struct BirthDateReading
{
    enum class Result { Empty, Valid, Rejected };
    Result result = Result::Empty;
    BirthDate date;
};

// Reads a birthday as a person, a phone or a spreadsheet writes it: day first, the Greek way
// ("15/3/1985", "15.03.85", "15-3", "15/3"), ISO ("1985-03-15", with a time after it as
// spreadsheets give date cells), vCard's "19850315", "--0315" and "--03-15". Two-digit years are
// the latest year not after `today`'s. A date that does not exist (31/4, 29/2/2023, a month 13)
// or one after `today` is rejected, never guessed. Blanks and Outlook's "0/0/00" read as empty.
BirthDateReading readBirthDate(QStringView text, const QDate &today = QDate::currentDate());

// The stored text back as a date; nothing for an empty or damaged value.
std::optional<BirthDate> storedBirthDate(QStringView stored);

// The field's name and its caption in the windows.
inline const QString BirthDateField = QStringLiteral("BirthDate");
inline const QString BirthDateCaption = QStringLiteral("Ημερομηνία γέννησης");

class Database;
// True when the database's customers table has the BirthDate field (a phone book in another
// file may predate it: the start-up upgrade only brings the default database up to date).
bool hasBirthDateField(Database &db);

} // namespace orv
