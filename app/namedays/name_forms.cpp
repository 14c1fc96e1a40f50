/*
 * Reduces names to keys of how they sound, so that Greek and Latin spellings of a name meet, and
 * keeps a table of related name forms. nameKey folds case and accents, replaces letters and
 * digraphs with Latin sounds and merges doubled ones. The forms file is read line by line into
 * lists of such keys, indexed by key, and celebratingKeys uses the indexes to collect the keys
 * that celebrate with a given name. The same nameKey must be used for the file and for the names
 * looked up, or they would not meet.
 */
#include "app/namedays/name_forms.h"

#include "common/folders.h"
#include "common/net/codepage.h"

#include <QFile>

#include <array>

namespace orv::namedays {

namespace {

// Lower case without accents, the final sigma as σ; a '|' keeps a vowel with a diaeresis apart
// from the vowel before it ("Ταΐσία" is not read with the digraph "αι").
QString folded(QStringView word)
{
    // The decomposed form stores each accent as a character after its letter, so the loop can drop
    // accents one by one.
    const QString decomposed = word.toString().toLower().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size() + 1);
    for (const QChar c : decomposed) {
        // Tested before the general case, since the diaeresis is a non-spacing mark too and would
        // be dropped. It follows its vowel, so the '|' goes in before the last letter: "Ταΐσία"
        // becomes "τα|ισια".
        if (c == QChar(0x0308) && !out.isEmpty())
            out.insert(out.size() - 1, QLatin1Char('|'));
        else if (c.category() == QChar::Mark_NonSpacing)
            continue;
        else
            out.append(c == QChar(0x03C2) ? QChar(0x03C3) : c);
    }
    return out;
}

// Expects letters from folded(); capitals and accented vowels are not recognised.
bool isVowel(QChar c)
{
    return QStringView(u"αεηιουωaeiou").contains(c);
}

// One spelling, in folded letters, and its sound in Latin letters. nameKey moves on two letters
// after a match in kDigraphs, so each spelling there must have exactly two.
struct Sound
{
    const char16_t *written;
    const char *sound;
};

// Longest spellings first: digraphs, then single letters, Greek and Latin side by side.
constexpr std::array kDigraphs{
    Sound{u"ου", "u"},  Sound{u"ει", "i"},  Sound{u"οι", "oi"}, Sound{u"υι", "i"},  Sound{u"αι", "e"},
    Sound{u"αυ", "av"}, Sound{u"ευ", "ev"}, Sound{u"ηυ", "iv"}, Sound{u"μπ", "b"},  Sound{u"ντ", "d"},
    Sound{u"γκ", "g"},  Sound{u"γγ", "g"},  Sound{u"τζ", "tz"}, Sound{u"th", "th"}, Sound{u"ch", "ch"},
    Sound{u"kh", "ch"}, Sound{u"ph", "f"},  Sound{u"ou", "u"},  Sound{u"ei", "i"},  Sound{u"ai", "e"},
    Sound{u"au", "av"}, Sound{u"eu", "ev"}, Sound{u"mp", "b"},  Sound{u"mb", "b"},  Sound{u"nt", "d"},
    Sound{u"ng", "g"},  Sound{u"gk", "g"},  Sound{u"gh", "g"},  Sound{u"ck", "k"},
};

const char *singleSound(QChar c)
{
    static const QHash<QChar, const char *> sounds{
        {u'α', "a"}, {u'β', "v"}, {u'γ', "g"}, {u'δ', "d"},  {u'ε', "e"}, {u'ζ', "z"},  {u'η', "i"},
        {u'θ', "th"}, {u'ι', "i"}, {u'κ', "k"}, {u'λ', "l"},  {u'μ', "m"}, {u'ν', "n"},  {u'ξ', "ks"},
        {u'ο', "o"}, {u'π', "p"}, {u'ρ', "r"}, {u'σ', "s"},  {u'τ', "t"}, {u'υ', "i"},  {u'φ', "f"},
        {u'χ', "ch"}, {u'ψ', "ps"}, {u'ω', "o"}, {u'a', "a"}, {u'b', "b"}, {u'c', "k"},  {u'd', "d"},
        {u'e', "e"}, {u'f', "f"}, {u'g', "g"}, {u'h', "ch"}, {u'i', "i"}, {u'j', "i"},  {u'k', "k"},
        {u'l', "l"}, {u'm', "m"}, {u'n', "n"}, {u'o', "o"},  {u'p', "p"}, {u'q', "k"},  {u'r', "r"},
        {u's', "s"}, {u't', "t"}, {u'u', "u"}, {u'v', "v"},  {u'w', "v"}, {u'x', "ks"}, {u'y', "i"},
        {u'z', "z"},
    };
    // A character outside the table has no sound and vanishes from the key. The '|' of folded()
    // goes this way once it has kept its vowels apart: "τα|ισια" gives "taisia", not "tesia".
    return sounds.value(c, "");
}

QStringList keysOf(const QString &forms)
{
    QStringList keys;
    for (const QString &form : forms.split(QLatin1Char(','))) {
        // Empty entries, such as the one after a trailing comma, give no key and are left out.
        const QString key = nameKey(form.trimmed());
        if (!key.isEmpty())
            keys.append(key);
    }
    return keys;
}

} // namespace

