#include "app/sending/send_window.h"

#include "app/gateway/programstate.h"
#include "app/sending/notification.h"
#include "app/sending/insert_numbers_window.h"
#include "app/sending/message_history.h"
#include "app/sending/message_text.h"
#include "app/sending/message_text_edit.h"
#include "app/sending/number_check.h"
#include "app/sending/send_preview.h"
#include "app/sending/send_preview_window.h"
#include "app/sending/quiet_hours_check.h"
#include "app/sending/send_queue.h"
#include "app/storage/database.h"
#include "app/storage/opt_out_list.h"
#include "app/storage/send_log.h"
#include "app/storage/settings.h"
#include "common/clock.h"
#include "common/component/component.h"
#include "common/folders.h"
#include "common/ui/centring.h"
#include "common/ui/column_widths.h"
#include "common/ui/dialogs.h"
#include "common/ui/wait_cursor.h"
#include "common/ui/keyboard.h"
#include "common/ui/tray_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace orv {

namespace {
const QString SmsPostClass = QStringLiteral("Vellamo_SMS_Halberd.SMSPost");
const QString TrayTip = QStringLiteral("Vellamo Software Orvanta");
const QString CostBeingReadText = QStringLiteral("Κόστος αποστολής : υπολογίζεται…");
const QString PlaceholderDoesNotFitText =
    QStringLiteral("Η μεταβλητή δεν χωράει: το μήνυμα έχει όριο 306 χαρακτήρες.");

QPushButton *pictureButton(QWidget *parent, const char *name, const QString &iconName, QStyle::StandardPixmap fallback,
                           const QString &tooltip)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon::fromTheme(iconName, parent->style()->standardIcon(fallback)));
    button->setIconSize(QSize(32, 32));
    button->setToolTip(tooltip);
    return button;
}

QPushButton *textButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QComboBox *listBox(QWidget *parent, const char *name, const QStringList &entries, bool editable)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(entries);
    box->setEditable(editable);
    return box;
}

QStringList hourEntries()
{
    QStringList hours;
    for (int h = 1; h <= 23; ++h)
        hours.append(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')));
    hours.append(QStringLiteral("00"));
    return hours;
}
} // namespace

SendWindowHooks &SendWindowHooks::instance()
{
    static SendWindowHooks hooks;
    return hooks;
}

// A dialog-type window, so the window manager keeps it over the window that opened it (transient
// for it), with its own minimise and maximise buttons; it carries the program's icon.
Form2::Form2(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Αποστολή μηνύματος"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_queueDb = std::make_unique<Database>(sendqueue::databasePath());
    m_run = new SendRun(*m_queueDb, this);
    m_run->setDialogParent(this);
    m_numberCheck = new numbercheck::NumberCheck(this);
    buildControls();
    load();
    closeOnEscape(this);
}

Form2::~Form2()
{
    delete m_queueModel;
}

namespace {
// The one send window while it exists (also hidden in the tray).
QPointer<Form2> &openSendWindow()
{
    static QPointer<Form2> window;
    return window;
}
} // namespace

Form2 *Form2::existing()
{
    return openSendWindow();
}

