#pragma once

#include <QString>
#include <QStringList>

namespace orv {

// What is done to the text of an SMS between the message box and the gateway request:
// limits, the weighted counter, the four placeholders and the escapes.
namespace messagetext {

// Limits of the sender and message boxes of both send windows.
constexpr int MaxMessageLength = 306;
constexpr int MaxSenderLength = 12;
// One SMS unit of the weighted count.
constexpr int SmsUnit = 160;

inline const QString NameToken = QStringLiteral("|ΟΝΟΜΑ|");
inline const QString Variable1Token = QStringLiteral("|ΜΕΤΑΒΛΗΤΗ1|");
inline const QString Variable2Token = QStringLiteral("|ΜΕΤΑΒΛΗΤΗ2|");
inline const QString Variable3Token = QStringLiteral("|ΜΕΤΑΒΛΗΤΗ3|");
// The first name in the vocative ("Γιώργο"), from the name (vocative.h).
inline const QString GreetingToken = QStringLiteral("|ΠΡΟΣΦΩΝΗΣΗ|");
// The tokens in the order the placeholder list offers them.
inline const QStringList Tokens{NameToken, Variable1Token, Variable2Token, Variable3Token, GreetingToken};

struct Count
{
    int characters = 0; // weighted: CR, "€", "&", "[", "]", "\", "{", "}" count 2
    int messages = 1;   // 1 + characters / 160
};

Count count(QStringView text);

// Captions of the counter labels. Both windows start with InitialCounterCaption.
inline const QString InitialCounterCaption = QStringLiteral("Υπόλοιπο 160");
QString sendWindowCharactersCaption(const Count &count); // "χαρακτήρες : n"
QString sendWindowMessagesCaption(const Count &count);   // "Μηνύματα n"
QString quickSendCharactersCaption(const Count &count);  // "Χαρακτήρες n"
QString quickSendMessagesCaption(const Count &count);    // "Μηνύματα n"

// The text after inserting `token` at the caret, and the token's selection so typing replaces it.
struct Insertion
{
    QString text;
    int selectionStart = 0;
    int selectionLength = 0;
};
// `caret` is the number of characters before the caret; a selection is not replaced.
Insertion insertPlaceholder(const QString &text, int caret, const QString &token);

// Replaces the greeting token (the vocative of the name's first name), the name token, then each
// variable token, in that order (exact, case-sensitive). Variables are trimmed of blanks; the
// name is used as stored.
QString personalise(const QString &templateText, const QString &name, const QString &variable1,
                    const QString &variable2, const QString &variable3);

// The placeholders the text holds, in the order of Tokens.
QStringList placeholdersIn(const QString &text);
// The text without its placeholders; a blank left before punctuation, a line break or another
// blank goes too.
QString withoutPlaceholders(const QString &text);

// Request value of a message: blank -> %20 and % -> %25, then LF -> %0A, & -> ~, + -> |.
// CR and every other character go unchanged (the body travels in Windows-1253).
QString escapeMessage(QStringView text);
// Request value of a sender: blank -> %20 and % -> %25.
QString escapeSender(QStringView text);

// The send window's optional footer (settings MessageFooter, MessageFooterOn): at most
// MaxFooterLength characters on a line of its own under every message. The text as it goes out
// is withFooter(box text, footer).
constexpr int MaxFooterLength = 40;
inline const QString FooterSeparator = QStringLiteral("\r\n");
QString withFooter(const QString &message, const QString &footer);
// How much shorter the message box must be so that the box and the footer fit in one message.
int footerCost(const QString &footer);

// The message box keeps a line break as CR LF; an editor widget keeps LF alone.
QString toStoredLineBreaks(const QString &editorText);
QString toEditorLineBreaks(const QString &storedText);

} // namespace messagetext
} // namespace orv
