#pragma once

#include "app/storage/database.h"
#include "app/storage/opt_out_list.h"
#include "common/apperror.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace orv::quicksend {

// Below this available amount (euro) the quick send refuses to send.
constexpr float MinimumAmount = 0.015f;
// More lines than this in the log file make the window offer to delete it.
constexpr int LogLinesBeforeQuestion = 50;
// Width of the window with the whole number list shown, in twips.
constexpr int WideWidthTwips = 7815;

inline const QString LogFileName = QStringLiteral("SMS_send.txt");

inline const QString CaptionText = QStringLiteral("Γρήγορη αποστολή μηνύματος");
inline const QString LogQuestion = QStringLiteral("Το αρχείο αναφορών περιέχει πολλές αναφορές. Θελετε να διαγραφεί;");
inline const QString NoCreditsMessage =
    QStringLiteral("Δεν εχετε τόσα διαθέσιμα Credits για να πραγματοποιήσετε την αποστολή");
inline const QString NoRecordMessage =
    QStringLiteral("Αδύνατη η προβολή των διαθεσίμων Credits ή δεν είναι σωστά τα στοιχεία εισόδου");
inline const QString NoServerMessage =
    QStringLiteral("Αδύνατη η σύνδεση με τον server. Ελέγξτε την σύνδεσή σας στο Internet");
inline const QString DeliveryReportMessage =
    QStringLiteral("Για να πάρετε αναφορά παράδοσης, απο την κεντρική οθόνη του προγράμματος πατήστε Live "
                   "αναφορά παράδοσης");

// The send checks, in the order they are made.
enum class SendCheck { Ok, NoCredits, NoSender, NoText, NoRecipients, NoScheduleTime };

struct SendInput
{
    float available = 0;
    QString sender;
    QString text;
    QString number; // the number box
    QString list;   // the number list
    bool scheduled = false;
    QString hour;
    QString minute;
};

SendCheck checkSend(const SendInput &input);
// The error message of a failed check ("" for Ok).
QString checkMessage(SendCheck check);

// The account data script on the vendor's web host, for the available amount. User name and
// password are escaped so that characters such as "&" cannot add or change query keys.
QString accountDataUrl(const QString &webHost, const QString &username, const QString &password);
// The vendor's web host: the setting WebHost, else the built-in host.
QString vendorWebHost();

// The available amount as the account script answers it.
struct Amount
{
    enum class Outcome { Ok, NoRecord, Unreachable, Error };
    Outcome outcome = Outcome::Error;
    float amount = 0;
    AppError error; // for Error
};
Amount readAvailableAmount();
// The field "amount" of the account record: a typed number or text with "." as the decimal point.
std::optional<double> amountValue(const QVariant &value);
// Label14: the amount in the user's currency format.
QString amountText(float amount, const QLocale &locale = QLocale());

// The lines of the number list, split at CR LF. Blank lines (an Enter after the last number)
// hold no number and are left out, so they are neither counted nor refused.
QStringList listLines(const QString &storedText);
// The number a quick send posts (the single send, each list line, the end-of-run notification):
// the normal form, "+" and its gateway digits, as the quick send has always written "To". Nothing
// for a number the rule cannot read or a landline, which gets no SMS: such a number is not posted.
std::optional<QString> postedNumber(const QString &typed);
// The number a single send posts; nothing when it is not posted (see postedNumber).
std::optional<QString> singleNumber(const QString &typed);
// Why a typed number is not posted: a landline, or a number the rule cannot read.
QString notPostedMessage(const QString &typed);
// Asked before a send whose text holds placeholders: a quick send has no names or variables,
// so they would reach the customer as typed.
QString placeholderQuestion(const QStringList &placeholders);
// A list line as the gateway gets it: the number a quick send posts; nothing for a line that is
// no mobile number, which is left out and counted at the end.
std::optional<QString> normaliseListNumber(const QString &line);
// A list line is left out when the number it is read as, or the line in its own normal form, is
// on the opt-out list: however the line is written, a listed customer gets no message.
bool isListedLine(const QString &line, const OptOutKeys &listed);
// Label12 during a list send: "Στέλνω στο number / i από n".
QString listProgressText(const QString &number, int index, int total);
// The end of a list send, with the number of messages the gateway answered; further lines name
// the posts that got no reply and the lines left out as no mobile number, when there were any.
QString listDoneMessage(int sent, int unanswered, int notNumbers = 0);
// The one message of a list send stopped because the gateway went away; the `left` numbers not
// sent stay in the list box.
QString listStoppedMessage(int sent, int left);
// A single send that got no reply (time-out or broken transfer) is not logged as sent.
QString noReplyMessage(const QString &number);

// The log of single sends: one line "id|number" per send.
QString logLine(const QString &replyId, const QString &number);
// The lines of the log file (NUL characters dropped, each line at most MaxLogEntryLength
// characters, so a damaged file still loads); empty when there is none.
constexpr int MaxLogEntryLength = 512;
QStringList readLog(const QString &path);
bool appendLog(const QString &path, const QString &line);

// One row of MESSAGES for a message the quick send posted and the gateway answered.
struct SentRow
{
    QDate date;
    QString phone;   // as posted
    QString message; // as typed
    QString sender;
    QString msgid;
    std::optional<qint64> sendId = {}; // the send of a list; a single send has none
};
bool writeSentRow(Database &db, const SentRow &row);
// Msgid of a list send: the reply id without the gateway's "ID=" in front, as the send window
// stores it, so that a status check can ask for it.
QString listMsgid(const QString &replyId);
// Msgid of a single send: as above, or one blank when there is none.
QString singleMsgid(const QString &replyId);

} // namespace orv::quicksend
