#pragma once

#include "app/storage/database.h"
#include "common/apperror.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

class QWidget;

namespace orv::savedmessages {

// One row of `history` in the program's own database.
struct SavedMessage
{
    int id = 0;
    QDateTime saved;
    QString sender;
    QString text;
    QString title;
};

inline const QString PickerCaption = QStringLiteral("Επιλογή μηνύματος");
inline const QString RootText = QStringLiteral("Απεσταλμένα");
inline const QString IdleStatus = QStringLiteral("Vellamo Software - Orvanta");
inline const QString ChooseQuestion =
    QStringLiteral("Θέλετε να επιλέξετε αυτό το κείμενο και το αποστολέα για την αποστολή σας;");
inline const QString TitlePrompt = QStringLiteral("Δώστε ένα όνομα για το μήνυμα");
inline const QString TitleCaption = QStringLiteral("Τίτλος");
inline const QString SavedMessageText = QStringLiteral("To μήνυμα αποθηκεύθηκε");
// Tooltips of the save and pick buttons of both send windows.
inline const QString SaveTooltip = QStringLiteral("Αποθήκευση μηνύματος");
inline const QString PickTooltip = QStringLiteral("Επιλογή απεσταλμένων μηνυμάτων");
// An automatic save of the quick send keeps this many characters of the text.
constexpr int QuickSendSavedLength = 160;

// Every saved message, newest first.
QList<SavedMessage> newestFirst(Database &db, AppError *error = nullptr);
std::optional<SavedMessage> byId(Database &db, int id, AppError *error = nullptr);

// Tree node of a saved message: key "<id> ID", text "<saved> - <title>".
QString nodeKey(int id);
// The id of a node key: the key without its last two characters, read as a number (0 if none).
int idOfKey(const QString &key);
QString nodeText(const SavedMessage &message, const QLocale &locale = QLocale());
QString statusText(const QString &nodeText); // "Αποστολή της : <node text>"
// The preview: "| sender |", a line break, then the message.
QString previewText(const QString &sender, const QString &text);

// Save with a title: asks for the title (preset to the sender; a cancelled box gives an empty
// title), adds the row and confirms; a failure shows "number-description" and saves nothing.
bool saveWithTitle(const QString &sender, const QString &text, QWidget *parent = nullptr);

} // namespace orv::savedmessages
