#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace orv {

// frmServer: the gateway host setting "HalberdServer", used from the next start on.
class frmServer final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmServer)

public:
    explicit frmServer(QWidget *parent = nullptr);

private:
    void Command1_Click();

    QLineEdit *Text1;
    QPushButton *Command1;
};

} // namespace orv
