/*
 * Turns a stored delivery status into its Greek word by looking the whole text up in a fixed
 * table.
 */
#include "app/reports/status_words.h"

#include <QHash>

namespace orv::reports {

QString statusText(const QString &stored)
{
    // Built once, on the first call. Keys must be lower case, since the lookup lowers the text
    // first.
    static const QHash<QString, QString> words{
        {QStringLiteral("success"), QStringLiteral("Επιτυχία")},
        {QStringLiteral("delivered"), QStringLiteral("Παραδόθηκε")},
        {QStringLiteral("failed"), QStringLiteral("Απέτυχε")},
        {QStringLiteral("scheduled"), QStringLiteral("Προγραμματισμένο")},
        {QStringLiteral("sent"), QStringLiteral("Στάλθηκε")},
        {QStringLiteral("queued"), QStringLiteral("Σε αναμονή")},
        {QStringLiteral("buffered"), QStringLiteral("Σε αναμονή")},
        {QStringLiteral("pending"), QStringLiteral("Εκκρεμεί")},
        {QStringLiteral("expired"), QStringLiteral("Έληξε")},
        {QStringLiteral("rejected"), QStringLiteral("Απορρίφθηκε")},
        {QStringLiteral("unknown"), QStringLiteral("Άγνωστο")},
        {QStringLiteral("undefined"), QStringLiteral("Απροσδιόριστο")},
        {QStringLiteral("not found"), QStringLiteral("Δεν βρέθηκε")},
    };
    // Blanks and case do not matter, so " Delivered " is found, but "Delivered, Sent" matches no
    // key and comes back unchanged.
    const auto found = words.constFind(stored.trimmed().toLower());
    return found == words.constEnd() ? stored : *found;
}

} // namespace orv::reports
