#pragma once

#include "app/sending/cost_estimate.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orv::sendpreview {

// How many personalised messages the preview shows.
constexpr int ShownMessages = 3;

// What the send preview shows before a run: the recipients, the SMS and the cost, the first
// messages exactly as they go out, and what may be wrong with the queue.
struct Preview
{
    costestimate::Estimate estimate;
    double balance = 0;
    std::optional<QDateTime> scheduled; // nothing: the messages go out at once
    struct Message
    {
        QString name;
        QString phone;
        QString text; // personalised, line breaks as typed
    };
    QList<Message> firstMessages;
    // Recipients for whom a placeholder of the text is empty.
    QList<costestimate::Recipient> emptyPlaceholders;
    // Messages of one SMS as typed that personalising makes longer.
    QList<costestimate::Recipient> longAfterPersonalising;
    // Numbers the number rule cannot read: the run does not send them.
    QList<costestimate::Recipient> unreadable;
    // Greek fixed lines, which receive no SMS; the preview can leave them out.
    QList<costestimate::Recipient> landlines;
    // Numbers the opt-out list holds.
    QList<costestimate::Recipient> optedOut;

    bool costExceedsBalance() const { return estimate.cost > balance; }
};

// Whether a number is on the opt-out list; an empty function means there is no list.
using OptOutTest = std::function<bool(const QString &phone)>;

Preview build(const costestimate::Estimator &queue, const QString &templateText, const costestimate::Prices &prices,
              double balance, std::optional<QDateTime> scheduled, const OptOutTest &optedOut = {});

// The placeholders of the text that are empty for this recipient, in the order of the list.
QStringList emptyPlaceholdersOf(const QString &templateText, const costestimate::Recipient &recipient);

// The recipients of a warning, "Άννα, Νίκος" and "… και ακόμη N" after `shown` of them: by
// name (by number when there is no name), or by number.
enum class Shown { Names, Numbers };
QString listOf(const QList<costestimate::Recipient> &recipients, Shown by, int shown = 10);

// The setting that turns the preview off: "0" in section StartUp, key SendPreview.
bool isEnabled();
void setEnabled(bool enabled);

} // namespace orv::sendpreview
