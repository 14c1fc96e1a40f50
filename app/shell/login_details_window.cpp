/*
 * Edits the stored user name and password. The constructor fills both boxes from the settings, and
 * Command1_Click writes them back and accepts the dialog, whether it is reached from the button
 * or, through eventFilter, from Enter in the password box. Closing the dialog without accepting it
 * leaves the settings as they were.
 */
#include "app/shell/login_details_window.h"

#include "app/storage/settings.h"

#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace orv {

frmLogin::frmLogin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), Text1(new QLineEdit(this)),
      Text2(new QLineEdit(this)), Command1(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Login Settings"));
    Text1->setObjectName(QStringLiteral("Text1"));
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setEchoMode(QLineEdit::Password);
    Text2->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*" for each character
    Command1->setObjectName(QStringLiteral("Command1"));

    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Username :"), Text1);
    layout->addRow(QStringLiteral("Password :"), Text2);
    layout->addRow(Command1);
    setFixedSize(300, 120);

    Text1->setText(GetSetting(keys::StartUp, keys::Username));
    Text2->setText(GetSetting(keys::StartUp, keys::Password));
    Text1->installEventFilter(this);
    Text2->installEventFilter(this);
    connect(Command1, &QPushButton::clicked, this, &frmLogin::Command1_Click);
}

bool frmLogin::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (box && event->type() == QEvent::FocusIn) // select after the click that gave the focus has placed the caret
        QTimer::singleShot(0, box, &QLineEdit::selectAll);
    if (box == Text2 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main key and Key_Enter the keypad's. Returning true ends the event
        // here, so the dialog's own handling of Enter does not press the button and save a second
        // time.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Command1_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmLogin::Command1_Click()
{
    // Both values are written as typed, empty ones included, before accept ends the dialog.
    SaveSetting(keys::StartUp, keys::Username, Text1->text());
    SaveSetting(keys::StartUp, keys::Password, Text2->text());
    accept();
}

} // namespace orv
