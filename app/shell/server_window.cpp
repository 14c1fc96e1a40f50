/*
 * Lets the user edit the gateway host kept in the settings. The window starts with the stored
 * host, or the default when none is stored, and its button writes the text back and closes with
 * Accepted. The running program's own host is not touched here, which is why a changed text brings
 * up a notice about restarting.
 */
#include "app/shell/server_window.h"

#include "app/storage/settings.h"
#include "common/ui/dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv {

frmServer::frmServer(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), Text1(new QLineEdit(this)),
      Command1(new QPushButton(QStringLiteral("ΟΚ"), this)) // Greek omicron and kappa
{
    setObjectName(QStringLiteral("frmServer"));
    setWindowTitle(QStringLiteral("Vellamo SMS Halberd Server"));
    Text1->setObjectName(QStringLiteral("Text1"));
    Command1->setObjectName(QStringLiteral("Command1"));

    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(QStringLiteral("Διεύθυνση Server"), this);
    caption->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(caption);
    layout->addWidget(Text1);
    layout->addWidget(Command1, 0, Qt::AlignRight);
    setFixedSize(340, 120);

    const QString stored = GetSetting(keys::StartUp, keys::HalberdServer);
    Text1->setText(stored.isEmpty() ? kDefaultGatewayHost : stored);
    connect(Command1, &QPushButton::clicked, this, &frmServer::Command1_Click);
}

void frmServer::Command1_Click()
{
    // The comparison has to come before the save, since afterwards the typed and the stored text
    // would be equal. The notice does not stop the save.
    if (Text1->text() != GetSetting(keys::StartUp, keys::HalberdServer)) {
        showMessage(QStringLiteral("Αν έχετε αλλάξει τη διεύθυνση του Server θα πρέπει να κλείσετε το πρόγραμμα και "
                                   "να το εκκινήσετε ξανά για να λειτουργήσει η νέα ρύθμιση"),
                    Dialogs::Icon::Critical, QString(), this);
    }
    SaveSetting(keys::StartUp, keys::HalberdServer, Text1->text());
    accept();
}

} // namespace orv
