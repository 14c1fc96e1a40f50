#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orv {

// One number of a contact with what its file says of it.
struct TypedNumber
{
    QString number;
    bool mobileType = false; // the file marks it as a mobile (TYPE=CELL, "Mobile", "Κινητό"...)
};

// The number an import stores for a contact with several: the first one marked as a mobile,
// else the first that is a Greek mobile, else the first international number, else the first
// one (which the import then counts as no usable mobile). The rest are shown beside it.
struct ChosenNumbers
{
    QString mobile;
    QStringList others;
};
ChosenNumbers chooseMobile(const QList<TypedNumber> &numbers);

// True for a type text that names a mobile phone, in English or Greek ("cell", "Mobile",
// "* Mobile", "κινητό").
bool isMobileTypeText(QStringView type);

// A column name or type text folded for comparison: lower case, accents and punctuation dropped,
// blanks collapsed ("Κινητό Τηλ." → "κινητο τηλ").
QString foldedName(QStringView text);

} // namespace orv
