#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orv {

// "Μήνυμα τέλους αποστολής": whether an SMS tells the user that a large send has finished.
class frmFinish final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmFinish)

public:
    explicit frmFinish(QWidget *parent = nullptr);

    QLineEdit *Text1 = nullptr;      // sender, at most 11 characters
    QPlainTextEdit *Text2 = nullptr; // message text
    QLineEdit *Text3 = nullptr;      // the user's number
    QPushButton *Command1 = nullptr; // "Να αποσταλεί"
    QPushButton *Command2 = nullptr; // "Να μην αποσταλεί"

private:
    void chooseNotification();
    void declineNotification();
};

} // namespace orv
