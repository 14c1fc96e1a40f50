#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace orv {

// frmLogin: the stored user name and password, edited without a check against the gateway.
class frmLogin final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmLogin)

public:
    explicit frmLogin(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Command1_Click();

    QLineEdit *Text1;
    QLineEdit *Text2;
    QPushButton *Command1;
};

} // namespace orv
