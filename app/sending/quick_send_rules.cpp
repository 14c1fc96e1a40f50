/*
 * Holds the decisions, texts and storage steps behind a quick send, apart from any window: what
 * must be filled in, which number is posted, how much credit is left, and what goes into the log
 * file and the MESSAGES table. The functions keep no state between calls; some read settings, ask
 * the account script, or use the file or database they are given. The single send, the list lines
 * and the opt-out test share postedNumber(), so they read a number alike.
 */
#include "app/sending/quick_send_rules.h"

#include "app/gateway/gateway_outage.h"
#include "app/gateway/record_set.h"
#include "app/storage/phone_number.h"
#include "app/storage/settings.h"
#include "common/net/formtext.h"

#include <QFile>

namespace orv::quicksend {

SendCheck checkSend(const SendInput &input)
{
    // The first failed check wins, so too little credit is told before an empty field. An amount
    // equal to the limit passes: 0.015 goes on, 0.01 gives NoCredits. Fields holding only blanks
    // count as empty.
    if (input.available < MinimumAmount)
        return SendCheck::NoCredits;
    if (input.sender.trimmed().isEmpty())
        return SendCheck::NoSender;
    if (input.text.trimmed().isEmpty())
        return SendCheck::NoText;
    if (input.number.trimmed().isEmpty() && input.list.trimmed().isEmpty())
        return SendCheck::NoRecipients;
    if (input.scheduled && (input.hour.trimmed().isEmpty() || input.minute.trimmed().isEmpty()))
        return SendCheck::NoScheduleTime;
    return SendCheck::Ok;
}

QString checkMessage(SendCheck check)
{
    // Without a default label, a compiler that checks switches over enums can point out a new
    // SendCheck value that has no message.
    switch (check) {
    case SendCheck::Ok: break;
    case SendCheck::NoCredits: return NoCreditsMessage;
    case SendCheck::NoSender: return QStringLiteral("Συμπληρώστε τον αποστολέα");
    case SendCheck::NoText: return QStringLiteral("Συμπληρώστε το κείμενο μηνύματος");
    case SendCheck::NoRecipients: return QStringLiteral("Εισάγετε τους παραλήπτες του μηνύματος");
    case SendCheck::NoScheduleTime: return QStringLiteral("Επιλέξτε ώρα και λεπτό για την μεταχρονολογημένη αποστολή");
    }
    return QString();
}

QString vendorWebHost()
{
    return settingOr(keys::WebHost, kDefaultWebHost);
}

QString accountDataUrl(const QString &webHost, const QString &username, const QString &password)
{
    return QStringLiteral("http://") + webHost + QStringLiteral("/sms/data.asp?mUsername=") +
           net::escapeQueryValue(username) + QStringLiteral("&mPassword=") + net::escapeQueryValue(password);
}

std::optional<double> amountValue(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    // Text is read with the C locale whatever the user's own is; in a Greek locale the dot of
    // "12.50" is a thousands separator. Empty or unreadable text leaves ok false and gives
    // nothing.
    const double number = value.typeId() == QMetaType::QString ? QLocale::c().toDouble(value.toString().trimmed(), &ok)
                                                               : value.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

Amount readAvailableAmount()
{
    const RecordSet rs = RecordSet::open(accountDataUrl(vendorWebHost(), GetSetting(keys::StartUp, keys::Username),
                                                        GetSetting(keys::StartUp, keys::Password)));
    Amount result;
    // Asked first so that a lost connection gets its own outcome. The next branch sets only the
    // error, as outcome already starts as Error.
    if (rs.unreachable()) {
        result.outcome = Amount::Outcome::Unreachable;
    } else if (!rs.ok()) {
        result.error = rs.error();
    } else if (rs.atEnd()) {
        result.outcome = Amount::Outcome::NoRecord;
    } else {
        result.outcome = Amount::Outcome::Ok;
        // A record whose amount is missing or unreadable still counts as Ok with 0, which
        // checkSend() then turns down as NoCredits.
        result.amount = float(amountValue(rs.field(QStringLiteral("amount"))).value_or(0));
    }
    return result;
}

QString amountText(float amount, const QLocale &locale)
{
    return locale.toCurrencyString(double(amount));
}

QStringList listLines(const QString &storedText)
{
    // Only CR LF separates lines, so text with bare line feeds must be converted first. Two
    // numbers with an empty line between them split into three pieces, of which two remain, blanks
    // around them kept.
    QStringList lines = storedText.split(QStringLiteral("\r\n"));
    lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
    return lines;
}

std::optional<QString> postedNumber(const QString &typed)
{
    const PhoneNumber number = normalisePhoneNumber(typed);
    if (!number.canReceiveSms())
        return std::nullopt;
    return u'+' + number.gatewayDigits();
}

std::optional<QString> singleNumber(const QString &typed)
{
    return postedNumber(typed);
}

QString notPostedMessage(const QString &typed)
{
    // The number is read again only to tell the two reasons apart; whatever is no landline gets
    // the general hint on how to write a number.
    if (normalisePhoneNumber(typed).isGreekLandline())
        return QStringLiteral("Το %1 είναι σταθερό τηλέφωνο και δεν δέχεται SMS. Το μήνυμα δεν στάλθηκε.")
            .arg(typed.trimmed());
    return QStringLiteral("Το «%1» δεν είναι αριθμός κινητού τηλεφώνου. Γράψτε τον αριθμό με τα 10 ψηφία του "
                          "(69…) ή με τον κωδικό της χώρας (+30…). Το μήνυμα δεν στάλθηκε.")
        .arg(typed.trimmed());
}

QString placeholderQuestion(const QStringList &placeholders)
{
    // The list must not be empty, or the plural sentence would be asked with a gap where the names
    // go; settlePlaceholders() returns before that.
    if (placeholders.size() == 1)
        return QStringLiteral("Το μήνυμα έχει το πεδίο %1, που η γρήγορη αποστολή δεν συμπληρώνει: ο παραλήπτης θα "
                              "το έβλεπε όπως είναι γραμμένο. Να αφαιρεθεί από το μήνυμα πριν σταλεί;")
            .arg(placeholders.constFirst());
    return QStringLiteral("Το μήνυμα έχει τα πεδία %1, που η γρήγορη αποστολή δεν συμπληρώνει: ο παραλήπτης θα τα "
                          "έβλεπε όπως είναι γραμμένα. Να αφαιρεθούν από το μήνυμα πριν σταλεί;")
        .arg(placeholders.join(QStringLiteral(", ")));
}

std::optional<QString> normaliseListNumber(const QString &line)
{
    return postedNumber(line);
}

bool isListedLine(const QString &line, const OptOutKeys &listed)
{
    const std::optional<QString> number = normaliseListNumber(line);
    // The second test also covers a line that is no mobile number, for which the first has nothing
    // to look up.
    return (number && listed.isListed(*number)) || listed.isListed(line);
}

QString listProgressText(const QString &number, int index, int total)
{
    return QStringLiteral("Στέλνω στο ") + number + QStringLiteral(" / ") + QString::number(index) +
           QStringLiteral(" από ") + QString::number(total);
}

QString listStoppedMessage(int sent, int left)
{
    return QStringLiteral("Η σύνδεση με τον server αποστολής χάθηκε (δεν απαντά ή δεν δέχεται σύνδεση) και η "
                          "αποστολή σταμάτησε. ") +
           sentMessagesPhrase(sent) +
           (left == 1 ? QStringLiteral("· ο 1 αριθμός που δεν στάλθηκε έμεινε στη λίστα αριθμών.")
                      : QStringLiteral("· οι %1 αριθμοί που δεν στάλθηκαν έμειναν στη λίστα αριθμών.").arg(left));
}

QString listDoneMessage(int sent, int unanswered, int notNumbers)
{
    // The + binds tighter than ?:, so the count and noun belong to the plural branch alone, which
    // 0 sent also takes.
    QString text = sent == 1 ? QStringLiteral("Η αποστολή τελείωσε. Στάλθηκε 1 μήνυμα")
                             : QStringLiteral("Η αποστολή τελείωσε. Στάλθηκαν ") + QString::number(sent) +
                                   QStringLiteral(" μηνύματα");
    if (unanswered > 0)
        text += QStringLiteral("\r\nΧωρίς απάντηση από τον server (δεν καταχωρήθηκαν ως απεσταλμένα): ") +
                QString::number(unanswered);
    if (notNumbers > 0)
        text += QStringLiteral("\r\nΔεν στάλθηκαν, γιατί δεν είναι αριθμοί κινητών (σταθερά τηλέφωνα ή "
                               "αριθμοί που δεν διαβάζονται): ") +
                QString::number(notNumbers);
    return text;
}

QString noReplyMessage(const QString &number)
{
    return QStringLiteral("Δεν ήρθε απάντηση από τον server για το ") + number +
           QStringLiteral(". Το μήνυμα δεν καταχωρήθηκε ως απεσταλμένο.");
}

QString logLine(const QString &replyId, const QString &number)
{
    return replyId + u'|' + number;
}

QStringList readLog(const QString &path)
{
    QFile file(path);
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // Reads at most one entry's worth of each line and skips the rest of an overlong line.
    constexpr qint64 piece = MaxLogEntryLength * 4;
    while (!file.atEnd()) {
        // A piece is 512 * 4 = 2048 bytes, as a UTF-8 character takes at most four. A line of 5000
        // bytes, break included, is read as 2048, 2048 and 904; only the first part is kept. A
        // last line without a break ends the inner loop through atEnd().
        QByteArray bytes = file.readLine(piece);
        bool complete = bytes.endsWith('\n');
        while (!complete && !file.atEnd())
            complete = file.readLine(piece).endsWith('\n');
        // The file is not opened in text mode, so a CR before the line feed is still there and is
        // cut too.
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        bytes.removeIf([](char c) { return c == '\0'; });
        // Cut again after decoding, because 2048 bytes of plain ASCII would be 2048 characters.
        lines.append(QString::fromUtf8(bytes).left(MaxLogEntryLength));
    }
    return lines;
}

bool appendLog(const QString &path, const QString &line)
{
    QFile file(path);
    // Reading is needed to look at the last byte; Append puts the write at the end wherever the
    // seek below leaves the position.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        return false;
    // A last line without its line break (a file cut off or edited by hand) is ended first, so
    // the new line stays a line of its own.
    QByteArray bytes = (line + u'\n').toUtf8();
    if (file.size() > 0 && file.seek(file.size() - 1) && file.peek(1) != "\n")
        bytes.prepend('\n');
    return file.write(bytes) == bytes.size();
}

bool writeSentRow(Database &db, const SentRow &row)
{
    // A single send names no send, so it also goes into a file that has no SendID column.
    const QString statement = QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERID, CUSTOMERNAME, PHONE, MESSAGE, "
                                             "SENTED, SMSFrom, Msgid, Status%1) VALUES (?, 0, ' ', ?, ?, TRUE, ?, ?, "
                                             "'Unknown'%2)");
    // The two-argument arg() fills %1 and %2 together, here with nothing, which leaves five bound
    // values.
    if (!row.sendId)
        return db.execute(statement.arg(QString(), QString()), {row.date, row.phone, row.message, row.sender, row.msgid});
    // The extra column and its question mark go in as a pair. Values are bound by position, so
    // their order must follow the question marks, with the send id sixth and last.
    return db.execute(statement.arg(QStringLiteral(", SendID"), QStringLiteral(", ?")),
                      {row.date, row.phone, row.message, row.sender, row.msgid, *row.sendId});
}

QString listMsgid(const QString &replyId)
{
    // The prefix test is case-sensitive: "ID=123 " gives "123", while a reply without the prefix
    // is returned untouched, blanks included.
    return replyId.startsWith(QLatin1String("ID=")) ? replyId.mid(3).trimmed() : replyId;
}

QString singleMsgid(const QString &replyId)
{
    const QString id = listMsgid(replyId);
    return id.isEmpty() ? QStringLiteral(" ") : id;
}

} // namespace orv::quicksend
