/*
 * A group box for entering and testing the details of a database server connection. The widgets
 * hold the only copy of the details: setLocation() fills them, and location() builds a fresh
 * ServerLocation from them for the checks and the test. The test button asks missingField() first
 * and tries to connect only when nothing is missing. The move button does no work here and passes
 * its click on through moveRequested.
 */
#include "app/storage/server_choice_box.h"

#include "app/storage/database.h"
#include "common/ui/dialogs.h"
#include "common/ui/wait_cursor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace orv {

ServerChoiceBox::ServerChoiceBox(QWidget *parent) : QGroupBox(QStringLiteral("Στοιχεία σύνδεσης"), parent)
{
    setObjectName(QStringLiteral("serverBox"));
    auto *form = new QFormLayout(this);
    // The box is created with this as parent, which deletes it, and its object name equals the
    // member's name.
    const auto field = [this](const char *name) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    txtHost = field("txtHost");
    txtPort = new QSpinBox(this);
    txtPort->setObjectName(QStringLiteral("txtPort"));
    txtPort->setRange(1, 65535);
    txtPort->setValue(5432);
    txtDatabase = field("txtDatabase");
    txtUser = field("txtUser");
    txtPassword = field("txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    cboSslMode = new QComboBox(this);
    cboSslMode->setObjectName(QStringLiteral("cboSslMode"));
    cboSslMode->addItems(serverlocation::sslModes());
    cmdTestConnection = new QPushButton(QStringLiteral("Δοκιμή σύνδεσης"), this);
    cmdTestConnection->setObjectName(QStringLiteral("cmdTestConnection"));
    form->addRow(QStringLiteral("Διεύθυνση"), txtHost);
    form->addRow(QStringLiteral("Θύρα"), txtPort);
    form->addRow(QStringLiteral("Βάση δεδομένων"), txtDatabase);
    form->addRow(QStringLiteral("Όνομα χρήστη"), txtUser);
    form->addRow(QStringLiteral("Κωδικός"), txtPassword);
    form->addRow(QStringLiteral("SSL"), cboSslMode);
    cmdMoveToServer = new QPushButton(QStringLiteral("Μεταφορά του καταλόγου"), this);
    cmdMoveToServer->setObjectName(QStringLiteral("cmdMoveToServer"));
    form->addRow(QString(), cmdTestConnection);
    form->addRow(QString(), cmdMoveToServer);
    connect(cmdTestConnection, &QPushButton::clicked, this, &ServerChoiceBox::cmdTestConnection_Click);
    connect(cmdMoveToServer, &QPushButton::clicked, this, &ServerChoiceBox::moveRequested);
}

// Spaces around the address, database and user are dropped, as they easily come along when
// pasting. The password is taken exactly as typed, since a space can be part of it.
ServerLocation ServerChoiceBox::location() const
{
    ServerLocation server;
    server.host = txtHost->text().trimmed();
    server.port = txtPort->value();
    server.database = txtDatabase->text().trimmed();
    server.user = txtUser->text().trimmed();
    server.password = txtPassword->text();
    server.sslMode = cboSslMode->currentText();
    return server;
}

void ServerChoiceBox::setLocation(const ServerLocation &server)
{
    txtHost->setText(server.host);
    txtPort->setValue(server.port);
    txtDatabase->setText(server.database);
    txtUser->setText(server.user);
    txtPassword->setText(server.password);
    // findText() gives -1 for a mode that is not in the list. The first entry is then selected,
    // because index -1 would leave the box blank and location() would return an empty mode.
    const int ssl = cboSslMode->findText(server.sslMode);
    cboSslMode->setCurrentIndex(ssl < 0 ? 0 : ssl);
}

// Reports one gap at a time, in the order address, database, user. Text of spaces only counts as
// missing because location() trims it. An empty password is let through, as a server may accept a
// user without one.
std::optional<QString> ServerChoiceBox::missingField() const
{
    const ServerLocation server = location();
    if (server.host.isEmpty())
        return QStringLiteral("Γράψτε τη διεύθυνση του διακομιστή.");
    if (server.database.isEmpty())
        return QStringLiteral("Γράψτε το όνομα της βάσης δεδομένων.");
    if (server.user.isEmpty())
        return QStringLiteral("Γράψτε το όνομα χρήστη.");
    return std::nullopt;
}

// The connection is only a trial: db closes on return, and the busy cursor ends with it, before
// the caller shows its message box.
std::optional<AppError> ServerChoiceBox::tryConnection() const
{
    const WaitCursor busy;
    Database db;
    if (!db.open(location()))
        return db.lastError();
    return std::nullopt;
}

// "Δοκιμή σύνδεσης"
void ServerChoiceBox::cmdTestConnection_Click()
{
    if (const auto missing = missingField()) {
        showMessage(*missing, Dialogs::Icon::Warning, QString(), window());
        return;
    }
    if (const auto failure = tryConnection())
        showMessage(failure->text(), Dialogs::Icon::Critical, QStringLiteral("Δοκιμή σύνδεσης"), window());
    else
        showMessage(QStringLiteral("Η σύνδεση με τον διακομιστή «%1» πέτυχε.").arg(location().host),
                    Dialogs::Icon::Information, QStringLiteral("Δοκιμή σύνδεσης"), window());
}

} // namespace orv
