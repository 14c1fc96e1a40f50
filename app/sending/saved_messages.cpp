/*
 * Reads saved messages from the HISTORY table, adds new ones, and builds the texts that show them
 * in a tree. Both reading functions turn rows into SavedMessage through fromQuery and write to the
 * error argument only on failure. nodeKey and idOfKey are a pair: the key stored with a node leads
 * back to the row through byId.
 */
#include "app/sending/saved_messages.h"

#include "app/sending/message_history.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/ui/dialogs.h"

#include <QSqlQuery>

namespace orv::savedmessages {

namespace {

// The query must stand on a row. Columns are read by name, so their order in the table does not
// matter; a null date becomes an invalid QDateTime, which nodeText shows as blank.
SavedMessage fromQuery(const QSqlQuery &query)
{
    SavedMessage message;
    message.id = query.value(QStringLiteral("id")).toInt();
    message.saved = query.value(QStringLiteral("Ημερομηνία")).toDateTime();
    message.sender = query.value(QStringLiteral("Αποστολέας")).toString();
    message.text = query.value(QStringLiteral("Μήνυμα")).toString();
    message.title = query.value(QStringLiteral("Title")).toString();
    return message;
}

} // namespace

QList<SavedMessage> newestFirst(Database &db, AppError *error)
{
    QList<SavedMessage> messages;
    // Sorted by id and not by the saved date, so the row with the highest id counts as the newest.
    QSqlQuery query = db.query(QStringLiteral("select * from HISTORY ORDER BY ID DESC"));
    // An inactive query means the statement failed. An empty table is still active and gives an
    // empty list with no error.
    if (!query.isActive()) {
        if (error)
            *error = db.lastError();
        return messages;
    }
    while (query.next())
        messages.append(fromQuery(query));
    return messages;
}

std::optional<SavedMessage> byId(Database &db, int id, AppError *error)
{
    QSqlQuery query = db.query(QStringLiteral("select * from HISTORY where id=?"), {id});
    if (query.next())
        return fromQuery(query);
    // No row has two causes: an active query ran and found nothing, an inactive one failed in the
    // database.
    if (error)
        *error = query.isActive() ? AppError{ErrorNumber::ItemNotFound, QStringLiteral("Το μήνυμα δεν βρέθηκε")}
                                  : db.lastError();
    return std::nullopt;
}

QString nodeKey(int id)
{
    return QString::number(id) + QStringLiteral(" ID");
}

int idOfKey(const QString &key)
{
    // "57 ID" loses its last two characters, is trimmed to "57" and gives 57. The minimum keeps
    // chopped within the length of a shorter key, as its precondition demands.
    return key.chopped(std::min<qsizetype>(2, key.size())).trimmed().toInt();
}

namespace {

// The user's short date with a four-digit year, then the time with seconds.
QString dateTimeText(const QDateTime &when, const QLocale &locale)
{
    // "d/M/yy" becomes "d/M/yyyy", and "HH:mm" becomes "HH:mm:ss". Each format is tested first,
    // because replacing "yy" inside "yyyy" would double the year again.
    QString date = locale.dateFormat(QLocale::ShortFormat);
    if (!date.contains(QStringLiteral("yyyy")))
        date.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    QString time = locale.timeFormat(QLocale::ShortFormat);
    if (!time.contains(u's'))
        time.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    return locale.toString(when, date + u' ' + time);
}

} // namespace

QString nodeText(const SavedMessage &message, const QLocale &locale)
{
    const QString saved = message.saved.isValid() ? dateTimeText(message.saved, locale) : QString();
    return saved.trimmed() + QStringLiteral(" - ") + message.title;
}

QString statusText(const QString &nodeText)
{
    return QStringLiteral("Αποστολή της : ") + nodeText;
}

QString previewText(const QString &sender, const QString &text)
{
    return QStringLiteral("| ") + sender + QStringLiteral(" |") + QStringLiteral("\r\n") + text;
}

bool saveWithTitle(const QString &sender, const QString &text, QWidget *parent)
{
    // A cancelled box and an empty title both arrive here as an empty string, so cancelling does
    // not stop the save.
    const QString title = Dialogs::instance().input(TitlePrompt, TitleCaption, sender, parent).value_or(QString());
    Database db(folders::defaultDatabase());
    // add runs only on an open database; either failure is reported from db.lastError().
    if (!db.isOpen() || !messagehistory::add(db, Clock::currentDateTime(), sender, text, title)) {
        showMessage(db.lastError().text(QStringLiteral("-")), Dialogs::Icon::Critical, QString(), parent);
        return false;
    }
    showMessage(SavedMessageText, Dialogs::Icon::Information, QString(), parent);
    return true;
}

} // namespace orv::savedmessages