void Form2::showModal(QWidget *parent, const std::function<void(Form2 &window)> &prepare)
{
    // There is one send window: opening it again brings back the one that exists, and a run in it
    // keeps its texts.
    if (Form2 *open = openSendWindow()) {
        if (prepare && !open->m_run->isRunning())
            prepare(*open);
        restoreWindow(*open);
        return;
    }
    QPointer<Form2> window = new Form2(parent);
    openSendWindow() = window;
    if (prepare)
        prepare(*window);
    window->setWindowModality(Qt::ApplicationModal);
    centreOver(*window, parent);
    window->show();
    QEventLoop loop;
    connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

void Form2::buildControls()
{
    Command8 = pictureButton(this, "Command8", QStringLiteral("list-add"), QStyle::SP_FileDialogNewFolder,
                             QStringLiteral("Προσθήκη τηλεφώνου στην λίστα αποστολής"));
    Command11 = textButton(this, "Command11", QStringLiteral("Έλεγχος για αριθμούς που δεν υπάρχουν (HLR)"));
    Command7 = pictureButton(this, "Command7", QStringLiteral("document-open"), QStyle::SP_DialogOpenButton,
                             QStringLiteral("Επιλογή απεσταλμένων μηνυμάτων"));
    Command5 = pictureButton(this, "Command5", QStringLiteral("system-users"), QStyle::SP_DirHomeIcon,
                             QStringLiteral("Επιλογή παραληπτών"));
    Command2 = textButton(this, "Command2", QStringLiteral("-"));
    Command2->setToolTip(QStringLiteral("Ελαχιστοποίηση στην Γραμμή Εργασιών"));
    Command2->setFixedWidth(32);
    Command9 = pictureButton(this, "Command9", QStringLiteral("document-save"), QStyle::SP_DialogSaveButton,
                             QStringLiteral("Αποθήκευση μηνύματος"));

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(messagetext::MaxSenderLength);
    Command3 = pictureButton(this, "Command3", QStringLiteral("mail-send"), QStyle::SP_ArrowForward,
                             QStringLiteral("Αποστολή"));
    Command3->setIconSize(QSize(48, 48));
    previewChoice = new QCheckBox(QStringLiteral("Προεπισκόπηση πριν την αποστολή"), this);
    previewChoice->setObjectName(QStringLiteral("chkPreview"));
    previewChoice->setChecked(sendpreview::isEnabled());

    auto *messageFrame = new QGroupBox(this);
    Combo5 = listBox(messageFrame, "Combo5", messagetext::Tokens, false);
    Label19 = new QLabel(messageFrame);
    Label19->setObjectName(QStringLiteral("Label19"));
    Label19->setToolTip(QStringLiteral("Υπολείπονται"));
    Text2 = new MessageTextEdit(messageFrame);
    Text2->setObjectName(QStringLiteral("Text2"));
    Label21 = new QLabel(messagetext::InitialCounterCaption, messageFrame);
    Label21->setObjectName(QStringLiteral("Label21"));
    chkFooter = new QCheckBox(QStringLiteral("Υποσέλιδο :"), messageFrame);
    chkFooter->setObjectName(QStringLiteral("chkFooter"));
    chkFooter->setToolTip(QStringLiteral("Κείμενο που μπαίνει στο τέλος κάθε μηνύματος"));
    txtFooter = new QLineEdit(messageFrame);
    txtFooter->setObjectName(QStringLiteral("txtFooter"));
    txtFooter->setMaxLength(messagetext::MaxFooterLength);
    txtFooter->setPlaceholderText(QStringLiteral("π.χ. Διαγραφή: 54xxx"));

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label13 = new QLabel(this);
    Label13->setObjectName(QStringLiteral("Label13"));
    MSFlexGrid1 = new QTableView(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    MSFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The fixed column numbers the rows; it grows with the numbers of a long queue.
    MSFlexGrid1->verticalHeader()->setMinimumWidth(sendqueue::twipsToPixels(sendqueue::FixedColumnWidth));
    MSFlexGrid1->verticalHeader()->setDefaultSectionSize(20);

    Option11 = new QRadioButton(QStringLiteral("Αποστολή τώρα"), this);
    Option11->setObjectName(QStringLiteral("Option11"));
    Option11->setChecked(true);
    Option12 = new QRadioButton(QStringLiteral("Αποστολή την"), this);
    Option12->setObjectName(QStringLiteral("Option12"));
    DTPicker2 = new QDateEdit(this);
    DTPicker2->setObjectName(QStringLiteral("DTPicker2"));
    DTPicker2->setCalendarPopup(true);
    DTPicker2->setDisplayFormat(QStringLiteral("d/M/yyyy"));
    Combo1 = listBox(this, "Combo1", hourEntries(), true);
    Combo2 = listBox(this, "Combo2",
                     {"05", "10", "15", "20", "25", "30", "35", "40", "45", "50", "55", "59"}, true);
    Combo4 = listBox(this, "Combo4", {"1", "2", "4", "5", "6", "8", "10", "12", "15", "20", "24"}, true);
    Combo4->setCurrentText(QStringLiteral("12"));

    Command6 = textButton(this, "Command6", QStringLiteral("Αφαίρεση διπλοτύπων"));
    Command1 = textButton(this, "Command1", QStringLiteral("Διαγραφή επιλεγμένου"));
    Command1->setEnabled(false);

    anmAVI = new QLabel(this);
    anmAVI->setObjectName(QStringLiteral("anmAVI"));
    anmAVI->setAlignment(Qt::AlignCenter);
    anmAVI->setFixedHeight(40);
    anmAVI->setVisible(false);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setVisible(false);
    ProgressBar->setTextVisible(false);
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label16 = new QLabel(this);
    Label16->setObjectName(QStringLiteral("Label16"));
    cmdStop = new QPushButton(QStringLiteral("Διακοπή"), this);
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    cmdStop->setToolTip(QStringLiteral("Διακοπή της αποστολής: όσα μηνύματα δεν στάλθηκαν μένουν στη λίστα"));
    cmdStop->setVisible(false);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);

    mnuChoices = new QMenu(QStringLiteral("Ρυθμίσεις"), this);
    mnuChoices->setObjectName(QStringLiteral("mnuChoices"));
    mnuView = mnuChoices->addAction(QStringLiteral("Εμφάνιση"));
    mnuView->setObjectName(QStringLiteral("mnuView"));

    // Layout, from the top of the window down.
    auto *tools = new QHBoxLayout;
    for (QPushButton *button : {Command8, Command11, Command7, Command5, Command9})
        tools->addWidget(button);
    tools->addStretch();
    tools->addWidget(Command2);

    auto *senderRow = new QHBoxLayout;
    senderRow->addWidget(new QLabel(QStringLiteral("Αποστολέας :"), this));
    senderRow->addWidget(Text1);
    senderRow->addStretch();
    senderRow->addWidget(previewChoice);
    senderRow->addWidget(Command3);

    auto *messageLayout = new QGridLayout(messageFrame);
    messageLayout->addWidget(new QLabel(QStringLiteral("Eισαγωγή μεταβλητών"), messageFrame), 0, 0);
    messageLayout->addWidget(Combo5, 0, 1);
    messageLayout->addWidget(Label19, 0, 3, Qt::AlignRight);
    messageLayout->addWidget(Text2, 1, 0, 1, 4);
    messageLayout->addWidget(chkFooter, 2, 0);
    messageLayout->addWidget(txtFooter, 2, 1, 1, 2);
    messageLayout->addWidget(Label21, 2, 3, Qt::AlignRight);
    messageLayout->setColumnStretch(2, 1);
    Text2->setFixedHeight(90);

    auto *band = new QFrame(this);
    band->setFrameShape(QFrame::StyledPanel);
    band->setAutoFillBackground(true);
    band->setBackgroundRole(QPalette::Mid);
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(6, 2, 6, 2);
    bandLayout->addWidget(Label2);
    bandLayout->addStretch();
    bandLayout->addWidget(Label13);

    auto *moment = new QHBoxLayout;
    moment->addWidget(Option11);
    moment->addWidget(Option12);
    moment->addWidget(new QLabel(QStringLiteral("Ημ."), this));
    moment->addWidget(DTPicker2);
    moment->addWidget(new QLabel(QStringLiteral("Ωρα"), this));
    moment->addWidget(Combo1);
    moment->addWidget(Combo2);
    moment->addStretch();
    moment->addWidget(new QLabel(QStringLiteral("Ισχύει για"), this));
    moment->addWidget(Combo4);
    moment->addWidget(new QLabel(QStringLiteral("ώρες"), this));

    auto *queueButtons = new QHBoxLayout;
    queueButtons->addWidget(Command6);
    queueButtons->addWidget(Command1);
    queueButtons->addStretch();

    auto *status = new QHBoxLayout;
    status->addWidget(ProgressBar, 1);
    status->addWidget(cmdStop);
    status->addWidget(Label4, 2);
    status->addWidget(Label16);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(senderRow);
    layout->addWidget(messageFrame);
    layout->addWidget(band);
    layout->addWidget(MSFlexGrid1, 1);
    layout->addLayout(moment);
    layout->addLayout(queueButtons);
    layout->addWidget(anmAVI);
    layout->addLayout(status);
    resize(640, 700);

    const SendWindowHooks &hooks = SendWindowHooks::instance();
    Command7->setEnabled(bool(hooks.pickSavedMessage));
    Command9->setEnabled(bool(hooks.saveMessage));

    connect(Command8, &QPushButton::clicked, this, &Form2::addNumbers);
    connect(Command11, &QPushButton::clicked, this, &Form2::checkNumbers);
    connect(Command7, &QPushButton::clicked, this, &Form2::pickSavedMessage);
    connect(Command5, &QPushButton::clicked, this, &Form2::chooseRecipients);
    connect(Command2, &QPushButton::clicked, this, &Form2::hideToTray);
    connect(Command9, &QPushButton::clicked, this, &Form2::saveMessage);
    connect(Command3, &QPushButton::clicked, this, &Form2::send);
    connect(previewChoice, &QCheckBox::toggled, this, &sendpreview::setEnabled);
    connect(cmdStop, &QPushButton::clicked, this, &Form2::stopWork);
    connect(m_run, &SendRun::stateChanged, this, &Form2::runStateChanged);
    connect(m_run, &SendRun::finished, this, &Form2::runFinished);
    connect(m_numberCheck, &numbercheck::NumberCheck::progressed, this, [this](int value, int maximum) {
        ProgressBar->setMaximum(maximum);
        ProgressBar->setValue(value);
    });
    connect(m_numberCheck, &numbercheck::NumberCheck::finished, this, &Form2::numberCheckFinished);
    connect(Combo5, &QComboBox::activated, this, &Form2::insertPlaceholder);
    connect(Text2, &QPlainTextEdit::textChanged, this, &Form2::recount);
    connect(Text2, &QPlainTextEdit::textChanged, this, &Form2::showCost);
    connect(chkFooter, &QCheckBox::toggled, this, &Form2::footerChanged);
    connect(txtFooter, &QLineEdit::textEdited, this, &Form2::footerChanged);
    connect(Text1, &QLineEdit::textChanged, this, [this] { m_run->setBoxSender(Text1->text()); });
    connect(MSFlexGrid1, &QTableView::clicked, this, [this] {
        m_rowChosen = true;
        applyState();
    });
    connect(Option11, &QRadioButton::toggled, this, &Form2::chooseSendMoment);
    connect(Command6, &QPushButton::clicked, this, &Form2::removeDuplicates);
    connect(Command1, &QPushButton::clicked, this, &Form2::deleteSelected);
    connect(Timer2, &QTimer::timeout, this, &Form2::tickClock);
    connect(mnuView, &QAction::triggered, this, &Form2::showAgain);

    connect(m_run, &SendRun::animationShown, this, [this](bool shown) {
        anmAVI->setVisible(shown);
        if (m_animation)
            shown ? m_animation->start() : m_animation->stop();
    });
    connect(m_run, &SendRun::progressStarted, this, [this](int maximum, int value) {
        ProgressBar->setMaximum(maximum);
        ProgressBar->setValue(value);
    });
    connect(m_run, &SendRun::progressed, ProgressBar, &QProgressBar::setValue);
    connect(m_run, &SendRun::phoneColumnWidthChanged, this, &Form2::layOutGrid);
    connect(m_run, &SendRun::statusChanged, Label4, &QLabel::setText);
    connect(m_run, &SendRun::trayTipChanged, this, [this](const QString &tip) {
        if (trayIcon)
            trayIcon->setToolTip(tip);
    });
    connect(m_run, &SendRun::captionChanged, this, &QWidget::setWindowTitle);
    connect(m_run, &SendRun::queueChanged, this, &Form2::showQueue);
    applyState();
}

// Every control from the run's state and the queue's: while a run asks or sends, the queue holds
// still (no adding, choosing, checking, removing or deleting of rows) and a second send waits.
void Form2::applyState()
{
    const SendRun::State run = m_run->state();
    const bool checking = m_numberCheck->isRunning();
    const bool idle = run == SendRun::State::Idle && !checking;
    const bool sending = run == SendRun::State::Sending || run == SendRun::State::Stopping || checking;
    const SendWindowHooks &hooks = SendWindowHooks::instance();
    Command3->setEnabled(idle && m_sendOffered);
    Command8->setEnabled(idle);
    Command6->setEnabled(idle);
    Command5->setEnabled(idle && bool(hooks.chooseRecipients));
    Command11->setEnabled(idle);
    Command1->setEnabled(idle && m_rowChosen);
    MSFlexGrid1->setSelectionMode(idle ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
    ProgressBar->setVisible(sending);
    cmdStop->setVisible(sending);
    cmdStop->setEnabled(run == SendRun::State::Sending || checking);
}

// "Διακοπή": ends the run or the number check that is going on.
void Form2::stopWork()
{
    m_run->stop();
    m_numberCheck->stop();
}

void Form2::runStateChanged(SendRun::State state)
{
    if (state == SendRun::State::Sending) {
        // A grid that kept its query open would hold this connection's view of the queue as it
        // was, and the worker's commits would not be seen by the counts after the run.
        showQueueHead();
        m_rowChosen = false;
    }
    applyState();
}

// What happened after a run: the queue as the run left it, the count and the send button.
void Form2::runFinished(const SendRun::Result &result)
{
    showQueue();
    m_sendOffered = result.left > 0;
    // Rows left: the bare number; an emptied queue shows its 0.
    Label13->setText(result.left > 0 ? QString::number(result.left) : sendqueue::changedCountCaption(0));
    applyState();
    if (m_closeAfterRun) {
        m_closeAfterRun = false;
        close();
    }
}

void Form2::showStepError(const AppError &error)
{
    showMessage(error.text(QStringLiteral("-")), Dialogs::Icon::Critical, QString(), this);
}

// Each step of the start is independent; a failing one is reported and the next one runs.
void Form2::load()
{
    m_animation = new QMovie(folders::resourceFile(QStringLiteral("PROGRESS.gif")), QByteArray(), this);
    if (m_animation->isValid())
        anmAVI->setMovie(m_animation);
    else
        showStepError({ErrorNumber::FileNotFound, QStringLiteral("Δεν βρέθηκε το αρχείο PROGRESS")});

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        trayIcon = new QSystemTrayIcon(windowIcon(), this);
        trayIcon->setObjectName(QStringLiteral("trayIcon"));
        trayIcon->setToolTip(TrayTip);
        trayIcon->setContextMenu(mnuChoices);
        connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick)
                showAgain();
        });
        trayIcon->show();
    }

    AppError componentError;
    SMSPost1 = createComponent(SmsPostClass, this, &componentError);
    if (SMSPost1) {
        SMSPost1->setObjectName(QStringLiteral("SMSPost1"));
        SMSPost1->setVisible(false);
        m_run->setNotifier(SMSPost1);
    } else {
        showStepError(componentError);
    }

    if (!m_queueDb->isOpen())
        showStepError(m_queueDb->lastError());
    m_queueModel = new QSqlQueryModel;
    showQueue();

    Text1->setText(GetSetting(keys::StartUp, keys::Originator));
    Text2->setText(GetSetting(keys::StartUp, keys::MessageText));
    {
        const QSignalBlocker quiet(chkFooter);
        txtFooter->setText(GetSetting(keys::StartUp, keys::MessageFooter));
        chkFooter->setChecked(GetSetting(keys::StartUp, keys::MessageFooterOn) == QLatin1String("True"));
    }
    applyFooter();

    const QDateTime now = Clock::currentDateTime();
    DTPicker2->setDate(now.date());
    Combo1->setEditText(now.toString(QStringLiteral("hh")));
    Combo2->setEditText(now.toString(QStringLiteral("mm")));
    chooseSendMoment();

    Label13->setText(sendqueue::openingCountCaption(sendqueue::count(*m_queueDb)));
    Text2->moveCaretToEnd();

    tickClock();
    Timer2->start();
}

