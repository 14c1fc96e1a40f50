#include "app/reports/message_list_model.h"

#include "app/reports/status_words.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>

namespace orv::reports {

namespace {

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

} // namespace

bool MessageListModel::setListQuery(const ListQuery &list, Database &db, AppError *error)
{
    QSqlQuery query = db.query(list.sql, list.parameters);
    if (!query.isActive()) {
        if (error)
            *error = db.lastError();
        return false;
    }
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
    static const QRegularExpression iso(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?)?$"));
    if (!iso.match(text).hasMatch())
        return text;
    const QDateTime when = QDateTime::fromString(QString(text).replace(u' ', u'T'), Qt::ISODate);
    if (!when.isValid())
        return text;
    if (when.time() == QTime(0, 0))
        return when.toString(QStringLiteral("dd/MM/yyyy"));
    if (when.date() == QDate(1899, 12, 30))
        return when.toString(QStringLiteral("HH:mm:ss"));
    return when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace orv::reports
