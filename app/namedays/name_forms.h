#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QIODevice;

namespace orv::namedays {

// How a written first name sounds, as a key in plain Latin letters: letter case, accents and the
// final sigma are ignored and Greek and Latin spellings meet ("Γιώργος", "ΓΙΩΡΓΟΣ", "Giorgos" and
// "Yiorgos" all give "iorgos"; "Κώστας" and "Costas" give "kostas"). Empty for text without letters.
QString nameKey(QStringView word);

// The shipped table of the forms of a name (formal, everyday, pet names, Latin spellings).
class NameForms
{
public:
    // Lines "form, form, ...; feminine form, ..." in Windows-1253: the forms before ';' are one
    // name, the ones after it the women's names that celebrate on the same days. Blank lines and
    // lines starting with '#' are comments.
    void read(QIODevice &file);

    // The keys of every way of writing the names that celebrate along with `name`: its own key,
    // the other forms of each line that holds it and, when it is one of a line's men's forms,
    // that line's women's forms too.
    QSet<QString> celebratingKeys(const QString &name) const;

private:
    QList<QStringList> m_forms;    // keys per line
    QList<QStringList> m_feminine; // keys per line
    QHash<QString, QList<int>> m_linesOfForm;
    QHash<QString, QList<int>> m_linesOfFeminine;
};

// The shipped table "ONOMATA.TXT" in the resources.
QString nameFormsPath();
// The table read from `path`; a missing file gives an empty table (names then match as written).
NameForms loadNameForms(const QString &path = nameFormsPath());

} // namespace orv::namedays