void Form2::showQueue()
{
    readQueue(sendqueue::QueueQuery);
    refreshQueueCount();
    readCosts();
    showCost();
}

// The costs of a long queue take a while to read: they are read beside the window, which opens
// and answers meanwhile; the cost label says so until they are in.
void Form2::readCosts()
{
    m_costsKnown = false;
    if (!m_queueDb->isOpen())
        return;
    const int reading = ++m_costsRead;
    costestimate::readQueueCostsInBackground(m_queueDb->path(), this,
                                             [this, reading](std::optional<costestimate::QueueCosts> costs) {
                                                 if (reading != m_costsRead)
                                                     return; // a later reading is on its way
                                                 if (!costs)
                                                     return;
                                                 m_estimator.setCosts(std::move(*costs));
                                                 m_costsKnown = true;
                                                 showCost();
                                             });
}

// During a run the grid shows the head of the queue, read to its end so that no read stays open.
void Form2::showQueueHead()
{
    readQueue(sendqueue::QueueHeadQuery);
}

void Form2::readQueue(const QString &statement)
{
    if (m_queueDb->isOpen()) {
        m_queueModel->setQuery(m_queueDb->query(statement));
        if (m_queueModel->lastError().isValid())
            showMessage(m_queueDb->lastError().text(), Dialogs::Icon::Critical, QString(), this);
        while (statement == sendqueue::QueueHeadQuery && m_queueModel->canFetchMore())
            m_queueModel->fetchMore();
    }
    MSFlexGrid1->setModel(m_queueModel);
    m_queueModel->setHeaderData(sendqueue::NameColumn, Qt::Horizontal, sendqueue::NameHeader);
    m_queueModel->setHeaderData(sendqueue::PhoneColumn, Qt::Horizontal, sendqueue::PhoneHeader);
    layOutGrid(m_run->isRunning() ? sendqueue::PhoneWidthDuringRun : sendqueue::columnWidth(sendqueue::PhoneColumn));
}