// At each position the "γι" rule is tried first, then the digraphs, then the single letter.
// Γιώργος is folded to "γιωργοσ", its "γι" before ω gives "i", and the rest adds "orgos":
// "iorgos", the same as for Giorgos. Γεώργιος gives "georios", so these two meet only through the
// forms file.
QString nameKey(QStringView word)
{
    const QString text = folded(word);
    QByteArray sound;
    for (qsizetype i = 0; i < text.size();) {
        const QStringView rest = QStringView(text).mid(i);
        // "γι", "gi", "yi" before a vowel sound as the "y" of "yes": Γιώργος, Giorgos, Yiorgos.
        if (rest.size() >= 3 && QStringView(u"γgy").contains(rest[0]) && QStringView(u"ιi").contains(rest[1]) &&
            isVowel(rest[2])) {
            sound += 'i';
            i += 2;
            continue;
        }
        const auto digraph = std::find_if(kDigraphs.cbegin(), kDigraphs.cend(),
                                          [&](const Sound &s) { return rest.startsWith(QStringView(s.written)); });
        if (digraph != kDigraphs.cend()) {
            sound += digraph->sound;
            // Greek αυ, ευ, ηυ sound "af", "ef", "if" before a voiceless consonant: Ευθύμιος, Efthimios.
            if (sound.endsWith('v') && QStringView(u"αεη").contains(rest[0]) && rest.size() > 2 &&
                QStringView(u"θκξπστφχψ").contains(rest[2]))
                sound.back() = 'f';
            i += 2;
            continue;
        }
        sound += singleSound(rest[0]);
        ++i;
    }
    // Doubled letters sound once: Ιωάννης, Ioannis, Βαγγέλης, Vaggelis.
    QString key;
    key.reserve(sound.size());
    // Compares sounds and not letters, so neighbours spelt differently but sounding alike are
    // merged too.
    for (const char c : sound) {
        if (key.isEmpty() || key.back() != QLatin1Char(c))
            key.append(QLatin1Char(c));
    }
    // Empty when no character of the word has a sound; keysOf and celebratingKeys test for that.
    return key;
}

void NameForms::read(QIODevice &file)
{
    while (!file.atEnd()) {
        // Trimming also removes the line ending that readLine leaves on.
        const QString line = codepage::fromWindows1253(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype split = line.indexOf(QLatin1Char(';'));
        // Without a ';' split is -1, and left(-1) returns the whole line, so all its names are
        // plain forms.
        const QStringList forms = keysOf(line.left(split));
        const QStringList feminine = split < 0 ? QStringList() : keysOf(line.mid(split + 1));
        // The line's position in both m_forms and m_feminine. An empty feminine list is appended
        // too, which keeps the two in step.
        const int index = int(m_forms.size());
        m_forms.append(forms);
        m_feminine.append(feminine);
        for (const QString &key : forms)
            m_linesOfForm[key].append(index);
        for (const QString &key : feminine)
            m_linesOfFeminine[key].append(index);
    }
}

// The relation goes one way. If a line held "Γεώργιος,Γιώργος;Γεωργία", the name Γεώργιος would
// give the keys of all three, but Γεωργία only her own. A name found on no line gives just its own
// key.
QSet<QString> NameForms::celebratingKeys(const QString &name) const
{
    const QString key = nameKey(name);
    QSet<QString> keys;
    if (key.isEmpty())
        return keys;
    keys.insert(key);
    for (const int line : m_linesOfForm.value(key)) {
        keys.unite(QSet<QString>(m_forms[line].cbegin(), m_forms[line].cend()));
        keys.unite(QSet<QString>(m_feminine[line].cbegin(), m_feminine[line].cend()));
    }
    for (const int line : m_linesOfFeminine.value(key))
        keys.unite(QSet<QString>(m_feminine[line].cbegin(), m_feminine[line].cend()));
    return keys;
}

QString nameFormsPath()
{
    return folders::resourceFile(QStringLiteral("ONOMATA.TXT"));
}

// A file that cannot be opened gives empty forms and no error; names are then matched by their own
// sound alone.
NameForms loadNameForms(const QString &path)
{
    NameForms forms;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        forms.read(file);
    return forms;
}

} // namespace orv::namedays
