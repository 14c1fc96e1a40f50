/*
 * Shows the due wishes in a choice box before they are sent and reports whether the user agreed.
 * The box's text counts the wishes by way of sending and closes with the cost of both groups
 * together, while the table behind it holds the same wishes, one row each.
 */
#include "app/planning/wish_preview.h"

#include "common/ui/dialogs.h"

#include <QStandardItemModel>

namespace orv::planning {

QString confirmationText(const DueWishes &due, const costestimate::Prices &prices)
{
    QStringList lines;
    // A group without wishes gets no line, so with 3 wishes for now and none ahead the text says
    // nothing of extra charges.
    if (!due.now.isEmpty())
        lines << QStringLiteral("Ευχές που στέλνονται τώρα: %1").arg(due.now.size());
    if (!due.ahead.isEmpty())
        lines << QStringLiteral("Ευχές των ημερών που το πρόγραμμα δεν ανοίγει, που δίνονται από τώρα στην πύλη: %1")
                     .arg(due.ahead.size())
              << QStringLiteral("Κατά την αποστολή μεταχρονολογημένων SMS υπάρχουν επιπλέον χρεώσεις.");
    lines << costestimate::caption(wishCost(due.all(), prices));
    return lines.join(u'\n');
}

bool confirmWishes(const DueWishes &due, const costestimate::Prices &prices, QWidget *parent)
{
    QStandardItemModel wishes(0, 4);
    wishes.setHorizontalHeaderLabels(
        {QStringLiteral("Πότε"), QStringLiteral("Όνομα"), QStringLiteral("Τηλέφωνο"), QStringLiteral("Μήνυμα")});
    for (const PlannedWish &wish : due.all())
        wishes.appendRow({new QStandardItem(wish.sendAt.toString(QStringLiteral("dd/MM/yyyy HH:mm"))),
                          new QStandardItem(wish.name), new QStandardItem(wish.phone), new QStandardItem(wish.text)});
    Dialogs::Choice box;
    box.title = QStringLiteral("Αυτόματες ευχές");
    box.text = confirmationText(due, prices);
    box.options = {QStringLiteral("Να σταλούν οι ευχές")};
    box.acceptText = QStringLiteral("Αποστολή");
    // The box only points to the local model, which therefore has to outlive the call to choice().
    box.details = &wishes;
    return Dialogs::instance().choice(box, parent) == 0;
}

} // namespace orv::planning