// Label2: the estimated cost of the queue with the text as it is now.
void Form2::showCost()
{
    if (!Text2)
        return;
    if (!m_costsKnown)
        Label2->setText(CostBeingReadText);
    else
        Label2->setText(costestimate::caption(
            m_estimator.estimate(messagetext::withFooter(Text2->text(), footer()), costestimate::Prices::current())));
}

// The send button and the phone counter follow the queue: rows to send and no run going on make
// the button usable again, also after a run has ended.
void Form2::refreshQueueCount()
{
    if (!m_queueDb->isOpen() || m_run->isRunning())
        return;
    const int rows = sendqueue::count(*m_queueDb);
    Label13->setText(sendqueue::changedCountCaption(rows));
    if (rows > 0)
        m_sendOffered = true;
    applyState();
}

void Form2::layOutGrid(int phoneWidthTwips)
{
    // The widths were made for a font whose digits are 6 pixels wide; a wider font widens them alike.
    const double scale = std::max(1.0, MSFlexGrid1->fontMetrics().horizontalAdvance(u'0') / 6.0);
    // A whole number and a usual name are always shown, measured in the grid's font; the two
    // columns keep one width.
    const QFontMetrics metrics = MSFlexGrid1->fontMetrics();
    const int shownWhole = std::max(phoneColumnWidth(metrics), nameColumnWidth(metrics));
    for (int column = 0; column < sendqueue::ColumnCount; ++column) {
        const int twips = column == sendqueue::PhoneColumn ? phoneWidthTwips : sendqueue::columnWidth(column);
        MSFlexGrid1->setColumnHidden(column, twips == 0);
        if (twips == 0)
            continue;
        int width = int(sendqueue::twipsToPixels(twips) * scale);
        if (column == sendqueue::PhoneColumn || column == sendqueue::NameColumn)
            width = std::max(width, shownWhole);
        MSFlexGrid1->setColumnWidth(column, width);
    }
    // Fields the upgrade added after the grid's own (the in-flight mark, the send id) are not shown.
    for (int column = sendqueue::ColumnCount; column < m_queueModel->columnCount(); ++column)
        MSFlexGrid1->setColumnHidden(column, true);
}

