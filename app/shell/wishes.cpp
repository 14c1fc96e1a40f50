/*
 * Connects the name-day window to the rest of the program through a set of callbacks. hooks()
 * fills the set: ticked celebrants go into the send queue, and the message and moment go into a
 * send window that the caller's own function opens. The queue and sent-today callbacks each open
 * their own Database for the one call and show a failure on the window they were given.
 */
#include "app/shell/wishes.h"

#include "app/phonebook/recipient_queue.h"
#include "app/sending/message_text_edit.h"
#include "app/sending/saved_messages.h"
#include "app/sending/send_queue.h"
#include "app/sending/send_window.h"
#include "app/storage/database.h"
#include "app/storage/settings.h"
#include "common/clock.h"
#include "common/ui/dialogs.h"
#include "common/ui/wait_cursor.h"

#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>

namespace orv::wishes {

namespace {

// The recipient tree shows an empty variable as a single blank and queues it as shown.
QString asShown(const QString &variable)
{
    return variable.isEmpty() ? QStringLiteral(" ") : variable;
}

bool queueCelebrants(QWidget *parent, const QList<namedays::Celebrant> &celebrants)
{
    Database db(sendqueue::databasePath());
    const auto fail = [&](const AppError &error) {
        showMessage(error.text(QStringLiteral("-")), Dialogs::Icon::Critical, QString(), parent);
        return false;
    };
    if (!db.isOpen())
        return fail(db.lastError());
    bool deleteUnsent = false;
    // Old unsent rows go only after a clear yes: the question is skipped when there are none, and
    // its preset answer is No.
    if (recipientqueue::unsentCount(db) > 0) {
        const Dialogs::Message question{recipientqueue::UnsentQuestion, QString(), Dialogs::Icon::Question,
                                        Dialogs::Buttons::YesNo, Dialogs::Answer::No};
        deleteUnsent = Dialogs::instance().message(question, parent) == Dialogs::Answer::Yes;
    }
    QList<recipientqueue::QueueRow> rows;
    rows.reserve(celebrants.size());
    for (const namedays::Celebrant &celebrant : celebrants) {
        const namedays::Customer &customer = celebrant.customer;
        rows.append({0, customer.name, customer.mobile,
                     std::array<QString, 3>{asShown(customer.variables[0]), asShown(customer.variables[1]),
                                            asShown(customer.variables[2])}});
    }
    AppError error;
    // The inner block ends the wait cursor before fail() can open its message box.
    bool queued = false;
    {
        WaitCursor busy;
        queued = recipientqueue::queueRecipients(db, rows, deleteUnsent, &error);
    }
    return queued || fail(error);
}

} // namespace

void presetSendWindow(Form2 &window, const QString &text, const std::optional<QDateTime> &at)
{
    window.Text2->setText(text);
    // Without a moment the window keeps the schedule it opened with.
    if (!at)
        return;
    window.Option12->setChecked(true);
    window.DTPicker2->setDate(at->date());
    // Two digits on the 24-hour clock: five past nine in the evening gives "21" and "05".
    window.Combo1->setEditText(at->toString(QStringLiteral("hh")));
    window.Combo2->setEditText(at->toString(QStringLiteral("mm")));
}

namedays::WishesHooks hooks(
    std::function<void(QWidget *parent, const std::function<void(Form2 &)> &prepare)> openSendWindow)
{
    namedays::WishesHooks wired;
    wired.queue = &queueCelebrants;
    wired.openSendWindow = [open = std::move(openSendWindow)](QWidget *parent, const QString &text,
                                                              const std::optional<QDateTime> &at) {
        // The inner function holds text and at by reference, so open must call it before returning
        // and not keep it for later.
        open(parent, [&](Form2 &window) { presetSendWindow(window, text, at); });
    };
    wired.sentToday = [](QWidget *parent) -> std::optional<QSet<QString>> {
        Database db(sendqueue::databasePath());
        AppError error = db.lastError();
        // No value means the numbers could not be read and the user has been told; an empty set
        // means that nothing was found for today.
        std::optional<QSet<QString>> sent;
        if (db.isOpen())
            sent = namedays::numbersSentOn(db, Clock::currentDate(), &error);
        if (!sent)
            showMessage(error.text(QStringLiteral("-")), Dialogs::Icon::Critical, QString(), parent);
        return sent;
    };
    wired.saveMessage = [](QWidget *parent, const QString &text) {
        savedmessages::saveWithTitle(GetSetting(keys::StartUp, keys::Originator), text, parent);
    };
    return wired;
}

} // namespace orv::wishes
