/*
 * Runs the quick send dialog, which sends one typed text to a single number or to a list, at once
 * or at a chosen time. After the window is first shown, activate() reads the available amount,
 * which send() checks together with the fields before it settles placeholders, opted-out numbers
 * and quiet hours. A single number is then posted on the shared request engine while the window
 * waits; a list goes to the QuickListSend job, which reports back by signals and ends in
 * listSendFinished(). m_sending is set on both paths and blocks a second send and closing, and
 * unload() stores the fields once when the window goes.
 */
#include "app/sending/quick_send_window.h"

#include "app/gateway/form_request.h"
#include "app/gateway/programstate.h"
#include "app/gateway/send_protocol.h"
#include "app/sending/cost_estimate.h"
#include "app/sending/message_history.h"
#include "app/sending/message_text.h"
#include "app/sending/message_text_edit.h"
#include "app/sending/opt_out_queue.h"
#include "app/sending/quiet_hours_check.h"
#include "app/sending/quick_send_rules.h"
#include "app/sending/saved_messages.h"
#include "app/sending/saved_messages_window.h"
#include "app/sending/send_queue.h"
#include "app/sending/send_run.h"
#include "app/sending/send_window.h"
#include "app/storage/send_log.h"
#include "app/storage/settings.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"
#include "common/ui/linklabel.h"
#include "common/ui/wait_cursor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

// Gives the send window its saved-message and test-message commands as functions, through the
// shared hooks object and installTestMessageWindow(). It has to run before those commands are used
// there.
void installIntoSendWindow()
{
    SendWindowHooks &hooks = SendWindowHooks::instance();
    hooks.pickSavedMessage = [](QWidget *parent) -> std::optional<std::pair<QString, QString>> {
        // A dialog closed without a choice comes back as nullopt, so the caller can tell it from a
        // chosen message whose fields are empty.
        if (const std::optional<savedmessages::SavedMessage> chosen = frmSelectSMS::choose(parent))
            return std::pair{chosen->sender, chosen->text};
        return std::nullopt;
    };
    hooks.saveMessage = [](QWidget *parent, const QString &sender, const QString &text) {
        savedmessages::saveWithTitle(sender, text, parent);
    };
    installTestMessageWindow(&frmSMS::openForTestMessage);
}

namespace {

// Widths of the two halves in pixels: the controls, then the number list beside them. The
// window normally shows the controls alone; the wide view adds the whole list.
constexpr int ControlsWidth = 350;
// The list half starts at 350 + 8 = 358 pixels; the 8 are the gap between the halves, as the
// controls have no right margin of their own.
constexpr int ListLeft = ControlsWidth + 8;
constexpr int NormalWidth = ControlsWidth;
// Worked out at compile time, so it does not follow the screen at run time. It must stay larger
// than ListLeft, since the list gets the difference as its width.
constexpr int WideWidth = sendqueue::twipsToPixels(quicksend::WideWidthTwips);

// Returns the widget it was given, so that a control is created, named and stored in its member in
// one expression. The object names repeat the member names.
template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QString logFile()
{
    return folders::dataFile(quicksend::LogFileName);
}

} // namespace

// The job is a child of the window and is deleted with it. Its signals may be connected before
// buildControls() has made Label12, because none comes until sendList() calls start(). load() has
// to follow buildControls(), as it fills the controls.
frmSMS::frmSMS(QWidget *parent) : QDialog(parent), m_listSend(new QuickListSend(this))
{
    setObjectName(QStringLiteral("frmSMS"));
    connect(m_listSend, &QuickListSend::progressed, this, [this](const QString &text) { Label12->setText(text); });
    connect(m_listSend, &QuickListSend::problem, this, &frmSMS::showError);
    connect(m_listSend, &QuickListSend::finished, this, &frmSMS::listSendFinished);
    setWindowTitle(quicksend::CaptionText);
    buildControls();
    load();
    keepEnterForObviousAction(this);
}

void frmSMS::openForTestMessage(QWidget *parent, const QString &text)
{
    // The window lives on the stack, and exec() returns only when it is closed. The constructor
    // has already loaded the stored text, so the test text must be set after it; m_testMessage
    // then keeps that text out of the settings and the history.
    frmSMS window(parent);
    window.m_testMessage = true;
    window.Text2->setText(text);
    window.exec();
}