void Form2::addNumbers()
{
    frmInsertOther window(*m_queueDb, this);
    if (window.exec() != QDialog::Accepted)
        return;
    showQueue();
    Label13->setText(sendqueue::changedCountCaption(sendqueue::count(*m_queueDb)));
}

// The check runs as a job of this window: the window stays until it has ended.
void Form2::checkNumbers()
{
    if (m_run->isRunning() || m_numberCheck->isRunning())
        return;
    numbercheck::Hooks hooks;
    hooks.parent = this;
    hooks.removeDuplicates = [this] { removeDuplicates(); };
    hooks.showProgress = [this](const QString &text) { Label4->setText(text); };
    hooks.refreshQueue = [this] { showQueue(); };
    hooks.showCount = [this](const QString &text) { Label13->setText(text); };
    if (!m_numberCheck->start(hooks))
        return;
    // The worker takes rows off the queue: the grid lets go of its read first.
    showQueueHead();
    m_rowChosen = false;
    applyState();
}

void Form2::numberCheckFinished()
{
    showQueue();
    Label13->setText(sendqueue::changedCountCaption(sendqueue::count(*m_queueDb)));
    applyState();
    if (m_closeAfterRun) {
        m_closeAfterRun = false;
        close();
    }
}

void Form2::pickSavedMessage()
{
    const auto chosen = SendWindowHooks::instance().pickSavedMessage(this);
    if (!chosen)
        return;
    Text1->setText(chosen->first);
    Text2->setText(chosen->second);
}

