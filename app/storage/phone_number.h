#pragma once

#include <QString>

namespace orv {

// A phone number in the one form the program stores, compares and sends: Greek numbers as "+30"
// and ten digits, other international numbers as "+" and their digits. Every path that takes a
// number from the user or from a file (phone book, queue, quick send, importers, opt-out list)
// goes through normalisePhoneNumber, so the same customer is the same text everywhere, and the
// number posted to the gateway is this form and never the text as it was typed.
struct PhoneNumber
{
    // By the Greek numbering plan: 69 mobiles, 2 fixed lines.
    enum class Kind {
        GreekMobile,   // +3069 and eight digits
        GreekLandline, // +302 and nine digits: a fixed line, which receives no SMS
        International, // + and 8 to 15 digits, not Greek
        Invalid,       // anything else; number keeps the typed text without separators
    };

    QString number;
    Kind kind = Kind::Invalid;

    bool isGreekMobile() const { return kind == Kind::GreekMobile; }
    bool isGreekLandline() const { return kind == Kind::GreekLandline; }
    bool isValid() const { return kind != Kind::Invalid; }
    // Mobiles, Greek or not; a landline or an unreadable number gets no SMS.
    bool canReceiveSms() const { return kind == Kind::GreekMobile || kind == Kind::International; }
    // The gateway's "To": the normal form's digits without the "+"; empty for an invalid number,
    // which is never posted.
    QString gatewayDigits() const { return isValid() ? number.mid(1) : QString(); }
    // The text two numbers are compared by: the normal form, or the bare digits of a number
    // that has none (so "69 12-34" and "691234" still match each other).
    QString comparisonKey() const;
};

// Reads a number as tills, phones and contact files write it: digits of any script (fullwidth,
// Arabic-Indic...) count as digits; format characters (zero-width space, direction marks, soft
// hyphen), blanks of every kind, every dash, dots, slashes and brackets are dropped; a "tel:"
// in front and a word after the digits ("6971234567 κινητό") are passed over. Then "0030", "30",
// "+30", a single trunk "0" or no prefix before a Greek ten-digit number all give "+30…", and
// "00" before another country code reads as "+".
PhoneNumber normalisePhoneNumber(const QString &typed);

// The normal form when the number has one, else the typed text as it was (trimmed): what a form
// stores after the user leaves the box.
QString normalisedOrTyped(const QString &typed);

} // namespace orv