// Builds two panels side by side, the controls and the number list, and connects the signals last.
// The values set while building therefore call no slot, which is why scheduleChosen() is called
// once by hand.
void frmSMS::buildControls()
{
    auto *controls = new QWidget(this);
    Text1 = named(new QLineEdit(controls), "Text1");
    Text1->setMaxLength(messagetext::MaxSenderLength);
    Command7 = named(new QPushButton(controls), "Command7");
    Command7->setIcon(
        QIcon::fromTheme(QStringLiteral("document-open"), style()->standardIcon(QStyle::SP_DialogOpenButton)));
    Command7->setToolTip(savedmessages::PickTooltip);
    Command9 = named(new QPushButton(controls), "Command9");
    Command9->setIcon(
        QIcon::fromTheme(QStringLiteral("document-save"), style()->standardIcon(QStyle::SP_DialogSaveButton)));
    Command9->setToolTip(savedmessages::SaveTooltip);
    Text2 = named(new MessageTextEdit(controls), "Text2");
    Text2->setMinimumHeight(110);
    Label6 = named(new QLabel(messagetext::InitialCounterCaption, controls), "Label6");
    Label3 = named(new QLabel(messagetext::InitialCounterCaption, controls), "Label3");
    Text3 = named(new QLineEdit(controls), "Text3");
    Text3->setToolTip(QStringLiteral("Τηλέφωνο παραλήπτη"));
    Label8 = named(new LinkLabel(QStringLiteral("Πολλοί »"), controls), "Label8");
    Label8->setToolTip(QStringLiteral("Αποστολή σε πολλούς παραλήπτες"));
    Option11 = named(new QRadioButton(QStringLiteral("Αποστολή τώρα"), controls), "Option11");
    Option11->setChecked(true);
    Option12 = named(new QRadioButton(QStringLiteral("Αποστολή την"), controls), "Option12");
    DTPicker2 = named(new QDateEdit(controls), "DTPicker2");
    DTPicker2->setCalendarPopup(true);
    DTPicker2->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    Combo3 = named(new QComboBox(controls), "Combo3");
    // The hours run 01 to 23 and end with 00, since 24 % 24 is 0; the index is thus not the hour,
    // as index 0 is "01".
    for (int hour = 1; hour <= 24; ++hour)
        Combo3->addItem(QStringLiteral("%1").arg(hour % 24, 2, 10, QLatin1Char('0')));
    Combo2 = named(new QComboBox(controls), "Combo2");
    // The fives give eleven entries, 05 to 55, and 59 follows as the twelfth.
    for (int minute = 5; minute <= 55; minute += 5)
        Combo2->addItem(QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0')));
    Combo2->addItem(QStringLiteral("59"));
    // A combo box selects its first entry when it is filled. Index -1 takes that back, so
    // currentText() is empty until the user picks, and checkSend() can report NoScheduleTime.
    for (QComboBox *box : {Combo3, Combo2})
        box->setCurrentIndex(-1);
    Label13 = named(new QLabel(QStringLiteral("Διαθέσιμο :"), controls), "Label13");
    Label14 = named(new QLabel(controls), "Label14");
    Combo1 = named(new QComboBox(controls), "Combo1");
    // The width follows the 20 characters set below instead of the longest log entry, which may
    // have up to 512.
    Combo1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Combo1->setMinimumContentsLength(20);
    Label9 = named(new LinkLabel(QStringLiteral("Αναφορά παράδοσης"), controls), "Label9");
    Label9->setToolTip(QStringLiteral("Αναφορά παράδοσης"));
    Label10 = named(new LinkLabel(QStringLiteral("Αποθηκευμένα"), controls), "Label10");
    Label10->setToolTip(savedmessages::PickTooltip);
    Label2 = named(new LinkLabel(QStringLiteral("Αποστολή"), controls), "Label2");
    QFont sendFont = Label2->font();
    sendFont.setBold(true);
    sendFont.setPointSizeF(sendFont.pointSizeF() * 1.4);
    Label2->setFont(sendFont);
    Label12 = named(new QLabel(controls), "Label12");
    for (LinkLabel *link : {Label8, Label9, Label10})
        link->setStyleSheet(QStringLiteral("color: #1a4f9c; text-decoration: underline;"));
    for (LinkLabel *command : {Label2, Label8, Label9, Label10})
        command->setCursor(Qt::PointingHandCursor);

    auto *grid = new QGridLayout(controls);
    grid->setContentsMargins(8, 8, 0, 8);
    // row goes up with the last item of a line, so two widgets on one line, such as Label6 and
    // Label3, are added with the same value.
    int row = 0;
    auto *senderRow = new QHBoxLayout;
    senderRow->addWidget(new QLabel(QStringLiteral("Αποστολέας"), controls));
    senderRow->addWidget(Text1, 1);
    senderRow->addWidget(Command7);
    senderRow->addWidget(Command9);
    grid->addLayout(senderRow, row++, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Μηνυμα"), controls), row++, 0, 1, 2);
    grid->addWidget(Text2, row++, 0, 1, 2);
    grid->addWidget(Label6, row, 0);
    grid->addWidget(Label3, row++, 1, Qt::AlignRight);
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(new QLabel(QStringLiteral("Τηλέφωνο"), controls));
    numberRow->addWidget(Text3, 1);
    numberRow->addWidget(Label8);
    grid->addLayout(numberRow, row++, 0, 1, 2);
    grid->addWidget(Option11, row, 0);
    grid->addWidget(Option12, row++, 1);
    auto *whenRow = new QHBoxLayout;
    whenRow->addWidget(DTPicker2, 1);
    whenRow->addWidget(Combo3);
    whenRow->addWidget(Combo2);
    grid->addLayout(whenRow, row++, 0, 1, 2);
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(Label13);
    amountRow->addWidget(Label14, 1);
    grid->addLayout(amountRow, row++, 0, 1, 2);
    grid->addWidget(Combo1, row++, 0, 1, 2);
    auto *commandRow = new QHBoxLayout;
    commandRow->addWidget(Label9);
    commandRow->addWidget(Label10);
    commandRow->addStretch(1);
    commandRow->addWidget(Label2);
    grid->addLayout(commandRow, row++, 0, 1, 2);
    grid->addWidget(Label12, row++, 0, 1, 2);

    auto *list = new QWidget(this);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 8, 8, 8);
    auto *listCaption = new QLabel(QStringLiteral("Γράψτε τα τηλέφωνα χωρίζοντας τα με Enter"), list);
    listCaption->setWordWrap(true);
    listLayout->addWidget(listCaption);
    Text8 = named(new QPlainTextEdit(list), "Text8");
    // Tab moves on to the next control instead of typing a tab character into the numbers.
    Text8->setTabChangesFocus(true);
    listLayout->addWidget(Text8, 1);
    listCost = named(new QLabel(list), "listCost");
    listCost->setWordWrap(true);
    listLayout->addWidget(listCost);

    // Measured before scheduleChosen() hides the date row, so the fixed height keeps room for it.
    // The panels are placed by geometry and not by a common layout, so showing the list does not
    // move the controls.
    const int height = std::max(controls->sizeHint().height(), 360);
    controls->setGeometry(0, 0, ControlsWidth, height);
    list->setGeometry(ListLeft, 0, WideWidth - ListLeft, height);
    list->hide();
    setFixedSize(NormalWidth, height);
    scheduleChosen();

    connect(Text2, &QPlainTextEdit::textChanged, this, &frmSMS::updateCounters);
    connect(Text2, &QPlainTextEdit::textChanged, this, &frmSMS::showListCost);
    connect(Text8, &QPlainTextEdit::textChanged, this, &frmSMS::showListCost);
    // One signal is enough: the two radio buttons share a parent and exclude each other, so
    // choosing either one toggles Option11.
    connect(Option11, &QRadioButton::toggled, this, &frmSMS::scheduleChosen);
    connect(Label8, &LinkLabel::clicked, this, &frmSMS::widen);
    connect(Label2, &LinkLabel::clicked, this, &frmSMS::send);
    connect(Label10, &LinkLabel::clicked, this, &frmSMS::pickSavedMessage);
    connect(Command7, &QPushButton::clicked, this, &frmSMS::pickSavedMessage);
    connect(Command9, &QPushButton::clicked, this, &frmSMS::saveWithTitle);
    connect(Label9, &LinkLabel::clicked, this, &frmSMS::showDeliveryReportHint);
}

// Text2 updates the counters and the cost through its textChanged signal. The date starts at
// today, while hour and minute stay unchosen.
void frmSMS::load()
{
    Text1->setText(GetSetting(keys::StartUp, keys::Originator));
    Text2->setText(GetSetting(keys::StartUp, keys::MessageText));
    Text3->setText(GetSetting(keys::StartUp, keys::QuickNumber));
    showListCost();
    loadLog();
    DTPicker2->setDate(Clock::currentDate());
}

void frmSMS::loadLog()
{
    const QString path = logFile();
    if (!QFile::exists(path))
        return;
    const QStringList lines = quicksend::readLog(path);
    Combo1->addItems(lines);
    // With the limit of 50, the question comes from the 51st line on. Agreeing deletes only the
    // file: the entries already added stay in Combo1 while this window is open, and appendLog()
    // starts a new file.
    if (lines.size() > quicksend::LogLinesBeforeQuestion && askYesNo(quicksend::LogQuestion, QString(), this))
        QFile::remove(path);
}

void frmSMS::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can get several show events, for instance when it is hidden and shown again; the
    // amount is read after the first one only.
    if (m_shown)
        return;
    m_shown = true;
    // After the window is on screen, so the wait and any message appear over it.
    QTimer::singleShot(0, this, &frmSMS::activate);
}

