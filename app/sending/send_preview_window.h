#pragma once

#include "app/sending/send_preview.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace orv {

// "Προεπισκόπηση αποστολής": what a send will do, shown before the run starts.
class SendPreviewWindow final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SendPreviewWindow)

public:
    SendPreviewWindow(const sendpreview::Preview &preview, QWidget *parent = nullptr);

    // After "Αποστολή": the queued rows the user chose to leave out of this send.
    QList<qint64> leftOut() const;

    QLabel *summary = nullptr;
    QList<QPlainTextEdit *> messages;
    QLabel *warnings = nullptr;
    QRadioButton *sendAnyway = nullptr; // customers with empty placeholders: send as they are
    QRadioButton *leaveOut = nullptr;   // ... or leave them out of this send
    QCheckBox *leaveOutLandlines = nullptr; // fixed lines get no SMS: left out unless unticked
    QCheckBox *noPreview = nullptr;     // turns the preview off for later sends
    QPushButton *sendButton = nullptr;
    QPushButton *cancelButton = nullptr;

private:
    QString summaryText() const;
    QString warningText() const;

    sendpreview::Preview m_preview;
};

} // namespace orv
