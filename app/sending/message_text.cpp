/*
 * Turns a message template into what goes out: it counts weighted length, inserts and replaces
 * placeholders, adds the footer and escapes text for the request. The functions keep no state and
 * return new strings, so callers choose the order. Line breaks are the shared convention: stored
 * text uses CR LF, editor text LF alone, and lengths and counts depend on which form is passed in.
 */
#include "app/sending/message_text.h"

#include "app/sending/vocative.h"

#include <QRegularExpression>

#include <algorithm>

namespace orv::messagetext {

namespace {
// CR counts double and LF does not, so a stored line break weighs 3.
bool countsDouble(QChar ch)
{
    switch (ch.unicode()) {
    case u'\r':
    case u'€':
    case u'&':
    case u'[':
    case u']':
    case u'\\':
    case u'{':
    case u'}':
        return true;
    default:
        return false;
    }
}

// Trims blanks only (not tabs or line breaks), as the variables are trimmed before use.
QString trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

// Blanks and percent signs are escaped character by character, so a "%" that an escape
// produced is never escaped again.
QString escapeBlanksAndPercents(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    for (const QChar ch : text) {
        if (ch == u' ')
            out += QLatin1String("%20");
        else if (ch == u'%')
            out += QLatin1String("%25");
        else
            out += ch;
    }
    return out;
}
} // namespace

Count count(QStringView text)
{
    Count result;
    for (const QChar ch : text)
        result.characters += countsDouble(ch) ? 2 : 1;
    // A new SMS starts on reaching the unit, not on passing it: 159 gives 1, 160 gives 2, and an
    // empty text still gives 1.
    result.messages = 1 + result.characters / SmsUnit;
    return result;
}

QString sendWindowCharactersCaption(const Count &count)
{
    return QStringLiteral("Χαρακτήρες : ") + QString::number(count.characters);
}

QString sendWindowMessagesCaption(const Count &count)
{
    return QStringLiteral("Μηνύματα ") + QString::number(count.messages);
}

QString quickSendCharactersCaption(const Count &count)
{
    return QStringLiteral("Χαρακτήρες ") + QString::number(count.characters);
}

QString quickSendMessagesCaption(const Count &count)
{
    return QStringLiteral("Μηνύματα ") + QString::number(count.messages);
}

Insertion insertPlaceholder(const QString &text, int caret, const QString &token)
{
    // A caret outside the text is pulled to the nearest end: for "AB" and caret 5 the token goes
    // in at 2.
    const int p = std::clamp(caret, 0, int(text.size()));
    return {text.left(p) + token + text.mid(p), p, int(token.size())};
}

QString personalise(const QString &templateText, const QString &name, const QString &variable1,
                    const QString &variable2, const QString &variable3)
{
    QString text = templateText;
    // The vocative is worked out only when the template asks for it.
    if (text.contains(GreetingToken))
        text.replace(GreetingToken, vocativeOfFirstName(name));
    // Each replacement scans the result of the ones before, so a name that contains a variable's
    // token has it filled in by the lines below. The cost estimate relies on this order for rows
    // it personalises in full.
    text.replace(NameToken, name);
    text.replace(Variable1Token, trimBlanks(variable1));
    text.replace(Variable2Token, trimBlanks(variable2));
    text.replace(Variable3Token, trimBlanks(variable3));
    return text;
}

QStringList placeholdersIn(const QString &text)
{
    QStringList found;
    for (const QString &token : Tokens) {
        if (text.contains(token))
            found << token;
    }
    return found;
}

QString withoutPlaceholders(const QString &text)
{
    QString out = text;
    for (const QString &token : Tokens)
        out.remove(token);
    // Runs of blanks are collapsed first, then the blank before punctuation is dropped: "Hi
    // |ΟΝΟΜΑ|, ok" becomes "Hi , ok" and then "Hi, ok". Both patterns are static, so they are
    // compiled once.
    static const QRegularExpression doubled(QStringLiteral("[ \\t]{2,}"));
    static const QRegularExpression beforePunctuation(QStringLiteral("[ \\t]+([,.!;:?·\\r\\n])"));
    out.replace(doubled, QStringLiteral(" "));
    out.replace(beforePunctuation, QStringLiteral("\\1"));
    return out.trimmed();
}

QString escapeMessage(QStringView text)
{
    // Percent signs must be escaped before LF becomes %0A, or that escape would turn into %250A.
    // "A & B+" comes out as "A%20~%20B|".
    QString out = escapeBlanksAndPercents(text);
    out.replace(QChar(u'\n'), QLatin1String("%0A"));
    out.replace(QChar(u'&'), QChar(u'~'));
    out.replace(QChar(u'+'), QChar(u'|'));
    return out;
}

QString escapeSender(QStringView text)
{
    return escapeBlanksAndPercents(text);
}

QString toStoredLineBreaks(const QString &editorText)
{
    QString text = editorText;
    // Existing pairs are reduced to LF first; otherwise the next step would turn CR LF into CR CR
    // LF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QChar(u'\n'), QLatin1String("\r\n"));
    return text;
}

QString toEditorLineBreaks(const QString &storedText)
{
    QString text = storedText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

QString withFooter(const QString &message, const QString &footer)
{
    // A footer of white space alone counts as none, and then no separator is added either.
    const QString trimmed = footer.trimmed();
    return trimmed.isEmpty() ? message : message + FooterSeparator + trimmed;
}

int footerCost(const QString &footer)
{
    // Trimmed just as in withFooter(), so the cost matches what is appended: "ABC" costs 2 + 3 =
    // 5. These are plain characters, not weighted ones.
    const QString trimmed = footer.trimmed();
    return trimmed.isEmpty() ? 0 : int(FooterSeparator.size() + trimmed.size());
}

} // namespace orv::messagetext