void frmSMS::activate()
{
    const WaitCursor wait;
    const quicksend::Amount read = quicksend::readAvailableAmount();
    // Gives the normal pointer back for the rest of the method, so that the message boxes below do
    // not appear under a wait pointer.
    const WaitCursor::Pause normal;
    switch (read.outcome) {
    case quicksend::Amount::Outcome::Ok:
        m_available = read.amount;
        showAmount();
        break;
    case quicksend::Amount::Outcome::NoRecord:
        showError(quicksend::NoRecordMessage);
        m_available = 0;
        showAmount();
        Label2->setEnabled(false);
        break;
    // The amount is unknown here and not zero, so m_available and Label14 stay as they were; only
    // sending is switched off.
    case quicksend::Amount::Outcome::Unreachable:
        showError(quicksend::NoServerMessage);
        Label2->setEnabled(false);
        break;
    // The send link is left as it was and m_available keeps its earlier value, against which
    // checkSend() still tests.
    case quicksend::Amount::Outcome::Error: showError(read.error.text()); break;
    }
}

void frmSMS::updateCounters()
{
    const messagetext::Count count = messagetext::count(Text2->text());
    Label6->setText(messagetext::quickSendCharactersCaption(count));
    Label3->setText(messagetext::quickSendMessagesCaption(count));
}

