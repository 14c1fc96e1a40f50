/*
 * Builds the modal dialog that shows a prepared Preview before a send and records what the user
 * decides there. The constructor copies the Preview and fills the labels and message boxes from
 * that copy, with summaryText() and warningText() composing the longer texts. Accepting or
 * rejecting the dialog gives the answer, and the caller then asks leftOut() which queued rows to
 * skip. The window changes no queue rows itself; the one thing it stores is the setting that turns
 * the preview off.
 */
#include "app/sending/send_preview_window.h"

#include "app/sending/message_text.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orv {

namespace {
// Uses the default locale, so with Greek set 12.5 reads "12,50 €".
QString money(double amount)
{
    return QLocale().toString(amount, 'f', 2) + QStringLiteral(" €");
}

// "1 πελάτης" or "3 πελάτες".
QString counted(qsizetype count, const QString &one, const QString &many)
{
    // Only 1 takes the singular; 0 would take the plural, but the callers here ask only for counts
    // above 0.
    return QLocale().toString(count) + u' ' + (count == 1 ? one : many);
}
} // namespace

// m_preview is initialised before the body runs, which matters because summaryText() and
// warningText() read it while the widgets are being made.
SendPreviewWindow::SendPreviewWindow(const sendpreview::Preview &preview, QWidget *parent)
    : QDialog(parent), m_preview(preview)
{
    setObjectName(QStringLiteral("frmSendPreview"));
    setWindowTitle(QStringLiteral("Προεπισκόπηση αποστολής"));
    setModal(true);

    summary = new QLabel(summaryText(), this);
    summary->setObjectName(QStringLiteral("lblSummary"));
    summary->setTextFormat(Qt::PlainText);

    auto *messageFrame = new QGroupBox(QStringLiteral("Τα πρώτα μηνύματα όπως θα σταλούν"), this);
    auto *messageLayout = new QVBoxLayout(messageFrame);
    for (const sendpreview::Preview::Message &message : m_preview.firstMessages) {
        // A name of blanks only counts as missing, so the heading is then the number alone,
        // without a dangling dash.
        auto *heading = new QLabel(message.name.trimmed().isEmpty() ? message.phone
                                                                    : message.name + QStringLiteral(" – ") + message.phone,
                                   messageFrame);
        // A QLabel left to itself guesses whether its text is rich text; a customer name holding
        // tags would then be rendered instead of shown as stored.
        heading->setTextFormat(Qt::PlainText);
        auto *text = new QPlainTextEdit(messagetext::toEditorLineBreaks(message.text), messageFrame);
        // The list has not grown yet at this point, so the first box is named txtMessage1, the
        // second txtMessage2.
        text->setObjectName(QStringLiteral("txtMessage%1").arg(messages.size() + 1));
        text->setReadOnly(true);
        // Four lines of text plus 12 pixels, for example 76 pixels at a line spacing of 16; a
        // longer message scrolls.
        text->setFixedHeight(text->fontMetrics().lineSpacing() * 4 + 12);
        messages.append(text);
        // Counts message.text and not the text of the box, whose line breaks were converted for
        // the editor.
        const messagetext::Count count = messagetext::count(message.text);
        auto *counter = new QLabel(messagetext::sendWindowCharactersCaption(count) + QStringLiteral(" – ") +
                                       messagetext::sendWindowMessagesCaption(count),
                                   messageFrame);
        messageLayout->addWidget(heading);
        messageLayout->addWidget(text);
        messageLayout->addWidget(counter, 0, Qt::AlignRight);
    }

    warnings = new QLabel(warningText(), this);
    warnings->setObjectName(QStringLiteral("lblWarnings"));
    warnings->setTextFormat(Qt::PlainText);
    warnings->setWordWrap(true);
    // A hidden label takes no room in the layout, so a queue without warnings leaves no gap.
    warnings->setVisible(!warnings->text().isEmpty());

    // The two radio buttons exclude each other because they share this parent, and hiding it hides
    // both at once.
    auto *emptyChoice = new QWidget(this);
    auto *emptyLayout = new QHBoxLayout(emptyChoice);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    sendAnyway = new QRadioButton(QStringLiteral("Να σταλούν όπως είναι"), emptyChoice);
    sendAnyway->setObjectName(QStringLiteral("optSendAnyway"));
    sendAnyway->setChecked(true);
    leaveOut = new QRadioButton(QStringLiteral("Να μη σταλούν σε αυτούς τους πελάτες"), emptyChoice);
    leaveOut->setObjectName(QStringLiteral("optLeaveOut"));
    emptyLayout->addWidget(sendAnyway);
    emptyLayout->addWidget(leaveOut);
    emptyLayout->addStretch();
    emptyChoice->setVisible(!m_preview.emptyPlaceholders.isEmpty());

    leaveOutLandlines = new QCheckBox(QStringLiteral("Να μη σταλούν στα σταθερά τηλέφωνα"), this);
    leaveOutLandlines->setObjectName(QStringLiteral("chkLeaveOutLandlines"));
    // Ticked even while hidden. That is harmless to the result: the box is hidden just when there
    // are no landlines, and leftOut() then has nothing to add.
    leaveOutLandlines->setChecked(true);
    leaveOutLandlines->setVisible(!m_preview.landlines.isEmpty());

    noPreview = new QCheckBox(QStringLiteral("Να μην εμφανίζεται η προεπισκόπηση πριν από την αποστολή"), this);
    noPreview->setObjectName(QStringLiteral("chkNoPreview"));
    sendButton = new QPushButton(QStringLiteral("Αποστολή"), this);
    sendButton->setObjectName(QStringLiteral("cmdSend"));
    sendButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Άκυρο"), this);
    cancelButton->setObjectName(QStringLiteral("cmdCancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(noPreview);
    buttons->addStretch();
    buttons->addWidget(sendButton);
    buttons->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(messageFrame);
    layout->addWidget(warnings);
    layout->addWidget(emptyChoice);
    layout->addWidget(leaveOutLandlines);
    layout->addStretch();
    layout->addLayout(buttons);
    // Comes after the layout is filled, since the height is taken from what the layout asks for.
    resize(560, sizeHint().height());

    connect(sendButton, &QPushButton::clicked, this, &QDialog::accept);
    // finished is emitted after accept and after reject alike, so a ticked box is stored whichever
    // way the dialog is answered.
    connect(this, &QDialog::finished, this, [this] {
        if (noPreview->isChecked())
            sendpreview::setEnabled(false);
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Joins the two choices into one list of MESSAGEIDs without repeats. With empty placeholders in
// rows 5 and 8 and landlines in rows 8 and 11, both choices on give 5, 8, 11. Unreadable and
// opted-out numbers are only reported by the window and are not added on that account.
QList<qint64> SendPreviewWindow::leftOut() const
{
    QList<qint64> ids;
    if (leaveOut->isChecked()) {
        for (const costestimate::Recipient &r : m_preview.emptyPlaceholders)
            ids.append(r.messageId);
    }
    if (leaveOutLandlines->isChecked()) {
        for (const costestimate::Recipient &r : m_preview.landlines) {
            if (!ids.contains(r.messageId))
                ids.append(r.messageId);
        }
    }
    return ids;
}

QString SendPreviewWindow::summaryText() const
{
    const QLocale locale;
    const costestimate::Estimate &e = m_preview.estimate;
    QStringList lines;
    lines << QStringLiteral("Παραλήπτες : ") + locale.toString(e.recipients)
          << QStringLiteral("Μηνύματα SMS : ") + locale.toString(e.sms)
          << QStringLiteral("Εκτιμώμενο κόστος : ") + money(e.cost) + QStringLiteral(" – Υπόλοιπο : ") +
                 money(m_preview.balance);
    // A cost equal to the balance is still covered: 10.00 against 10.00 adds no line.
    if (m_preview.costExceedsBalance())
        lines << QStringLiteral("Το υπόλοιπο δεν φτάνει για όλη την αποστολή.");
    if (e.unpriced > 0)
        lines << counted(e.unpriced, QStringLiteral("παραλήπτης χωρίς γνωστή τιμή υπολογίστηκε"),
                         QStringLiteral("παραλήπτες χωρίς γνωστή τιμή υπολογίστηκαν")) +
                     QStringLiteral(" με την υψηλότερη τιμή.");
    if (e.landlines > 0)
        lines << counted(e.landlines, QStringLiteral("σταθερό τηλέφωνο δεν λαμβάνει SMS και δεν υπολογίστηκε"),
                         QStringLiteral("σταθερά τηλέφωνα δεν λαμβάνουν SMS και δεν υπολογίστηκαν")) +
                     QStringLiteral(" στο κόστος.");
    // The parentheses are needed, as << binds tighter than the conditional operator.
    lines << (m_preview.scheduled ? QStringLiteral("Αποστολή την : ") +
                                        m_preview.scheduled->toString(QStringLiteral("d/M/yyyy HH:mm"))
                                  : QStringLiteral("Αποστολή τώρα"));
    return lines.join(u'\n');
}

QString SendPreviewWindow::warningText() const
{
    QStringList lines;
    using sendpreview::Shown;
    // Turns one list into one line, count first and then the recipients, and adds nothing for an
    // empty list. listOf() is left at its default of 10, so 12 customers show as ten names and a
    // remainder of 2.
    const auto add = [&lines](const QList<costestimate::Recipient> &rows, const QString &one, const QString &many,
                              Shown by) {
        if (!rows.isEmpty())
            lines << counted(rows.size(), one, many) + QStringLiteral(": ") + sendpreview::listOf(rows, by);
    };
    add(m_preview.emptyPlaceholders, QStringLiteral("πελάτης με κενό πεδίο στο μήνυμα"),
        QStringLiteral("πελάτες με κενό πεδίο στο μήνυμα"), Shown::Names);
    add(m_preview.longAfterPersonalising, QStringLiteral("μήνυμα ξεπερνά το ένα SMS μετά τη συμπλήρωση των πεδίων"),
        QStringLiteral("μηνύματα ξεπερνούν το ένα SMS μετά τη συμπλήρωση των πεδίων"), Shown::Names);
    // From here on the number itself is what the warning is about, so the rows are listed by
    // number and not by name.
    add(m_preview.unreadable, QStringLiteral("αριθμός δεν διαβάζεται ως τηλέφωνο και δεν θα σταλεί"),
        QStringLiteral("αριθμοί δεν διαβάζονται ως τηλέφωνα και δεν θα σταλούν"), Shown::Numbers);
    add(m_preview.landlines, QStringLiteral("σταθερό τηλέφωνο, που δεν λαμβάνει SMS"),
        QStringLiteral("σταθερά τηλέφωνα, που δεν λαμβάνουν SMS"), Shown::Numbers);
    add(m_preview.optedOut, QStringLiteral("αριθμός είναι στη λίστα όσων δεν θέλουν μηνύματα"),
        QStringLiteral("αριθμοί είναι στη λίστα όσων δεν θέλουν μηνύματα"), Shown::Numbers);
    return lines.join(u'\n');
}

} // namespace orv
