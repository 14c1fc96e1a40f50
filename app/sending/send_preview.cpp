/*
 * Gathers what the user should see before a send: the estimate, the first messages as
 * personalised, and lists of recipients who need attention. build goes through the queue once and
 * tests each recipient separately for each list, so one recipient can appear in several. listOf
 * shortens such a list to a line of text, and isEnabled and setEnabled keep the setting that turns
 * the preview on or off.
 */
#include "app/sending/send_preview.h"

#include "app/sending/message_text.h"
#include "app/storage/phone_number.h"
#include "app/storage/settings.h"

namespace orv::sendpreview {

namespace {
QString valueOf(const costestimate::Recipient &recipient, int token)
{
    // token is an index into messagetext::Tokens. Values are trimmed, so one made only of spaces
    // counts as empty.
    switch (token) {
    case 1: return recipient.variable1.trimmed();
    case 2: return recipient.variable2.trimmed();
    case 3: return recipient.variable3.trimmed();
    default: return recipient.name.trimmed(); // the name and the greeting made from it
    }
}
} // namespace

QStringList emptyPlaceholdersOf(const QString &templateText, const costestimate::Recipient &recipient)
{
    QStringList empty;
    const int used = costestimate::tokenMask(templateText);
    for (int token = 0; token < messagetext::Tokens.size(); ++token) {
        // Bit n of the mask stands for Tokens.at(n). A mask of 5 (binary 101) checks tokens 0 and
        // 2 only; if just variable2 is blank, the result holds Tokens.at(2) alone.
        if ((used & (1 << token)) && valueOf(recipient, token).isEmpty())
            empty.append(messagetext::Tokens.at(token));
    }
    return empty;
}

Preview build(const costestimate::Estimator &queue, const QString &templateText, const costestimate::Prices &prices,
              double balance, std::optional<QDateTime> scheduled, const OptOutTest &optedOut)
{
    Preview preview;
    preview.estimate = queue.estimate(templateText, prices);
    preview.balance = balance;
    preview.scheduled = scheduled;
    const bool personalised = costestimate::tokenMask(templateText) != 0;
    // Limits longAfterPersonalising to messages that grow past one SMS through their values; a
    // template that already takes two is not reported for every recipient.
    const bool oneSmsAsTyped = messagetext::count(templateText).messages == 1;

    for (const costestimate::Recipient &r : queue.recipients()) {
        QString text = templateText;
        if (personalised)
            text = messagetext::personalise(templateText, r.name, r.variable1, r.variable2, r.variable3);
        // Only the samples stop at ShownMessages; the checks below still cover the whole queue.
        if (preview.firstMessages.size() < ShownMessages)
            preview.firstMessages.append({r.name, r.phone, text});
        if (personalised && !emptyPlaceholdersOf(templateText, r).isEmpty())
            preview.emptyPlaceholders.append(r);
        if (personalised && oneSmsAsTyped && messagetext::count(text).messages > 1)
            preview.longAfterPersonalising.append(r);
        // The landline test comes first, so a number lands in landlines or in unreadable, not in
        // both.
        if (const PhoneNumber number = normalisePhoneNumber(r.phone); number.isGreekLandline())
            preview.landlines.append(r);
        else if (!number.isValid())
            preview.unreadable.append(r);
        // The test is optional; without one, preview.optedOut stays empty.
        if (optedOut && optedOut(r.phone))
            preview.optedOut.append(r);
    }
    return preview;
}

QString listOf(const QList<costestimate::Recipient> &recipients, Shown by, int shown)
{
    QStringList names;
    for (int i = 0; i < recipients.size() && i < shown; ++i) {
        const costestimate::Recipient &r = recipients.at(i);
        // A blank name falls back to the phone number. Five recipients with shown at 3 give three
        // entries and then "… και ακόμη 2".
        names.append(by == Shown::Numbers || r.name.trimmed().isEmpty() ? r.phone : r.name.trimmed());
    }
    QString text = names.join(QStringLiteral(", "));
    if (recipients.size() > shown)
        text += QStringLiteral(" … και ακόμη ") + QString::number(recipients.size() - shown);
    return text;
}

bool isEnabled()
{
    // Only "0" turns the preview off; any other value, an empty one included, counts as on.
    return GetSetting(keys::StartUp, keys::SendPreview) != QLatin1String("0");
}

void setEnabled(bool enabled)
{
    SaveSetting(keys::StartUp, keys::SendPreview, enabled ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace orv::sendpreview
