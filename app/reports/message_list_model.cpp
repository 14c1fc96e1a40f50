/*
 * Feeds the reports grid from a live query and turns stored values into the texts its cells show.
 * setListQuery installs the query and remembers whether the list holds messages; that flag then
 * decides the column headers and whether the status field is translated. A display text runs from
 * data through cellText to displayText, which tries a fixed-position date scan first and falls
 * back to a pattern and Qt's date parser. cellText and displayText are static and read no model
 * state, so other code can get the same text without a model.
 */
#include "app/reports/message_list_model.h"

#include "app/reports/status_words.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>

#include <optional>

namespace orv::reports {

namespace {

// Counted from 0 in the column order of MESSAGES. Message lists select *, so a column inserted
// before this one would shift both the headers and the translated field.
constexpr int kStatusField = 8;

// Headers written over the fields of MESSAGES, by position; the others show their field names.
QString messageHeader(int field)
{
    switch (field) {
    case 0: return QStringLiteral("ID");
    case 1: return QStringLiteral("Ημερομηνία");
    case 3: return QStringLiteral("Όνομα");
    case 4: return QStringLiteral("Τηλέφωνο");
    case 5: return QStringLiteral("Μήνυμα");
    case kStatusField: return QStringLiteral("Status");
    case 9: return QStringLiteral("Μεταβλητή1");
    case 10: return QStringLiteral("Μεταβλητή2");
    case 11: return QStringLiteral("Μεταβλητή3");
    case 12: return QStringLiteral("Αποστολέας");
    default: return {};
    }
}

// Two ASCII digits at `at` as a number, or -1.
int twoDigits(const QString &text, qsizetype at)
{
    // Reads two characters without a length test, so the caller must have checked the size first.
    const char16_t a = text[at].unicode();
    const char16_t b = text[at + 1].unicode();
    if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
        return -1;
    return (a - u'0') * 10 + (b - u'0');
}

void appendTwoDigits(QString &out, int value)
{
    // Works for 0 to 99 only: 7 gives "07".
    out += QChar(u'0' + value / 10);
    out += QChar(u'0' + value % 10);
}

// The forms the program stores, "yyyy-MM-dd" and "yyyy-MM-ddTHH:mm:ss" (or with a blank before
// the time), as the grid shows them; nothing for any other text, which takes the general path.
// Every list shows and exports one per row, so this is done without a parser.
std::optional<QString> storedDateText(const QString &text)
{
    const qsizetype size = text.size();
    // The size test comes first because the reads below use fixed positions, up to 18 in the long
    // form.
    if ((size != 10 && size != 19) || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    const int century = twoDigits(text, 0);
    const int years = twoDigits(text, 2);
    const int month = twoDigits(text, 5);
    const int day = twoDigits(text, 8);
    // The century needs its own test: -1 with years 26 would make the year -74, which QDate
    // accepts. A month or day of -1 fails in isValid.
    if (century < 0 || years < 0 || !QDate::isValid(century * 100 + years, month, day))
        return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    if (size == 19) {
        if ((text[10] != u'T' && text[10] != u' ') || text[13] != u':' || text[16] != u':')
            return std::nullopt;
        hour = twoDigits(text, 11);
        minute = twoDigits(text, 14);
        second = twoDigits(text, 17);
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
            return std::nullopt;
    }
    const bool midnight = hour == 0 && minute == 0 && second == 0;
    // 1899-12-30 is day zero of OLE Automation dates, so a time stored on it has no real date:
    // "1899-12-30T14:05:00" shows as "14:05:00". At midnight the date itself is shown, as
    // "30/12/1899".
    const bool timeOnly = !midnight && century == 18 && years == 99 && month == 12 && day == 30;
    QString out;
    out.reserve(19);
    if (!timeOnly) {
        appendTwoDigits(out, day);
        out += u'/';
        appendTwoDigits(out, month);
        out += u'/';
        appendTwoDigits(out, century);
        appendTwoDigits(out, years);
    }
    if (!midnight) {
        if (!timeOnly)
            out += u' ';
        appendTwoDigits(out, hour);
        out += u':';
        appendTwoDigits(out, minute);
        out += u':';
        appendTwoDigits(out, second);
    }
    return out;
}

} // namespace

bool MessageListModel::setListQuery(const ListQuery &list, Database &db, AppError *error)
{
    QSqlQuery query = db.query(list.sql, list.parameters);
    if (!query.isActive()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    // Set before setQuery, whose model reset makes views ask again for headers and cells; they
    // must already see the new list's flag.
    m_messages = list.messages;
    setQuery(std::move(query));
    return true;
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    // The edit role keeps the stored word.
    if (role == Qt::DisplayRole)
        return cellText(index.column(), QSqlQueryModel::data(index, role), m_messages);
    return QSqlQueryModel::data(index, role);
}

QString MessageListModel::cellText(int field, const QVariant &value, bool messages)
{
    if (messages && field == kStatusField)
        return statusText(displayText(value));
    return displayText(value);
}

QVariant MessageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // An empty text keeps the base class from numbering the rows.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString()) : QSqlQueryModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole && m_messages) {
        const QString header = messageHeader(section);
        if (!header.isEmpty())
            return header;
    }
    return QSqlQueryModel::headerData(section, orientation, role);
}

QString MessageListModel::displayText(const QVariant &value)
{
    if (value.isNull())
        return {};
    const QString text = value.toString();
    // Dates are stored as ISO text: the grid shows them the way the user writes them.
    if (text.size() < 10 || text[4] != u'-' || !text[0].isDigit())
        return text;
    if (std::optional<QString> stored = storedDateText(text))
        return *std::move(stored);
    // Catches what the scan above leaves over, such as "2026-12-20T14:05" or seconds with a
    // fraction. Static, so the pattern is built once and not per cell.
    static const QRegularExpression iso(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?)?$"));
    if (!iso.match(text).hasMatch())
        return text;
    // Works on a copy, because the stored text is returned unchanged when the date does not exist,
    // as with "2026-02-30T14:05".
    const QDateTime when = QDateTime::fromString(QString(text).replace(u' ', u'T'), Qt::ISODate);
    if (!when.isValid())
        return text;
    // Midnight is tested before the 1899 date, the same precedence as in storedDateText, so both
    // paths show a value alike.
    if (when.time() == QTime(0, 0))
        return when.toString(QStringLiteral("dd/MM/yyyy"));
    if (when.date() == QDate(1899, 12, 30))
        return when.toString(QStringLiteral("HH:mm:ss"));
    return when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace orv::reports
