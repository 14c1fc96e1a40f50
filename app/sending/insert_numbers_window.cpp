/*
 * Lets the user type phone numbers, one a line, and appends them to the send queue. The button
 * hands the whole box to the queue code; a failure keeps the dialog open, while success may show a
 * warning about the numbers and then closes it.
 */
#include "app/sending/insert_numbers_window.h"

#include "app/sending/message_text.h"
#include "app/sending/send_queue.h"
#include "app/storage/number_warning.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv {

// The database is held by reference, so it must outlive the dialog.
frmInsertOther::frmInsertOther(Database &queueDatabase, QWidget *parent)
    : QDialog(parent), m_db(queueDatabase)
{
    setObjectName(QStringLiteral("frmInsertOther"));
    setWindowTitle(QStringLiteral("Προσθήκη τηλεφώνων"));

    auto *label = new QLabel(QStringLiteral("Κινητά"), this);
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    // The box starts with the country prefix, and the caret is moved behind it so that typing
    // continues the number.
    Text1->setPlainText(QStringLiteral("+30"));
    Text1->setTabChangesFocus(true);
    Text1->moveCursor(QTextCursor::End);
    Command1 = new QPushButton(QStringLiteral("Προσθήκη"), this);
    Command1->setObjectName(QStringLiteral("Command1"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(Text1);
    layout->addWidget(Command1, 0, Qt::AlignRight);
    resize(260, 320);

    connect(Command1, &QPushButton::clicked, this, &frmInsertOther::addNumbers);
    keepEnterForObviousAction(this, Command1);
}

void frmInsertOther::addNumbers()
{
    // Restored straight after the insert, before any message box can appear under a wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString typed = messagetext::toStoredLineBreaks(Text1->toPlainText());
    const sendqueue::Outcome added = sendqueue::addTypedNumbers(m_db, typed);
    QApplication::restoreOverrideCursor();
    if (!added) {
        // Nothing was added; the typed numbers stay in the box.
        showMessage(added.error->text(), Dialogs::Icon::Critical, QString(), this);
        return;
    }
    // The numbers are already queued here, so the warning only informs and the dialog closes
    // either way. The split relies on the CR LF breaks made above.
    const QString warning = typedNumbersWarning(typed.split(QStringLiteral("\r\n")));
    if (!warning.isEmpty())
        showMessage(warning, Dialogs::Icon::Warning, QString(), this);
    accept();
}

} // namespace orv
