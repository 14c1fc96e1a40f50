#pragma once

#include <QString>

namespace orv {

// A phone number in the one form the program stores, compares and sends: Greek numbers as "+30"
// and ten digits, other international numbers as "+" and their digits. Every path that takes a
// number from the user or from a file (phone book, queue, quick send, importers, opt-out list)
// goes through normalisePhoneNumber, so the same customer is the same text everywhere.
struct PhoneNumber
{
    enum class Kind {
        GreekMobile,   // +3069 and eight digits
        GreekLandline, // +302 and nine digits
        International, // + and 8 to 15 digits, not Greek
        Invalid,       // anything else; number keeps the typed text without blanks
    };

    QString number;
    Kind kind = Kind::Invalid;

    bool isGreekMobile() const { return kind == Kind::GreekMobile; }
    bool isValid() const { return kind != Kind::Invalid; }
    // The text two numbers are compared by: the normal form, or the bare digits of a number
    // that has none (so "69 12-34" and "691234" still match each other).
    QString comparisonKey() const;
};

// Blanks, dashes, dots, slashes and brackets are dropped; "0030", "30", "+30" or no prefix before
// a Greek ten-digit number all give "+30…"; "00" before another country code reads as "+".
PhoneNumber normalisePhoneNumber(const QString &typed);

// The normal form when the number has one, else the typed text as it was (trimmed): what a form
// stores after the user leaves the box.
QString normalisedOrTyped(const QString &typed);

} // namespace orv