void Form2::chooseRecipients()
{
    SendWindowHooks::instance().chooseRecipients(this);
    showQueue();
}

void Form2::hideToTray()
{
    // Without a notification area the window would be lost when hidden, so it is minimised.
    if (trayIcon)
        orv::hideToTray(*this);
    else
        showMinimized();
}

void Form2::saveMessage()
{
    SendWindowHooks::instance().saveMessage(this, Text1->text(), Text2->text());
}

void Form2::send()
{
    if (m_run->isRunning() || !checkQuietHours(Option11, Option12, DTPicker2, Combo1, Combo2, this))
        return;
    SendRun::Inputs inputs;
    inputs.sender = Text1->text();
    inputs.message = Text2->text();
    inputs.sendNow = Option11->isChecked();
    inputs.date = DTPicker2->date();
    inputs.hour = Combo1->currentText();
    inputs.minute = Combo2->currentText();
    inputs.validityHours = Combo4->currentText();
    inputs.footer = footer();
    if (m_run->isRunning() || !previewAccepted(inputs))
        return;
    startSendLog(inputs);
    // The account as the shell holds it now: the balance timer may change it during the run.
    if (!m_run->start(inputs, AccountSnapshot::current()) && m_closeAfterRun) {
        m_closeAfterRun = false;
        close();
    }
}

