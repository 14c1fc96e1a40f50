/*
 * Turns tables of sibling products into recipient entries. presetQuery() maps a preset number and
 * list to a table, an order field and a phone rule; entriesOf() applies the rule to each row and
 * drops those without a phone. listPreset() uses the whole table, while searchPreset() filters
 * `customers` by name first. recipientLine() and queueRecipient() then shape the same entry for
 * screen and queue, sharing formatCode() and the name width so that both agree.
 */
#include "app/phonebook/preset_recipients.h"

#include "app/storage/greektext.h"

#include <QRegularExpression>

#include <cmath>

namespace orv::presets {

namespace {

constexpr int kNameWidth = 20;

// Where an entry of a preset takes its phone number from.
enum class PhoneRule {
    Mobile,           // field MOBILE as stored
    SportelloMember,  // tel, else phone, whichever has at least 10 characters
    SportelloAthlete, // phone
    Reelbox,          // customerMobile: 10 characters get +30 in front, fewer are unusable
    AnyPhoneField,    // the first of MOBILE, phone, tel that the table has
};

struct PresetQuery
{
    QString table;
    QString orderField;
    PhoneRule rule;
};

// `list` matters only for preset 2. The numbers handled here have to match isPreset(); any other
// gives no query, which the callers turn into an empty listing.
std::optional<PresetQuery> presetQuery(int selItem, PresetList list)
{
    const QString customers = QStringLiteral("customers");
    const QString customerName = QStringLiteral("customername");
    switch (selItem) {
    case 1:
    case 6:
    case 9: return PresetQuery{customers, customerName, PhoneRule::Mobile};
    case 2:
        if (list == PresetList::Athletes)
            return PresetQuery{QStringLiteral("ATHLETS"), QStringLiteral("name"), PhoneRule::SportelloAthlete};
        return PresetQuery{customers, QStringLiteral("name"), PhoneRule::SportelloMember};
    case 3: return PresetQuery{customers, customerName, PhoneRule::Reelbox};
    case 4:
        return PresetQuery{QStringLiteral("english_students"), QStringLiteral("studentname"), PhoneRule::AnyPhoneField};
    case 5: return PresetQuery{customers, customerName, PhoneRule::AnyPhoneField};
    default: return std::nullopt;
    }
}

// Removes every space, not just those at the ends: "210 123 4567" becomes "2101234567", which then
// passes the ten-character test for members.
QString withoutBlanks(QString text)
{
    return text.remove(QLatin1Char(' '));
}

// The phone of a row by the preset's rule; empty when the row has no usable phone.
QString phoneOf(PhoneRule rule, const SourceTable &table, const QStringList &row)
{
    switch (rule) {
    case PhoneRule::Mobile: return table.value(row, QStringLiteral("MOBILE")).trimmed();
    case PhoneRule::SportelloMember:
        for (const char *field : {"tel", "phone"}) {
            const QString phone = withoutBlanks(table.value(row, QLatin1String(field)));
            if (phone.size() >= 10)
                return phone;
        }
        return {};
    case PhoneRule::SportelloAthlete: return withoutBlanks(table.value(row, QStringLiteral("phone")));
    case PhoneRule::Reelbox: {
        // The length is taken from the value as read, untrimmed: 9 characters give no phone, 10
        // become 13 with the prefix, and 13 stay unchanged.
        const QString phone = table.value(row, QStringLiteral("customerMobile"));
        if (phone.size() < 10)
            return {};
        return phone.size() == 10 ? QStringLiteral("+30") + phone : phone;
    }
    case PhoneRule::AnyPhoneField:
        for (const char *field : {"MOBILE", "phone", "tel"}) {
            // The choice depends on the table's fields, not on the row's content. If the table has
            // MOBILE, a row with an empty MOBILE has no phone here, even when its phone field is
            // filled.
            if (table.field(QLatin1String(field)) >= 0)
                return table.value(row, QLatin1String(field)).trimmed();
        }
        return {};
    }
    return {};
}

PresetListing entriesOf(const SourceTable &table, const QList<QStringList> &rows, PhoneRule rule)
{
    PresetListing listing;
    // Counts all rows handed in, including those dropped below for lack of a phone.
    listing.rowsRead = int(rows.size());
    for (const QStringList &row : rows) {
        const QString phone = phoneOf(rule, table, row);
        // Code and name are taken by position, so they depend on the table's field order; value()
        // gives an empty string when a row is too short.
        if (!phone.isEmpty())
            listing.entries.append({row.value(0), row.value(1), phone});
    }
    return listing;
}

} // namespace

QString formatCode(const QString &code)
{
    bool isNumber = false;
    const double value = code.trimmed().toDouble(&isNumber);
    if (!isNumber || !std::isfinite(value))
        return code;
    const qint64 whole = qRound64(value);
    // The sign is set apart so that padding counts digits only: "7.5" gives "00008", "-12" gives
    // "-00012", and "123456" keeps its six digits.
    const QString digits = QString::number(std::llabs(whole)).rightJustified(5, QLatin1Char('0'));
    return whole < 0 ? QLatin1Char('-') + digits : digits;
}

QString recipientLine(const PresetEntry &entry)
{
    const QString separator = QStringLiteral(" @ ");
    // left() does the cutting, because leftJustified() by default only pads and would let a long
    // name push the phone out of line.
    return formatCode(entry.code) + separator + entry.name.left(kNameWidth).leftJustified(kNameWidth) + separator +
           entry.phone;
}

qint64 leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?\\d+"));
    const QRegularExpressionMatch match = number.match(text);
    // toLongLong() wants the whole text to be a number, so the pattern cuts out the leading part
    // first. A number too large for 64 bits gives 0.
    return match.hasMatch() ? match.captured().trimmed().toLongLong() : 0;
}

