/*
 * Reads the automatic greetings' rules and closed days from the settings and writes them back,
 * with each value held as text. current() starts from the defaults of the structs and puts the
 * stored values over them, while save() writes the same keys in the same formats, so the two have
 * to change together. Lists are stored as comma-separated text, and pieces that do not parse are
 * dropped without an error.
 */
#include "app/planning/greeting_settings.h"

#include "app/storage/settings.h"

namespace orv::planning {

namespace {

const QString kSection = QStringLiteral("Greetings");
const QString kTimeFormat = QStringLiteral("HH:mm");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QString get(const QString &key)
{
    return GetSetting(kSection, key);
}

QList<int> numbers(const QString &text)
{
    QList<int> list;
    // "1, x,7" gives 1 and 7, and a word such as "none" gives an empty list.
    for (const QString &piece : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = piece.trimmed().toInt(&ok);
        if (ok)
            list << value;
    }
    return list;
}

QString joined(const QList<int> &values)
{
    QStringList pieces;
    for (const int value : values)
        pieces << QString::number(value);
    return pieces.join(u',');
}

GreetingRule readRule(const QString &prefix)
{
    GreetingRule rule;
    // Only the exact text "True" switches a rule on.
    rule.enabled = get(prefix + QStringLiteral("On")) == QLatin1String("True");
    const QString text = get(prefix + QStringLiteral("Text"));
    // A rule saved with an empty text reads back with the default text.
    if (!text.isEmpty())
        rule.text = text;
    const QTime hour = QTime::fromString(get(prefix + QStringLiteral("Hour")), kTimeFormat);
    // A missing or impossible hour such as "25:00" keeps the default of 10:00.
    if (hour.isValid())
        rule.hour = hour;
    rule.sender = get(prefix + QStringLiteral("Sender"));
    // No readable group number leaves the list empty, and covers() then accepts every group.
    rule.groups = numbers(get(prefix + QStringLiteral("Groups")));
    return rule;
}

bool saveRule(const QString &prefix, const GreetingRule &rule)
{
    // The chain stops at the first write that fails, so the keys after it are not written.
    return SaveSetting(kSection, prefix + QStringLiteral("On"), rule.enabled ? QStringLiteral("True") : QString()) &&
           SaveSetting(kSection, prefix + QStringLiteral("Text"), rule.text) &&
           SaveSetting(kSection, prefix + QStringLiteral("Hour"), rule.hour.toString(kTimeFormat)) &&
           SaveSetting(kSection, prefix + QStringLiteral("Sender"), rule.sender) &&
           SaveSetting(kSection, prefix + QStringLiteral("Groups"), joined(rule.groups));
}

} // namespace

QString occasionKey(Occasion occasion)
{
    // This text names the occasion in the record, so changing it would leave existing rows
    // unmatched. Whatever is not NameDay counts as the birthday; a third occasion needs a case of
    // its own here and in the caption.
    return occasion == Occasion::NameDay ? QStringLiteral("NameDay") : QStringLiteral("Birthday");
}

QString occasionCaption(Occasion occasion)
{
    return occasion == Occasion::NameDay ? QStringLiteral("Ονομαστική γιορτή") : QStringLiteral("Γενέθλια");
}

GreetingSettings GreetingSettings::current()
{
    GreetingSettings settings;
    settings.nameDay = readRule(QStringLiteral("NameDay"));
    settings.birthday = readRule(QStringLiteral("Birthday"));
    settings.withoutAsking = get(QStringLiteral("WithoutAsking")) == QLatin1String("True");
    const QString weekdays = get(QStringLiteral("ClosedWeekdays"));
    // With nothing stored the default Saturday and Sunday stay. Any other text replaces them
    // completely, so "none" clears the set and adds no day.
    if (!weekdays.isEmpty()) {
        settings.closedWeekdays.clear();
        for (const int day : numbers(weekdays)) {
            // The range is that of QDate::dayOfWeek(), which isClosed() compares with: "0,6,8"
            // closes Saturday only.
            if (day >= 1 && day <= 7)
                settings.closedWeekdays.insert(day);
        }
    }
    for (const QString &text : get(QStringLiteral("ClosedDates")).split(u',', Qt::SkipEmptyParts)) {
        const QDate date = QDate::fromString(text.trimmed(), kDateFormat);
        // Impossible dates such as "2025-02-30" are dropped, and a date listed twice is kept once.
        if (date.isValid())
            settings.closedDates.insert(date);
    }
    settings.handOverClosedDays = get(QStringLiteral("HandOver")) == QLatin1String("True");
    return settings;
}

bool GreetingSettings::save() const
{
    // A QSet has no fixed order; sorting makes equal settings give the same stored text.
    QList<int> weekdays(closedWeekdays.begin(), closedWeekdays.end());
    std::sort(weekdays.begin(), weekdays.end());
    QList<QDate> dates(closedDates.begin(), closedDates.end());
    std::sort(dates.begin(), dates.end());
    QStringList dateTexts;
    for (const QDate &date : dates)
        dateTexts << date.toString(kDateFormat);
    const auto flag = [](bool on) { return on ? QStringLiteral("True") : QString(); };
    // "none" keeps an emptied list of weekdays from reading back as the default weekend.
    return saveRule(QStringLiteral("NameDay"), nameDay) && saveRule(QStringLiteral("Birthday"), birthday) &&
           SaveSetting(kSection, QStringLiteral("WithoutAsking"), flag(withoutAsking)) &&
           SaveSetting(kSection, QStringLiteral("ClosedWeekdays"),
                       weekdays.isEmpty() ? QStringLiteral("none") : joined(weekdays)) &&
           SaveSetting(kSection, QStringLiteral("ClosedDates"), dateTexts.join(u',')) &&
           SaveSetting(kSection, QStringLiteral("HandOver"), flag(handOverClosedDays));
}

} // namespace orv::planning
