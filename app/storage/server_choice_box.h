#pragma once

#include "app/storage/server_location.h"

#include <QGroupBox>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orv {

// The database server part of the database choice window: host, port, database, user name,
// password and SSL mode of a PostgreSQL server, and "Δοκιμή σύνδεσης", which connects and says
// in Greek what failed.
class ServerChoiceBox final : public QGroupBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServerChoiceBox)

public:
    explicit ServerChoiceBox(QWidget *parent = nullptr);

    ServerLocation location() const;
    void setLocation(const ServerLocation &server);
    // Connects to the server as typed; the error when that fails (the server box names what failed).
    std::optional<AppError> tryConnection() const;
    // An empty host, database or user name, told in Greek; nothing when all are there.
    std::optional<QString> missingField() const;

Q_SIGNALS:
    // "Μεταφορά του καταλόγου": the window moves the desk's phone book to this server.
    void moveRequested();

private:
    void cmdTestConnection_Click();

    QLineEdit *txtHost;
    QSpinBox *txtPort;
    QLineEdit *txtDatabase;
    QLineEdit *txtUser;
    QLineEdit *txtPassword;
    QComboBox *cboSslMode;
    QPushButton *cmdTestConnection;
    QPushButton *cmdMoveToServer;
};

} // namespace orv