QueueRecipient queueRecipient(const PresetEntry &entry)
{
    // The code passes through formatCode() first so that the queued number equals the one shown:
    // "7.5" is listed as "00008" and queued as 8, where reading it directly would give 7.
    return {leadingNumber(formatCode(entry.code)), entry.name.left(kNameWidth).trimmed(), entry.phone.trimmed()};
}

bool isPreset(int selItem)
{
    return (selItem >= 1 && selItem <= 6) || selItem == 9;
}

std::optional<PresetListing> listPreset(const RowSource &source, int selItem, PresetList list, AppError *error)
{
    const std::optional<PresetQuery> query = presetQuery(selItem, list);
    // An unknown preset is not a failure: the result holds an empty listing and `error` is
    // untouched. No value at all means that the table could not be read or ordered.
    if (!query)
        return PresetListing{};
    const std::optional<SourceTable> table = source.table(query->table, error);
    if (!table)
        return std::nullopt;
    const std::optional<QList<QStringList>> rows = table->orderedBy(query->orderField, error);
    if (!rows)
        return std::nullopt;
    return entriesOf(*table, *rows, query->rule);
}

std::optional<PresetListing> searchPreset(const RowSource &source, int selItem, const QString &text, AppError *error)
{
    const QString nameField = QStringLiteral("customername");
    std::optional<SourceTable> table = source.table(QStringLiteral("customers"), error);
    if (!table)
        return std::nullopt;
    const int nameAt = table->field(nameField);
    std::optional<QList<QStringList>> rows = table->orderedBy(nameField, error);
    if (!rows)
        return std::nullopt;
    // Filtering after ordering keeps the remaining rows in name order.
    rows->removeIf([&](const QStringList &row) { return !greektext::contains(row.value(nameAt), text); });
    const std::optional<PresetQuery> query = presetQuery(selItem, PresetList::Members);
    // Without a phone rule no entries can be made, but the number of matches is still reported.
    if (!query)
        return PresetListing{{}, int(rows->size())};
    return entriesOf(*table, *rows, query->rule);
}

} // namespace orv::presets