// The preview before the run; without recipients, sender or text the run itself says what is
// missing, so the preview is left out then.
bool Form2::previewAccepted(const SendRun::Inputs &inputs)
{
    if (!previewChoice->isChecked() || inputs.sender.isEmpty() || inputs.message.isEmpty())
        return true;
    // The queue as it is now: other windows may have added to it since it was last read.
    if (m_queueDb->isOpen())
        m_estimator.setRecipients(costestimate::queuedRecipients(*m_queueDb));
    if (m_estimator.recipients().isEmpty())
        return true;
    std::optional<QDateTime> scheduled;
    if (!inputs.sendNow) {
        scheduled = SendRun::scheduledMoment(inputs.date, inputs.hour, inputs.minute);
        if (scheduled && *scheduled <= Clock::currentDateTime())
            scheduled.reset(); // a moment already past goes out at once
    }
    AppError listError;
    const std::optional<OptOutKeys> listed = OptOutList::currentKeys(&listError);
    if (!listed) {
        showMessage(listError.text(), Dialogs::Icon::Critical, QString(), this);
        return false;
    }
    std::optional<sendpreview::Preview> preview;
    {
        WaitCursor busy;
        preview = sendpreview::build(m_estimator, messagetext::withFooter(inputs.message, inputs.footer),
                                     costestimate::Prices::current(), state::Balance,
                                     scheduled, [&listed](const QString &phone) { return listed->isListed(phone); });
    }
    SendPreviewWindow window(*preview, this);
    const bool accepted = window.exec() == QDialog::Accepted;
    previewChoice->setChecked(sendpreview::isEnabled());
    if (!accepted)
        return false;
    const QList<qint64> leftOut = window.leftOut();
    if (!leftOut.isEmpty()) {
        const sendqueue::Outcome deleted = sendqueue::deleteRows(*m_queueDb, leftOut);
        if (!deleted)
            showMessage(deleted.error->text(), Dialogs::Icon::Critical, QString(), this);
        showQueue();
    }
    return true;
}

// The send gets its id before the run: the queued rows carry it, and those the run sends keep it.
void Form2::startSendLog(const SendRun::Inputs &inputs)
{
    if (!m_queueDb->isOpen())
        return;
    const std::optional<qint64> id =
        sendlog::startSend(*m_queueDb, Clock::currentDateTime(), inputs.sender, inputs.message);
    if (!id || !sendlog::stampQueue(*m_queueDb, *id))
        showMessage(m_queueDb->lastError().text(), Dialogs::Icon::Critical, QString(), this);
}

void Form2::insertPlaceholder(int index)
{
    // A token cut short would go out literally to every customer: one that does not fit is left out.
    if (!Text2->insertToken(Combo5->itemText(index))) {
        QApplication::beep();
        Label4->setText(PlaceholderDoesNotFitText);
    }
    Text2->setFocus();
}