// The list's numbers as the send would post them; lines it would skip cost nothing.
void frmSMS::showListCost()
{
    QStringList phones;
    // toPlainText() ends lines with a bare line feed, but listLines() splits at CR LF. Without the
    // conversion a list of three numbers would arrive as one unreadable line and the cost would
    // cover no number.
    for (const QString &line : quicksend::listLines(messagetext::toStoredLineBreaks(Text8->toPlainText()))) {
        if (const std::optional<QString> number = quicksend::normaliseListNumber(line))
            phones.append(*number);
    }
    listCost->setText(costestimate::caption(
        costestimate::estimateUnpersonalised(Text2->text(), phones, costestimate::Prices::current())));
}

// Only hides or shows the boxes. A date or time picked earlier stays in them, so other code must
// ask Option12 whether it counts.
void frmSMS::scheduleChosen()
{
    const bool scheduled = Option12->isChecked();
    for (QWidget *box :
         {static_cast<QWidget *>(DTPicker2), static_cast<QWidget *>(Combo3), static_cast<QWidget *>(Combo2)})
        box->setVisible(scheduled);
}

void frmSMS::widen()
{
    // The list panel was hidden explicitly in buildControls(), so it needs its own show();
    // widening the window alone would uncover an empty area.
    Text8->parentWidget()->show();
    setFixedWidth(WideWidth);
}

