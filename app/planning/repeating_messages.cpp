/*
 * Decides on which days a repeating message falls, describes it in Greek and keeps the rules in
 * the table RepeatingMessages. occursOn is the single test of a date, and nextOccurrences walks
 * the calendar day by day with it. In the repeats functions, lists and enum values are turned into
 * short texts for the table by small pairs of helpers, and load reads them back with defaults or
 * limits for values it cannot use. load and save create the table when it is absent.
 */
#include "app/planning/repeating_messages.h"

#include <QLocale>
#include <QSqlQuery>

namespace orv::planning {

namespace {

// Used for the description and also for the stored hour. With another format here, hours already
// in the table may no longer parse, and load would then put 10:00 in their place.
const QString kTimeFormat = QStringLiteral("HH:mm");
// Also makes nextOccurrences end for a rule that matches no day, such as a weekly one without
// weekdays: it gives up after 1464 days.
constexpr int kLongestSearchDays = 4 * 366; // 29 February comes at least once in four years

// These words are what the table holds, so they must stay the same as those in everyOf, whatever
// the order of the enum.
QString everyKey(RepeatRule::Every every)
{
    switch (every) {
    case RepeatRule::Every::Week: return QStringLiteral("week");
    case RepeatRule::Every::Month: return QStringLiteral("month");
    case RepeatRule::Every::Year: return QStringLiteral("year");
    }
    return {};
}

RepeatRule::Every everyOf(const QString &key)
{
    if (key == QLatin1String("month"))
        return RepeatRule::Every::Month;
    if (key == QLatin1String("year"))
        return RepeatRule::Every::Year;
    // An empty or unknown word is read as weekly.
    return RepeatRule::Every::Week;
}

QString joined(const QList<int> &values)
{
    QStringList pieces;
    for (const int value : values)
        pieces << QString::number(value);
    return pieces.join(u',');
}

// Reverses joined: "1,4" gives 1 and 4. Skipping empty parts matters for an empty text, which
// would otherwise yield one piece and so the number 0 in place of an empty list. A piece that is
// no number becomes 0.
QList<int> numbers(const QString &text)
{
    QList<int> values;
    for (const QString &piece : text.split(u',', Qt::SkipEmptyParts))
        values << piece.toInt();
    return values;
}

// The day of a month the rule names, or the month's last day when it is shorter.
int dayIn(int wanted, int year, int month)
{
    // Day 31 gives 30 in April and 28 in February 2027. The month must be 1 to 12, because an
    // invalid date has 0 days.
    return std::min(wanted, QDate(year, month, 1).daysInMonth());
}

} // namespace

bool RepeatRule::occursOn(const QDate &date) const
{
    switch (every) {
    case Every::Week: return weekdays.contains(date.dayOfWeek());
    case Every::Month: return date.day() == dayIn(day, date.year(), date.month());
    // A rule for 29 February falls on the 28th in a year that is not a leap year.
    case Every::Year: return date.month() == month && date.day() == dayIn(day, date.year(), month);
    }
    return false;
}

QList<QDateTime> RepeatRule::nextOccurrences(const QDateTime &from, int count) const
{
    QList<QDateTime> moments;
    for (int offset = 0; offset < kLongestSearchDays && moments.size() < count; ++offset) {
        const QDate date = from.date().addDays(offset);
        const QDateTime moment(date, hour);
        // The time test can drop only the first day. From Wednesday 12:00, a rule for Wednesdays
        // at 10:00 skips today and starts seven days later. The pause flag is not looked at.
        if (occursOn(date) && moment >= from)
            moments << moment;
    }
    return moments;
}

QString RepeatRule::description() const
{
    const QLocale greek(QLocale::Greek, QLocale::Greece);
    const QString at = QStringLiteral(" στις ") + hour.toString(kTimeFormat);
    switch (every) {
    case Every::Week: {
        QList<int> days(weekdays.begin(), weekdays.end());
        std::sort(days.begin(), days.end());
        QStringList names;
        for (const int weekday : days)
            names << greek.standaloneDayName(weekday);
        return QStringLiteral("Κάθε ") + names.join(QStringLiteral(", ")) + at;
    }
    case Every::Month:
        // The remark about the last day appears from 29 on, since every month has at least 28
        // days.
        return QStringLiteral("Κάθε μήνα στις %1%2")
                   .arg(day)
                   .arg(day > 28 ? QStringLiteral(" (ή την τελευταία του μήνα)") : QString()) +
               at;
    case Every::Year:
        return QStringLiteral("Κάθε χρόνο στις %1 %2").arg(day).arg(greek.monthName(month, QLocale::LongFormat)) + at;
    }
    return {};
}

namespace repeats {

bool ensureSchema(Database &db)
{
    // An existing table is accepted as it is, so a column added to this statement does not reach a
    // table created earlier.
    return db.hasTable(QStringLiteral("RepeatingMessages")) ||
           db.execute(QStringLiteral("CREATE TABLE [RepeatingMessages] ([Id] COUNTER, [Title] Text, [Message] Memo, "
                                     "[SMSFrom] Text, [Every] Text, [Weekdays] Text, [DayOfMonth] Long, "
                                     "[MonthOfYear] Long, [Hour] Text, [Groups] Text, [Paused] Yes/No)"));
}

std::optional<QList<RepeatRule>> load(Database &db, AppError *error)
{
    if (!ensureSchema(db)) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    QSqlQuery query = db.forwardQuery(QStringLiteral("SELECT Id, Title, Message, SMSFrom, Every, Weekdays, DayOfMonth, "
                                                     "MonthOfYear, Hour, Groups, Paused FROM RepeatingMessages "
                                                     "ORDER BY Id"));
    // An inactive query means failure and returns nullopt; a table without rows returns an empty
    // list.
    if (!query.isActive()) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    QList<RepeatRule> rules;
    while (query.next()) {
        RepeatRule rule;
        rule.id = query.value(0).toInt();
        rule.title = query.value(1).toString();
        rule.text = query.value(2).toString();
        rule.sender = query.value(3).toString();
        rule.every = everyOf(query.value(4).toString());
        const QList<int> days = numbers(query.value(5).toString());
        rule.weekdays = QSet<int>(days.begin(), days.end());
        // Keeps day and month within what occursOn and the form can handle: a NULL reads as 0 and
        // becomes 1, and 40 becomes 31.
        rule.day = std::clamp(query.value(6).toInt(), 1, 31);
        rule.month = std::clamp(query.value(7).toInt(), 1, 12);
        const QTime hour = QTime::fromString(query.value(8).toString(), kTimeFormat);
        rule.hour = hour.isValid() ? hour : QTime(10, 0);
        rule.groups = numbers(query.value(9).toString());
        rule.paused = query.value(10).toBool();
        rules << rule;
    }
    return rules;
}

bool save(Database &db, RepeatRule &rule)
{
    if (!ensureSchema(db))
        return false;
    QList<int> days(rule.weekdays.begin(), rule.weekdays.end());
    std::sort(days.begin(), days.end());
    // The order must match the placeholders of both statements below; the update adds the id at
    // the end for its WHERE.
    const QVariantList values{rule.title,          rule.text,  rule.sender, everyKey(rule.every),
                              joined(days),        rule.day,   rule.month,  rule.hour.toString(kTimeFormat),
                              joined(rule.groups), rule.paused};
    if (rule.id > 0)
        return db.execute(QStringLiteral("UPDATE RepeatingMessages SET Title = ?, Message = ?, SMSFrom = ?, Every = ?, "
                                         "Weekdays = ?, DayOfMonth = ?, MonthOfYear = ?, Hour = ?, Groups = ?, "
                                         "Paused = ? WHERE Id = ?"),
                          values + QVariantList{rule.id});
    if (!db.execute(
            QStringLiteral("INSERT INTO RepeatingMessages (Title, Message, SMSFrom, Every, Weekdays, DayOfMonth, "
                           "MonthOfYear, Hour, Groups, Paused) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            values))
        return false;
    // Writes the new id into the caller's rule, so the caller can find it again and a second save
    // updates the row instead of adding another.
    rule.id = int(db.lastInsertId());
    return true;
}

bool remove(Database &db, int id)
{
    return db.execute(QStringLiteral("DELETE FROM RepeatingMessages WHERE Id = ?"), {id});
}

} // namespace repeats
} // namespace orv::planning
