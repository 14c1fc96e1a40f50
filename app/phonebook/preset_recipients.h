#pragma once

#include "app/phonebook/access_source.h"

#include <QList>
#include <QString>

#include <optional>

namespace orv::presets {

// Which of a preset's lists is shown; only Sportello (preset 2) has athletes as well as members.
enum class PresetList { Members, Athletes };

// One customer of a preset database as the recipient list shows it.
struct PresetEntry
{
    QString code;  // the first field of the source row
    QString name;  // the second field
    QString phone; // by the preset's phone rule
};

// The list line: the code with at least five digits ("00007"), " @ ", the name cut or filled
// with blanks to 20 characters, " @ ", the phone. Shown in a fixed-pitch font so the parts line up.
QString recipientLine(const PresetEntry &entry);
// The code as the line shows it: a number with leading zeros to five digits, other text unchanged.
QString formatCode(const QString &code);

// What the queue receives for an entry: the code's number value, the name as shown (at most
// 20 characters, blanks trimmed) and the phone.
struct QueueRecipient
{
    qint64 customerId = 0;
    QString name;
    QString phone;
};
QueueRecipient queueRecipient(const PresetEntry &entry);

// The leading decimal number of a text ("00007" gives 7, "12ab" 12, "ab" 0).
qint64 leadingNumber(const QString &text);

// The entries of a list and how many source rows were read for it.
struct PresetListing
{
    QList<PresetEntry> entries;
    int rowsRead = 0;
};

// True for the presets whose database is a sibling product's (1 to 6 and 9).
bool isPreset(int selItem);

// The list of a preset at opening (or after "Μέλη" / "Αθλητές"): the preset's table in the order
// of its name field, leaving out rows without a usable phone. Presets outside 1-6 and 9 list nothing.
std::optional<PresetListing> listPreset(const RowSource &source, int selItem, PresetList list, AppError *error);

// The name search: the `customers` rows whose `customername` contains `text` (any letter case,
// the text taken literally), ordered by `customername`, with the preset's phone rule.
std::optional<PresetListing> searchPreset(const RowSource &source, int selItem, const QString &text, AppError *error);

} // namespace orv::presets
