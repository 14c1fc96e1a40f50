/*
 * Finds the birthday column of an import table by its folded heading and reads a birthday text
 * into an entry.
 */
#include "app/phonebook/import/birth_date_column.h"

#include "app/phonebook/import/contact_phones.h"
#include "app/storage/birth_date.h"

#include <QSet>

namespace orv {

bool isBirthDateHeading(QStringView heading)
{
    // Entries must be written as foldedName returns them, or they never match: "Ημ. Γέννησης" is
    // looked up as "ημ γεννησησ", with σ at the end too.
    static const QSet<QString> names = {
        QStringLiteral("γενεθλια"),      QStringLiteral("ημ γεννησησ"), QStringLiteral("ημερομηνια γεννησησ"),
        QStringLiteral("birthday"),      QStringLiteral("birth date"),  QStringLiteral("birthdate"),
        QStringLiteral("date of birth"),
    };
    return names.contains(foldedName(heading));
}

int birthDateColumn(const SheetTable &table)
{
    if (table.sheetRowCount() == 0)
        return -1;
    for (int column = 0; column < table.columnCount(); ++column) {
        if (isBirthDateHeading(table.header(column)))
            return column;
    }
    return -1;
}

void takeBirthDate(ImportEntry &entry, QStringView text)
{
    const BirthDateReading reading = readBirthDate(text);
    entry.birthDate = reading.date.stored();
    // Emptied unless the text was rejected, so no earlier value lingers in the entry.
    entry.rejectedBirthDate =
        reading.result == BirthDateReading::Result::Rejected ? text.trimmed().toString() : QString();
}

} // namespace orv