void frmSMS::send()
{
    // While a list job runs, this window still handles clicks, so the send link can be pressed
    // again.
    if (m_sending)
        return;
    quicksend::SendInput input;
    input.available = m_available;
    input.sender = Text1->text();
    input.text = Text2->text();
    input.number = Text3->text();
    input.list = Text8->toPlainText();
    input.scheduled = Option12->isChecked();
    input.hour = Combo3->currentText();
    input.minute = Combo2->currentText();
    const quicksend::SendCheck check = quicksend::checkSend(input);
    if (check != quicksend::SendCheck::Ok) {
        showError(quicksend::checkMessage(check));
        // No change to the fields can cure this failure, unlike the others, so the link is
        // switched off as well.
        if (check == quicksend::SendCheck::NoCredits)
            Label2->setEnabled(false);
        return;
    }
    // The order matters, as each step may end the send and the later ones are then not asked.
    // settlePlaceholders() may rewrite Text2, which leaves input.text out of date; that is why the
    // send methods read the text from Text2 again. The delay is likewise read from the controls
    // after checkQuietHours().
    if (!settlePlaceholders() || !refuseOptedOut(input) ||
        !checkQuietHours(Option11, Option12, DTPicker2, Combo3, Combo2, this))
        return;
    state::SendOrigin = SendOrigin::QuickSingle;
    // A filled list takes precedence: with a number in Text3 and two numbers in Text8, only the
    // two are posted.
    if (input.list.trimmed().isEmpty()) {
        // The single send is over when sendSingle() returns, so the flag is cleared right here. A
        // list only starts in sendList(), which sets the flag itself; listSendFinished() clears
        // it.
        m_sending = true;
        sendSingle();
        m_sending = false;
    } else {
        sendList();
    }
}

// A quick send has no names or variables to put in: placeholders are removed when the user
// agrees, and nothing is sent otherwise, so none reaches a customer as typed.
bool frmSMS::settlePlaceholders()
{
    const QStringList placeholders = messagetext::placeholdersIn(Text2->text());
    if (placeholders.isEmpty())
        return true;
    if (!askYesNo(quicksend::placeholderQuestion(placeholders), QString(), this))
        return false;
    Text2->setText(messagetext::withoutPlaceholders(Text2->text()));
    // A text made up of placeholders alone passed checkSend() but is empty after their removal, so
    // it is tested again.
    if (!Text2->text().isEmpty())
        return true;
    showError(quicksend::checkMessage(quicksend::SendCheck::NoText));
    return false;
}

// Numbers on the opt-out list get no message: a single one is refused, listed lines of a list are
// counted once and left out. False when nothing is sent.
bool frmSMS::refuseOptedOut(const quicksend::SendInput &input)
{
    AppError error;
    const std::optional<OptOutKeys> listed = OptOutList::currentKeys(&error);
    // Without a readable opt-out list nobody can be told apart, so the send is refused instead of
    // going on without the list.
    if (!listed) {
        showError(error.text());
        return false;
    }
    // Kept for sendList(), so that the job leaves out lines by the same keys that the notice below
    // was counted with.
    m_optedOut = *listed;
    if (input.list.trimmed().isEmpty()) {
        if (!m_optedOut.isListed(input.number))
            return true;
        showError(optoutqueue::refusedNumberMessage(input.number.trimmed()));
        return false;
    }
    const QStringList lines = quicksend::listLines(messagetext::toStoredLineBreaks(input.list));
    const auto leftOut = std::count_if(lines.begin(), lines.end(),
                                       [this](const QString &line) { return quicksend::isListedLine(line, m_optedOut); });
    // The notice only informs. The lines stay in the box and the send goes on; leaving them out is
    // up to the job.
    if (leftOut > 0)
        showMessage(optoutqueue::leftOutNotice(int(leftOut)), Dialogs::Icon::Warning, QString(), this);
    return true;
}