// The counters count what goes out: the box and the footer under it.
void Form2::recount()
{
    const messagetext::Count count = messagetext::count(messagetext::withFooter(Text2->text(), footer()));
    Label19->setText(messagetext::sendWindowCharactersCaption(count));
    Label21->setText(messagetext::sendWindowMessagesCaption(count));
}

QString Form2::footer() const
{
    return chkFooter->isChecked() ? txtFooter->text() : QString();
}

// The footer is a setting: stored as soon as it changes.
void Form2::footerChanged()
{
    SaveSetting(keys::StartUp, keys::MessageFooter, txtFooter->text());
    SaveSetting(keys::StartUp, keys::MessageFooterOn, chkFooter->isChecked() ? QStringLiteral("True") : QString());
    applyFooter();
}

// The message box leaves room for the footer, and the counters include it.
void Form2::applyFooter()
{
    Text2->setMaxLength(messagetext::MaxMessageLength - messagetext::footerCost(footer()));
    recount();
    showCost();
}

void Form2::chooseSendMoment()
{
    const bool scheduled = Option12->isChecked();
    DTPicker2->setEnabled(scheduled);
    Combo1->setEnabled(scheduled);
    Combo2->setEnabled(scheduled);
}

void Form2::removeDuplicates()
{
    if (m_run->isRunning())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const sendqueue::Outcome removed = sendqueue::removeDuplicates(*m_queueDb);
    if (!removed) {
        QApplication::restoreOverrideCursor();
        showMessage(removed.error->text(), Dialogs::Icon::Critical, QString(), this);
        return;
    }
    showQueue();
    showMessage(QStringLiteral("Ο έλεγχος για διπλοεγγραφές τελείωσε"), Dialogs::Icon::Information, QString(), this);
    Label13->setText(sendqueue::changedCountCaption(sendqueue::count(*m_queueDb)));
    QApplication::restoreOverrideCursor();
}

void Form2::deleteSelected()
{
    if (m_run->isRunning())
        return;
    const QModelIndex current = MSFlexGrid1->currentIndex();
    if (!current.isValid())
        return;
    const QString name = m_queueModel->index(current.row(), sendqueue::NameColumn).data().toString();
    const sendqueue::Outcome deleted = sendqueue::deleteByName(*m_queueDb, name);
    if (!deleted)
        showMessage(deleted.error->text(), Dialogs::Icon::Critical, QString(), this);
    showQueue();
    // The offer follows the queue as it is now, so its costs are read here and not beside the window.
    m_estimator.setCosts(costestimate::readQueueCosts(*m_queueDb).value_or(costestimate::QueueCosts()));
    m_costsKnown = true;
    showCost();
    const double cost =
        m_estimator.estimate(messagetext::withFooter(Text2->text(), footer()), costestimate::Prices::current()).cost;
    m_sendOffered = cost <= state::Balance;
    m_rowChosen = false;
    applyState();
}

void Form2::tickClock()
{
    Label16->setText(Clock::currentDateTime().toString(QStringLiteral("HH:mm:ss")));
}

void Form2::showAgain()
{
    restoreWindow(*this);
}

void Form2::changeEvent(QEvent *event)
{
    // Minimised with the window manager's own button: an iconic application-modal window still
    // blocks every other window, the tray icon's menu and double-click included, so it goes to
    // the tray like the window's own hide command sends it.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayIcon)
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                hideToTray();
        });
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_run->isRunning()) {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
    QWidget::changeEvent(event);
}

void Form2::closeEvent(QCloseEvent *event)
{
    // Closing during a run stops it (the request in flight is cancelled, its row stays queued);
    // the window closes once the run has ended.
    if (m_run->isRunning() || m_numberCheck->isRunning()) {
        m_closeAfterRun = true;
        stopWork();
        event->ignore();
        return;
    }
    saveOnClose();
    openSendWindow().clear();
    QWidget::closeEvent(event);
}

// Each step of the close is independent; failures are passed over.
void Form2::saveOnClose()
{
    const QString sender = Text1->text();
    const QString text = Text2->text();
    if (sender != GetSetting(keys::StartUp, keys::Originator) || text != GetSetting(keys::StartUp, keys::MessageText))
        messagehistory::addAutomatic(sender, text);
    SaveSetting(keys::StartUp, keys::Originator, sender);
    SaveSetting(keys::StartUp, keys::MessageText, text);
    if (trayIcon)
        trayIcon->hide();
}

} // namespace orv
