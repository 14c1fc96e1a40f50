#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace orv {

class LinkLabel;

// codecheck: the sign-in window, with sign-in of an existing account and sign-up of a new one.
class codecheck final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(codecheck)

public:
    explicit codecheck(QWidget *parent = nullptr);

    // The vendor's account host the checks go to (the setting WebHost, else the built-in host).
    QString accountHost() const { return m_accountHost; }

Q_SIGNALS:
    // The user signed in (or chose "Είσοδος"): the window has closed and the main window should open.
    void mainWindowRequested();
    // "Εξοδος": the program ends.
    void programEnded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void Command8_Click();
    void Command7_Click();
    void Command5_Click();
    void Command6_Click();
    void Label14_Click();
    QWidget *buildExistingUser();
    QWidget *buildNewUser();
    void openMainWindow();

    QString m_accountHost;
    QLineEdit *Text5;
    QLineEdit *Text6;
    QPushButton *Command8;
    LinkLabel *Label14;
    QLineEdit *Text7;
    QLineEdit *Text8;
    QLineEdit *Text9;
    QLineEdit *Text10;
    QLineEdit *Text12;
    QLineEdit *Text11;
    QLineEdit *txtafm;
    QLineEdit *txtdoy;
    QLineEdit *txtjob;
    QPushButton *Command7;
    QPushButton *Command5;
    QPushButton *Command6;
    QStatusBar *StatusBar1;
    QLabel *m_statusPanel;
};

// Reads the gateway host into the program-wide GatewayHost and WebBase, once per run.
void readGatewayHost();

} // namespace orv