void frmSMS::sendSingle()
{
    const WaitCursor wait;
    // Stored before the post, so a failed send does not lose them. If the fields are not edited
    // afterwards, unload() finds no difference and adds no automatic history entry. A test text is
    // not stored.
    SaveSetting(keys::StartUp, keys::Originator, Text1->text());
    if (!m_testMessage)
        SaveSetting(keys::StartUp, keys::MessageText, Text2->text());
    const QString number = quicksend::singleNumber(Text3->text());
    const QString delayUntil =
        Option12->isChecked() ? quickDelayUntil(DTPicker2->date(), Combo3->currentText(), Combo2->currentText(), true)
                              : QString();
    const bool answered = post(number, delayUntil);
    const WaitCursor::Pause normal;
    // The reply as the gateway gave it; a server that could not be reached, a time-out or a
    // broken transfer is told instead.
    if (answered)
        showMessage(*frmRequest().lastReply(), Dialogs::Icon::Information, QString(), this);
    else if (frmRequest().cannotConnect())
        showMessage(kCannotConnectText, Dialogs::Icon::Critical, kCannotConnectTitle, this);
    else
        showError(quicksend::noReplyMessage(number));
    showAmount();
    refuseWithoutCredits();
    // A post without a reply was not accepted as far as anyone knows: no log line, no sent row.
    if (!answered)
        return;
    // The log keeps the reply id as it stands, while the row gets it without its prefix: "ID=77"
    // is logged as "ID=77|" and the number, and stored as "77".
    addLogLine(quicksend::logLine(state::QuickReplyId, number));
    writeRow(number, quicksend::singleMsgid(state::QuickReplyId));
}

// The list goes out as a job; the window waits for it with a busy pointer and stays open until
// it has ended.
void frmSMS::sendList()
{
    // Everything the job needs is copied out of the controls here, because its worker thread must
    // not touch widgets. request.to stays empty, as the number differs per line. The text goes in
    // twice: escaped once for all posts, and as typed for the stored rows.
    QuickListSend::Setup setup;
    setup.lines = quicksend::listLines(messagetext::toStoredLineBreaks(Text8->toPlainText()));
    setup.optedOut = m_optedOut;
    setup.account = AccountSnapshot::current();
    setup.request.username = setup.account.username;
    setup.request.password = setup.account.password;
    setup.request.from = Text1->text();
    setup.request.message = messagetext::escapeMessage(Text2->text());
    setup.request.delayUntil =
        Option12->isChecked() ? quickDelayUntil(DTPicker2->date(), Combo3->currentText(), Combo2->currentText(), false)
                              : QString();
    setup.sender = Text1->text();
    setup.text = Text2->text();
    setup.databasePath = sendqueue::databasePath();
    // The list is one send; without its id (a database error) the messages still go.
    {
        // The inner block closes this connection before the job starts with its own.
        Database db(setup.databasePath);
        setup.sendId = sendlog::startSend(db, Clock::currentDateTime(), Text1->text(), Text2->text());
        if (!setup.sendId)
            showError(db.lastError().text());
    }
    if (!m_listSend->start(std::move(setup)))
        return;
    // Set only after start() has accepted the job; otherwise a refused start would leave the
    // window impossible to close. It stays set when this method returns to the event loop.
    m_sending = true;
    setCursor(Qt::BusyCursor);
}

void frmSMS::listSendFinished(const QuickListSend::Result &result)
{
    m_sending = false;
    unsetCursor();
    // One box for a gateway that has gone away, not one per number.
    if (result.stopped) {
        // Only the lines not posted remain in the box, so pressing send again goes on with the
        // rest: if 6 of 10 lines were handled before the stop, 4 are left.
        Text8->setPlainText(result.left.join(u'\n'));
        showError(quicksend::listStoppedMessage(result.sent, int(result.left.size())));
        return;
    }
    showMessage(quicksend::listDoneMessage(result.sent, result.unanswered), Dialogs::Icon::Information, QString(),
                this);
}

bool frmSMS::post(const QString &to, const QString &delayUntil)
{
    // The engine is shared, so its server, script and fields are set anew for each post. The reply
    // is read right after clickConnect() and stays in the engine, where sendSingle() fetches it to
    // show it; no other request may use the engine in between.
    FormRequestEngine &engine = frmRequest();
    engine.setTxtServer(state::GatewayHost);
    engine.setTxtScript(QStringLiteral("/sms/halberd.asp"));
    QuickSendRequest request;
    request.username = GetSetting(keys::StartUp, keys::Username);
    request.password = GetSetting(keys::StartUp, keys::Password);
    request.from = Text1->text();
    request.to = to;
    request.message = messagetext::escapeMessage(Text2->text());
    request.delayUntil = delayUntil;
    fillEngine(engine, quickSendPairs(request));
    engine.clickConnect();
    return engine.lastReply().has_value();
}

