/*
 * Hosts a control known by class name alone and drives it through Qt's property and meta-method
 * calls, with no header of the control included. The constructor creates the control and builds
 * one line edit per property, a msgID box and three buttons. A click goes to call(), which copies
 * the boxes into the control, invokes the named member and shows the reply.
 */
#include "host_window.h"

#include "common/component/component.h"
#include "common/ui/dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::example {

namespace {
const QString kClassName = QStringLiteral("Vellamo_SMS_Halberd.SMSPost");
// The control's text properties, set by name.
constexpr std::array<const char *, 7> kProperties = {"UserName", "Password", "From",     "sTo",
                                                     "Message",  "Validity", "Scheduled"};
} // namespace

HostWindow::HostWindow()
{
    setWindowTitle(QStringLiteral("SMSPost host"));
    auto *layout = new QHBoxLayout(this);

    AppError error;
    // A null result is the failure signal. The window still opens then, with the error shown in a
    // box and the buttons disabled.
    m_control = createComponent(kClassName, this, &error);
    if (m_control)
        layout->addWidget(m_control);
    else
        showMessage(error.text(), Dialogs::Icon::Critical, QString(), this);

    auto *side = new QVBoxLayout;
    auto *form = new QFormLayout;
    for (size_t i = 0; i < kProperties.size(); ++i) {
        m_propertyBoxes[i] = new QLineEdit(this);
        // Box i belongs to kProperties[i]; call() relies on the same index pairing.
        form->addRow(QLatin1String(kProperties[i]), m_propertyBoxes[i]);
    }
    m_msgId = new QLineEdit(this);
    form->addRow(QStringLiteral("msgID"), m_msgId);
    side->addLayout(form);

    auto *buttons = new QHBoxLayout;
    for (const char *member : {"SendSMS", "GetBalance", "ViewStatus"}) {
        auto *button = new QPushButton(QLatin1String(member), this);
        button->setEnabled(m_control != nullptr);
        buttons->addWidget(button);
        // The captured member points to a string literal, so it outlives the loop. The msgID text
        // is read at click time.
        connect(button, &QPushButton::clicked, this, [this, member] { call(member, m_msgId->text()); });
    }
    side->addLayout(buttons);
    m_response = new QPlainTextEdit(this);
    m_response->setReadOnly(true);
    m_response->setPlaceholderText(QStringLiteral("SMSResponse"));
    side->addWidget(m_response);
    layout->addLayout(side);
}

void HostWindow::call(const char *member, const QString &msgId)
{
    // The QPointer turns null when the control deletes itself, as its Exit button does, while the
    // buttons here stay enabled.
    if (!m_control)
        return;
    for (size_t i = 0; i < kProperties.size(); ++i)
        m_control->setProperty(kProperties[i], m_propertyBoxes[i]->text());
    QVariant result;
    // ViewStatus takes the id and the other two take nothing; invokeMethod finds a member only
    // when the arguments match its signature.
    const bool called =
        qstrcmp(member, "ViewStatus") == 0
            ? QMetaObject::invokeMethod(m_control, member, Q_RETURN_ARG(QVariant, result), Q_ARG(QString, msgId))
            : QMetaObject::invokeMethod(m_control, member, Q_RETURN_ARG(QVariant, result));
    if (!called)
        return;
    m_response->setPlainText(m_control->property("SMSResponse").toString());
}

} // namespace orv::example
