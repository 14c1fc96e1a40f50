/*
 * Asks whether an SMS should report the end of a large send, and by whom, with what text and to
 * which number. The constructor builds the form with a ready sender and text and ties the two
 * buttons to their handlers. The answer leaves through the shared Notify values in `state` as well
 * as the dialog result: accepting checks the fields and then stores them, declining stores only
 * that the question was put.
 */
#include "app/sending/finish_window.h"

#include "app/sending/message_text.h"
#include "app/sending/notification.h"
#include "app/sending/quick_send_rules.h"
#include "common/ui/dialogs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv {

namespace {
// The line edit enforces this limit itself, so chooseNotification() tests the sender only for
// being empty.
constexpr int MaxNotifySenderLength = 11;
}

frmFinish::frmFinish(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFinish"));
    setWindowTitle(QStringLiteral("Μήνυμα τέλους αποστολής"));

    auto *intro = new QLabel(QStringLiteral("Επειδή ο αριθμός των μηνυμάτων που θα σταλούν ξεπερνάει τα 500 αν θέλετε "
                                            "μπορείτε να ειδοποιηθείτε με ένα SMS στο κινητό σας όταν τελειώσει η "
                                            "αποστολή."),
                             this);
    intro->setWordWrap(true);

    Text1 = new QLineEdit(QStringLiteral("ORVANTA"), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(MaxNotifySenderLength);
    auto *senderRow = new QFormLayout;
    senderRow->addRow(QStringLiteral("Αποστολέας :"), Text1);

    auto *textFrame = new QGroupBox(QStringLiteral("Kείμενο μηνύματος"), this);
    Text2 = new QPlainTextEdit(textFrame);
    Text2->setObjectName(QStringLiteral("Text2"));
    // The closing line break is part of the default text and becomes CR LF when the text is
    // stored.
    Text2->setPlainText(QStringLiteral("Η ΑΠΟΣΤΟΛΗ ΜΗΝΥΜΑΤΩΝ ΤΕΛΕΙΩΣΕ\n"));
    Text2->setFixedHeight(70);
    (new QVBoxLayout(textFrame))->addWidget(Text2);

    auto *phoneFrame = new QGroupBox(QStringLiteral("Τηλέφωνο αποστολής"), this);
    Text3 = new QLineEdit(phoneFrame);
    Text3->setObjectName(QStringLiteral("Text3"));
    auto *phoneRow = new QFormLayout(phoneFrame);
    phoneRow->addRow(QStringLiteral("Τηλέφωνο (+3069....)"), Text3);

    Command1 = new QPushButton(QStringLiteral("Να αποσταλεί"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("Να μην αποσταλεί"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(senderRow);
    layout->addWidget(textFrame);
    layout->addWidget(phoneFrame);
    layout->addLayout(buttons);
    resize(420, 330);

    connect(Command1, &QPushButton::clicked, this, &frmFinish::chooseNotification);
    connect(Command2, &QPushButton::clicked, this, &frmFinish::declineNotification);
}

void frmFinish::chooseNotification()
{
    // Converted before the checks, so the value tested is the very one stored below.
    const QString text = messagetext::toStoredLineBreaks(Text2->toPlainText());
    // Holds the first problem found, in the order sender, text, phone; the number's form is tested
    // only once the box is known not to be empty.
    QString missing;
    if (Text1->text().isEmpty())
        missing = QStringLiteral("Συμπληρώστε τον αποστολέα");
    else if (text.isEmpty())
        missing = QStringLiteral("Συμπληρώστε το κείμενο μηνύματος");
    else if (Text3->text().isEmpty())
        missing = QStringLiteral("Εισάγετε τους παραλήπτες του μηνύματος");
    else if (!quicksend::postedNumber(Text3->text()))
        missing = quicksend::notPostedMessage(Text3->text());
    // The window stays open with its contents, and no shared value has been touched yet.
    if (!missing.isEmpty()) {
        showMessage(missing, Dialogs::Icon::Critical, QString(), this);
        return;
    }
    // Written together only after all checks have passed, so a rejected entry never leaves half an
    // answer behind.
    state::NotifyAsked = true;
    state::NotifySender = Text1->text();
    state::NotifyText = text;
    state::NotifyPhone = Text3->text();
    accept();
}

void frmFinish::declineNotification()
{
    // A refusal counts as an answer too. The sender, text and phone values are left as they were,
    // so the flag alone does not mean that a notification is wanted.
    state::NotifyAsked = true;
    reject();
}

} // namespace orv