void frmSMS::showAmount()
{
    Label14->setText(quicksend::amountText(m_available));
}

void frmSMS::refuseWithoutCredits()
{
    // The same limit as in checkSend(), so exactly 0.015 still leaves the link on.
    if (m_available >= quicksend::MinimumAmount)
        return;
    showError(quicksend::NoCreditsMessage);
    Label2->setEnabled(false);
}

void frmSMS::addLogLine(const QString &line)
{
    // The message has already gone out, so a failed write is only told, and the entry still
    // appears in Combo1 as the selected one.
    if (!quicksend::appendLog(logFile(), line))
        showError(
            AppError{ErrorNumber::PathFileAccess, QStringLiteral("Δεν είναι δυνατή η εγγραφή στο αρχείο ") + logFile()}
                .text());
    Combo1->addItem(line);
    Combo1->setCurrentIndex(Combo1->count() - 1);
}

void frmSMS::writeRow(const QString &phone, const QString &msgid, std::optional<qint64> sendId)
{
    Database db(sendqueue::databasePath());
    // The row is filled by position, with the message before the sender; both are strings, so the
    // compiler would not notice a swap. A failure is only told, as the message is already sent.
    if (!db.isOpen() ||
        !quicksend::writeSentRow(db, {Clock::currentDate(), phone, Text2->text(), Text1->text(), msgid, sendId}))
        showError(db.lastError().text());
}

void frmSMS::pickSavedMessage()
{
    if (const std::optional<savedmessages::SavedMessage> chosen = frmSelectSMS::choose(this)) {
        Text1->setText(chosen->sender);
        Text2->setText(chosen->text);
    }
    // Runs after a cancelled choice too, so opening the saved messages also reads the amount
    // again.
    activate();
}

void frmSMS::saveWithTitle()
{
    savedmessages::saveWithTitle(Text1->text(), Text2->text(), this);
}

void frmSMS::showDeliveryReportHint()
{
    showMessage(quicksend::DeliveryReportMessage, Dialogs::Icon::Information, QString(), this);
}

void frmSMS::closeEvent(QCloseEvent *event)
{
    // The window stays until a list send has ended.
    if (m_sending) {
        event->ignore();
        return;
    }
    unload();
    QDialog::closeEvent(event);
}

void frmSMS::done(int result)
{
    // Escape ends a dialog through reject() and done() without a close event, so the guard in
    // closeEvent() alone would not hold the window open.
    if (m_sending)
        return;
    unload();
    QDialog::done(result);
}

void frmSMS::unload()
{
    // Closing by the title bar gets here twice, because QDialog::closeEvent() calls reject(),
    // which ends in done(). The flag makes the second call do nothing.
    if (m_unloaded)
        return;
    m_unloaded = true;
    const QString sender = Text1->text();
    SaveSetting(keys::StartUp, keys::QuickNumber, Text3->text());
    // A test message leaves the stored text and the history alone; only the number and the sender
    // are kept.
    if (m_testMessage) {
        SaveSetting(keys::StartUp, keys::Originator, sender);
        return;
    }
    const QString text = Text2->text();
    // The comparison must come before the two settings below are written, or it would find no
    // difference. The history gets the text cut to QuickSendSavedLength, the setting gets it
    // whole, and a failed history entry does not stop the settings from being stored.
    if (sender != GetSetting(keys::StartUp, keys::Originator) || text != GetSetting(keys::StartUp, keys::MessageText)) {
        AppError error;
        if (!messagehistory::addAutomatic(sender, text.left(savedmessages::QuickSendSavedLength), &error))
            showError(error.text());
    }
    SaveSetting(keys::StartUp, keys::Originator, sender);
    SaveSetting(keys::StartUp, keys::MessageText, text);
}

void frmSMS::showError(const QString &text)
{
    showMessage(text, Dialogs::Icon::Critical, QString(), this);
}

} // namespace orv
