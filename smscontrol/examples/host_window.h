#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

class QLineEdit;
class QPlainTextEdit;

namespace orv::example {

// The example host's window: the SMSPost control, a box per property and the three operations.
class HostWindow final : public QWidget
{
public:
    HostWindow();
    Q_DISABLE_COPY_MOVE(HostWindow)

private:
    // Copies the boxes into the control's properties, calls `member`, shows SMSResponse.
    void call(const char *member, const QString &msgId = QString());

    QPointer<QWidget> m_control;
    std::array<QLineEdit *, 7> m_propertyBoxes{};
    QLineEdit *m_msgId = nullptr;
    QPlainTextEdit *m_response = nullptr;
};

} // namespace orv::example
