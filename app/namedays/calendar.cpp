/*
 * Reads two tab-separated calendar files and works out who celebrates on a given date. readFixed
 * fills a table keyed by day, and readMovable fills two lists of rules relative to Easter; both
 * add to one count of skipped lines. Nothing is expanded per year at load time: namesOn starts
 * from the fixed names and applies the rules for the year of the date asked. textOn builds on
 * namesOn, and loadCalendar runs both readers on one Calendar.
 */
#include "app/namedays/calendar.h"

#include "app/namedays/easter.h"
#include "app/storage/greektext.h"
#include "common/folders.h"
#include "common/net/codepage.h"

#include <QFile>
#include <QRegularExpression>

namespace orv::namedays {

namespace {

// A day or month as the calendar writes it: decimal digits without a leading zero.
std::optional<int> plainNumber(const QByteArray &field)
{
    if (field.isEmpty() || field.size() > 2 || field.startsWith('0'))
        return std::nullopt;
    bool ok = false;
    const int value = field.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A day that exists in some year (29 February included).
bool isCalendarDay(int day, int month)
{
    // 2024 is a leap year, so 29/2 passes while 31/4 does not.
    return QDate(2024, month, day).isValid();
}

QList<QByteArray> fieldsOf(QByteArray line)
{
    // Only line ends are cut, not tabs, so a line ending in a tab still has its last, empty field
    // and keeps its field count.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line.split('\t');
}

void appendOnce(QStringList &names, const QStringList &more)
{
    // Names are matched with greektext::compare, and the spelling already in the list stays. Since
    // names grows during the loop, a repeat within more is dropped too.
    for (const QString &name : more) {
        const bool present = std::any_of(names.cbegin(), names.cend(),
                                         [&](const QString &known) { return greektext::compare(known, name) == 0; });
        if (!present)
            names.append(name);
    }
}

void removeAll(QStringList &names, const QStringList &gone)
{
    names.removeIf([&](const QString &name) {
        return std::any_of(gone.cbegin(), gone.cend(),
                           [&](const QString &moved) { return greektext::compare(moved, name) == 0; });
    });
}

} // namespace

QStringList splitNames(const QString &text)
{
    QStringList names;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

void Calendar::readFixed(QIODevice &file)
{
    while (!file.atEnd()) {
        const QList<QByteArray> fields = fieldsOf(file.readLine());
        if (fields.size() == 1 && fields[0].trimmed().isEmpty())
            continue;
        const std::optional<int> day = fields.size() >= 3 ? plainNumber(fields[0]) : std::nullopt;
        const std::optional<int> month = fields.size() >= 3 ? plainNumber(fields[1]) : std::nullopt;
        if (!day || !month || !isCalendarDay(*day, *month)) {
            ++m_skipped;
            continue;
        }
        // The day is below 100, so keys cannot collide: 25 December is 1225 and 5 December 1205.
        m_fixed.insert(*month * 100 + *day, codepage::fromWindows1253(fields[2]));
    }
}

void Calendar::readMovable(QIODevice &file)
{
    static const QRegularExpression offsetPattern(QStringLiteral("^[+-]?[0-9]{1,3}$"));
    static const QRegularExpression datePattern(QStringLiteral("^([1-9][0-9]?)/([1-9][0-9]?)$"));
    while (!file.atEnd()) {
        const QList<QByteArray> fields = fieldsOf(file.readLine());
        // split returns at least one field even for an empty line, so fields[0] exists.
        const QString first = QString::fromLatin1(fields[0]).trimmed();
        if ((fields.size() == 1 && first.isEmpty()) || first.startsWith(QLatin1Char('#')))
            continue;
        const QStringList second = fields.size() >= 2 ? splitNames(codepage::fromWindows1253(fields[1])) : QStringList();
        // The two line forms cannot be confused, because an offset has no slash and a date must
        // have one. A line with a good offset but no names falls through and ends up counted as
        // skipped.
        if (offsetPattern.match(first).hasMatch() && !second.isEmpty()) {
            m_movable.append({first.toInt(), second});
            continue;
        }
        const QRegularExpressionMatch date = datePattern.match(first);
        const QString offset = fields.size() >= 3 ? QString::fromLatin1(fields[1]).trimmed() : QString();
        const QStringList moved = fields.size() >= 3 ? splitNames(codepage::fromWindows1253(fields[2])) : QStringList();
        if (date.hasMatch() && isCalendarDay(date.captured(1).toInt(), date.captured(2).toInt()) &&
            offsetPattern.match(offset).hasMatch() && !moved.isEmpty()) {
            m_moved.append({date.captured(1).toInt(), date.captured(2).toInt(), offset.toInt(), moved});
            continue;
        }
        ++m_skipped;
    }
}

std::optional<QString> Calendar::fixedText(const QDate &date) const
{
    const auto found = m_fixed.constFind(date.month() * 100 + date.day());
    // A day listed with empty text is found here and gives an empty string, unlike a day that is
    // not listed.
    return found == m_fixed.cend() ? std::nullopt : std::optional<QString>(*found);
}

QStringList Calendar::fixedNames(int day, int month) const
{
    return splitNames(m_fixed.value(month * 100 + day));
}

QStringList Calendar::namesOn(const QDate &date) const
{
    QStringList names = fixedNames(date.day(), date.month());
    // In a common year nobody could ask for 29 February, so its names join those of the 28th,
    // after them.
    if (date.month() == 2 && date.day() == 28 && !QDate::isLeapYear(date.year()))
        appendOnce(names, fixedNames(29, 2));
    const QDate easter = orthodoxEaster(date.year());
    for (const MovedFeast &feast : m_moved) {
        const QDate fixedDay(date.year(), feast.month, feast.day);
        const QDate target = easter.addDays(feast.offset);
        // The names move only when the fixed day falls before the target. For 23 April with offset
        // 1: Easter on 5 May gives the target 6 May, so they move; Easter on 16 April gives 17
        // April, so they stay. A 29 February rule has no valid day in a common year and is passed
        // over.
        if (!fixedDay.isValid() || fixedDay >= target)
            continue;
        // The fixed day is strictly before the target here, so a date meets at most one of these
        // two conditions for a given feast.
        if (fixedDay == date)
            removeAll(names, feast.names);
        if (target == date)
            appendOnce(names, feast.names);
    }
    for (const MovableFeast &feast : m_movable) {
        if (easter.addDays(feast.offset) == date)
            appendOnce(names, feast.names);
    }
    return names;
}

std::optional<QString> Calendar::textOn(const QDate &date) const
{
    const QStringList names = namesOn(date);
    if (names.isEmpty())
        return std::nullopt;
    const std::optional<QString> fixed = fixedText(date);
    // The comparison is exact in order and spelling, so any name added, removed or moved gives the
    // joined form. A line "A,B" that no rule changes is returned with its own spacing, not as "A,
    // B".
    if (fixed && splitNames(*fixed) == names)
        return fixed;
    return names.join(QStringLiteral(", "));
}

QString fixedCalendarPath()
{
    return folders::resourceFile(QStringLiteral("EORTES.TXT"));
}

QString movableCalendarPath()
{
    return folders::resourceFile(QStringLiteral("KINHTES.TXT"));
}

LoadedCalendar loadCalendar(const QString &fixedPath, const QString &movablePath)
{
    LoadedCalendar loaded;
    const auto read = [&](const QString &path, void (Calendar::*reader)(QIODevice &)) {
        QFile file(path);
        // Opened without text mode, so lines may arrive ending in "\r\n", which fieldsOf strips.
        if (!file.open(QIODevice::ReadOnly)) {
            loaded.errors.append({ErrorNumber::FileNotFound,
                                  QStringLiteral("Το αρχείο \"%1\" δεν βρέθηκε ή δεν διαβάζεται").arg(path)});
            return;
        }
        (loaded.calendar.*reader)(file);
    };
    read(fixedPath, &Calendar::readFixed);
    read(movablePath, &Calendar::readMovable);
    return loaded;
}

QString skippedLinesMessage(int count)
{
    if (count <= 0)
        return QString();
    if (count == 1)
        return QStringLiteral("Μία γραμμή του ημερολογίου εορτών δεν διαβάστηκε και παραλείφθηκε.");
    return QStringLiteral("%1 γραμμές του ημερολογίου εορτών δεν διαβάστηκαν και παραλείφθηκαν.").arg(count);
}

} // namespace orv::namedays
