#include "app/sending/vocative.h"

#include <QHash>
#include <QRegularExpression>

namespace orv::messagetext {

namespace {

// Greek letters without accents or diaeresis, lower case, final sigma as σ.
QString plainLower(const QString &word)
{
    QString plain = word.normalized(QString::NormalizationForm_D).toLower();
    plain.removeIf([](QChar ch) { return ch.category() == QChar::Mark_NonSpacing; });
    plain.replace(u'ς', u'σ');
    return plain;
}

// Capitals are written without accents.
QString capitals(const QString &word)
{
    QString plain = word.normalized(QString::NormalizationForm_D);
    plain.removeIf([](QChar ch) { return ch.category() == QChar::Mark_NonSpacing; });
    return plain.toUpper();
}

bool isVowel(QChar ch)
{
    return QStringView(u"αεηιουω").contains(plainLower(QString(ch)).front());
}

bool isAccented(QChar ch)
{
    return QStringView(u"άέήίόύώΆΈΉΊΌΎΏΐΰ").contains(ch);
}

// Names whose vocative the rules below would get wrong, by their plain form.
const QHash<QString, QString> &exceptions()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("κωνσταντινοσ"), QStringLiteral("Κωνσταντίνε")},
        {QStringLiteral("στελιοσ"), QStringLiteral("Στέλιο")},
        {QStringLiteral("θυμιοσ"), QStringLiteral("Θύμιο")},
        {QStringLiteral("ματθαιοσ"), QStringLiteral("Ματθαίε")},
    };
    return names;
}

// The ending -ος becomes -ο when the accent falls on the syllable before it, -ε when it falls
// earlier and -έ on -ός itself. A word written without accents (in capitals, mostly) takes -ε
// after ι (the formal Γεώργιος, Δημήτριος) and -ο otherwise.
QString endingOfOs(const QString &stem, QChar lastOmicron)
{
    const bool upper = lastOmicron.isUpper();
    const auto accented = std::find_if(stem.crbegin(), stem.crend(), isAccented);
    if (lastOmicron == u'ό')
        return upper ? QStringLiteral("Ε") : QStringLiteral("έ");
    bool early = false;
    if (accented == stem.crend()) {
        early = !stem.isEmpty() && plainLower(stem.right(1)) == u"ι";
    } else {
        // A vowel after the accented one (which in a pair such as "αί" or "ού" is the pair's last
        // letter) means the accent falls before the last syllable of the stem.
        const qsizetype at = stem.size() - 1 - (accented - stem.crbegin());
        for (qsizetype i = at + 1; i < stem.size() && !early; ++i)
            early = isVowel(stem.at(i));
    }
    if (early)
        return upper ? QStringLiteral("Ε") : QStringLiteral("ε");
    return upper ? QStringLiteral("Ο") : QStringLiteral("ο");
}

QString vocativeOfWord(const QString &word)
{
    static const QRegularExpression greek(QStringLiteral("^[\\x{0370}-\\x{03FF}\\x{1F00}-\\x{1FFF}]+$"));
    if (word.size() < 3 || !greek.match(word).hasMatch())
        return word;
    const QString plain = plainLower(word);
    if (const auto found = exceptions().constFind(plain); found != exceptions().constEnd())
        return word.back().isUpper() ? capitals(*found) : *found;
    if (!plain.endsWith(u'σ'))
        return word; // feminine and other endings are the same in the vocative
    const QString stem = word.left(word.size() - 2);
    const QChar vowel = word.at(word.size() - 2);
    if (plain.endsWith(u"οσ"))
        return stem + endingOfOs(stem, vowel);
    if (plain.endsWith(u"ησ") || plain.endsWith(u"ασ"))
        return stem + vowel;
    return word;
}

} // namespace

QString vocativeOfFirstName(const QString &customerName)
{
    static const QRegularExpression blanks(QStringLiteral("[\\s]+"));
    const qsizetype comma = customerName.indexOf(u',');
    const QString given = comma >= 0 ? customerName.mid(comma + 1) : customerName;
    const QStringList words = given.split(blanks, Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : vocativeOfWord(words.constFirst());
}

} // namespace orv::messagetext
