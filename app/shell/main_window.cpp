/*
 * Builds the main window and runs the program from it: a task panel on the left, links and a
 * name-day strip on top, an embedded browser below and a status bar. The constructor only creates
 * parts; Form_Load then does the start-up steps in a fixed order and starts the timers. Clicks in
 * the task panel are dispatched by caption to methods that open modal windows or browser pages.
 * RefreshBalance asks the gateway for the account and stores it in the shared state namespace,
 * from which the panel and status texts are built. Closing the window emits programEnded.
 */
#include "app/shell/main_window.h"

#include "app/gateway/programstate.h"
#include "app/gateway/record_set.h"
#include "app/gateway/web_fetch.h"
#include "app/namedays/celebrants_window.h"
#include "app/namedays/namedays.h"
#include "app/phonebook/phonebook_database.h"
#include "app/planning/greeting_record.h"
#include "app/planning/greeting_scheduler.h"
#include "app/planning/greetings_window.h"
#include "app/planning/wish_preview.h"
#include "app/phonebook/phonebook_windows.h"
#include "app/reports/reports_window.h"
#include "app/sending/message_text_edit.h"
#include "app/sending/quick_send_window.h"
#include "app/sending/send_window.h"
#include "app/shell/balance_rules.h"
#include "app/shell/browser_engine.h"
#include "app/shell/guide_window.h"
#include "common/ui/centring.h"
#include "app/shell/login_details_window.h"
#include "app/shell/looks.h"
#include "app/shell/pictures.h"
#include "app/shell/portability.h"
#include "app/shell/server_window.h"
#include "app/shell/signin_window.h"
#include "app/shell/taskpanel.h"
#include "app/shell/update_rules.h"
#include "app/shell/update_window.h"
#include "app/shell/wait_window.h"
#include "app/shell/webpages.h"
#include "app/shell/wishes.h"
#include "app/storage/database.h"
#include "app/storage/database_choice_presets.h"
#include "app/storage/database_choice_window.h"
#include "app/storage/schema.h"
#include "app/storage/settings.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/net/formtext.h"
#include "common/ui/desktop.h"
#include "common/ui/dialogs.h"
#include "common/ui/linklabel.h"
#include "common/ui/wait_cursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLineEdit>
#include <QFrame>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace orv {

namespace {

// The window's measures are given in twips, 15 to a pixel.
constexpr int twips(int value)
{
    // Integer division drops the remainder: 14160 gives 944 pixels, while 3100 gives 206, not
    // 206.67.
    return value / 15;
}

// What resizeEvent takes off the window's width to get the browser's width: 944 - 206 = 738 pixels
// at the starting size.
constexpr int kBrowserWidthMargin = twips(3100);
// The wait between starting Timer1 and the balance request. The timer repeats by nature, so it is
// RefreshBalance that stops it and makes this a single delay.
constexpr int kBalanceTimerMs = 4000;
// Counted from 1: CreateTaskPanel adds four groups of actions and then the details. Another group
// placed ahead of the details needs this number raised, or RefreshBalance would write its texts
// into the wrong group.
constexpr int kDetailsGroup = 5;
// The planner looks at what is due once a minute, the first time once the balance has been read.
constexpr int kGreetingIntervalMs = 60000;
// After this first check the minute timer is started, so the second check comes about 75 seconds
// after startGreetings.
constexpr int kFirstGreetingCheckMs = 15000;

// The caption is more than a label: wndTaskPanel_ItemClick finds the action by it, so a change
// here has to be made in that table too. The icon number is handed to pictures::taskIcon.
struct TaskItem
{
    const char *caption;
    int icon;
};

// The list does not own its items; it refers to the array behind the braces in CreateTaskPanel and
// is meant to be used only there.
struct TaskGroup
{
    const char *caption;
    std::initializer_list<TaskItem> items;
};

// Built anew on each call, so a link follows a change of server or settings at its next click
// without being connected again. The two site settings fall back to their defaults through
// settingOr.
webpages::Hosts currentHosts()
{
    return {state::WebBase, state::GatewayHost, settingOr(keys::WebHost, kDefaultWebHost),
            settingOr(keys::WebSendingSite, kDefaultWebSendingSite)};
}

// Read from the settings on each call, so details edited in frmLogin count from the next page
// opened.
webpages::Account storedAccount()
{
    return {GetSetting(keys::StartUp, keys::Username), GetSetting(keys::StartUp, keys::Password)};
}

// The style sheet is set on the label itself, and Qt prefers a widget's own sheet to the
// application's, so links keep this colour and underline in every look. The label belongs to its
// parent.
LinkLabel *makeLink(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *label = new LinkLabel(text, parent);
    label->setObjectName(objectName);
    label->setStyleSheet(QStringLiteral("color: #00007f; font-weight: bold; text-decoration: underline;"));
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

// Leaves the window complete but idle: no timer runs and no page is loaded until Form_Load. The
// flags leave out a maximize button.
frmTaskPanel::frmTaskPanel(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      Timer1(new QTimer(this)), m_midnightTimer(new QTimer(this)), m_greetingTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("frmTaskPanel"));
    setWindowTitle(QStringLiteral("Orvanta"));
    // Comes before the resize because resizeEvent uses wndTaskPanel, wb1 and the central widget
    // without testing them.
    buildControls();
    resize(twips(14160), twips(10110));
    centreOnScreen(*this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kBalanceTimerMs);
    connect(Timer1, &QTimer::timeout, this, &frmTaskPanel::RefreshBalance);
    m_midnightTimer->setObjectName(QStringLiteral("midnightTimer"));
    // Each wait until midnight has its own length, so showNameDays sets the timer again every time
    // instead of letting it repeat.
    m_midnightTimer->setSingleShot(true);
    connect(m_midnightTimer, &QTimer::timeout, this, &frmTaskPanel::turnOfTheDay);
    m_greetingTimer->setObjectName(QStringLiteral("greetingTimer"));
    m_greetingTimer->setInterval(kGreetingIntervalMs);
}

frmTaskPanel::~frmTaskPanel()
{
    m_greetings.reset(); // its job ends before the window's parts go
    delete wb1; // the page must go before its profile
}

// Creates the widgets under one central widget, at fixed positions. The order of creation also
// matters for drawing: a sibling made later lies above the earlier ones where they overlap.
void frmTaskPanel::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    wndTaskPanel = new TaskPanel(client);
    wndTaskPanel->setObjectName(QStringLiteral("wndTaskPanel"));
    connect(wndTaskPanel, &TaskPanel::itemClicked, this, &frmTaskPanel::wndTaskPanel_ItemClick);

    Label2 = new QLabel(QStringLiteral("Καλώς ήλθατε στο Orvanta της Vellamo Software, την εύκολη λύση για τις "
                                       "επαγγελματικές στοχοθετημένες εκστρατείες marketing για την παράδοση "
                                       "μηνυμάτων σε κινητά τηλέφωνα και ασύρματες συσκευές."),
                        client);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setGeometry(twips(3200), twips(120), twips(8700), twips(800));

    buildLinks();
    buildNameDayFrame();

    browser_engine::prepare();
    // Off the record: the live report and profile addresses carry the password, so the browser
    // keeps no history, cache or cookies on disk.
    m_browserProfile = new QWebEngineProfile(this);
    wb1 = new QWebEngineView(client);
    wb1->setObjectName(QStringLiteral("wb1"));
    // The page is a child of the view, so deleting wb1 deletes it too. The destructor relies on
    // this to end the page while the profile, a child of the window, still exists.
    wb1->setPage(new QWebEnginePage(m_browserProfile, wb1));
    wb1->setGeometry(twips(3050), twips(3300), twips(11085), twips(6360));
    // Stays hidden until showInBrowser has an address for it.
    wb1->hide();

    buildStatusBar();
}

// Places seven links in one column, 20 pixels apart from y = 66, and the PayPal link beside the
// first. Pages for buying and for sending open through ShellOpen, the others in the window's own
// browser.
void frmTaskPanel::buildLinks()
{
    QWidget *client = centralWidget();
    Label5 = makeLink(QStringLiteral("Label5"), QStringLiteral(": Αγορά SMS με πιστωτική"), client);
    Label14 = makeLink(QStringLiteral("Label14"), QStringLiteral("με PayPal"), client);
    Label6 = makeLink(QStringLiteral("Label6"), QStringLiteral(": Αποστολή χωρίς το πρόγραμμα"), client);
    Label1 = makeLink(QStringLiteral("Label1"), QStringLiteral(": HTTP ΑPI/ActiveX Support"), client); // Greek Α
    Label9 = makeLink(QStringLiteral("Label9"), QStringLiteral(": Τιμές αποστολής"), client);
    Label13 = makeLink(QStringLiteral("Label13"), QStringLiteral(": Ανάκτηση κωδικού"), client);
    Label7 = makeLink(QStringLiteral("Label7"), QStringLiteral(": Live αναφορά παράδοσης SMS"), client);
    Label3 = makeLink(QStringLiteral("Label3"), QStringLiteral(": Εύρεση φορητότητας τηλεφώνου"), client);

    const int left = twips(3200);
    int top = twips(1000);
    for (LinkLabel *link : {Label5, Label6, Label1, Label9, Label13, Label7, Label3}) {
        link->move(left, top);
        // Sizes the label to its text; the PayPal link is placed from the right edge of Label5, so
        // this has to happen first.
        link->adjustSize();
        top += twips(300);
    }
    Label14->move(Label5->geometry().right() + 6, Label5->y());
    Label14->adjustSize();
    const QCursor linkCursor = pictures::linkCursor();
    for (LinkLabel *link : {Label9, Label6, Label1})
        link->setCursor(linkCursor);

    Image1 = new LinkLabel(QString(), client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setToolTip(QStringLiteral("Προβολή νέων"));
    Image1->setPixmap(pictures::image(QStringLiteral("news.png")));
    Image1->setGeometry(twips(13000), twips(120), 32, 32);
    Image1->setCursor(Qt::PointingHandCursor);
    Image2 = new LinkLabel(QString(), client);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setToolTip(QStringLiteral("Server"));
    Image2->setPixmap(pictures::image(QStringLiteral("server.png")));
    Image2->setGeometry(twips(13600), twips(120), 32, 32);

    // The addresses are made inside the handlers, not here, so that each click reads the hosts and
    // the account as they are at that moment.
    connect(Label5, &LinkLabel::clicked, this, [] { ShellOpen("open", webpages::creditCardPage(currentHosts())); });
    connect(Label14, &LinkLabel::clicked, this, [] { ShellOpen("open", webpages::payPalPage(currentHosts())); });
    connect(Label6, &LinkLabel::clicked, this, [] { ShellOpen("open", webpages::webSendingPage(currentHosts())); });
    connect(Label1, &LinkLabel::clicked, this, [this] { showInBrowser(webpages::apiSupportPage(currentHosts())); });
    connect(Label9, &LinkLabel::clicked, this, [this] { showInBrowser(webpages::pricesPage(currentHosts())); });
    connect(Label13, &LinkLabel::clicked, this,
            [this] { showInBrowser(webpages::passwordRecoveryPage(currentHosts())); });
    connect(Label7, &LinkLabel::clicked, this,
            [this] { showInBrowser(webpages::liveReportPage(currentHosts(), storedAccount())); });
    connect(Label3, &LinkLabel::clicked, this, &frmTaskPanel::lookUpPortability);
    connect(Image1, &LinkLabel::clicked, this, [this] { showInBrowser(webpages::newsPage(currentHosts())); });
    // Needs a double click, unlike the other links, so a single click on the picture opens
    // nothing.
    connect(Image2, &LinkLabel::doubleClicked, this, [this] {
        frmServer window(this);
        window.exec();
    });
}

// Lays out the day's strip from top to bottom: month and year, day, weekday, names, then two
// links. The texts are filled in later by showNameDays and showPlannedWishes, and both links stay
// hidden until there is something to show.
void frmTaskPanel::buildNameDayFrame()
{
    Frame1 = new QFrame(centralWidget());
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    Frame1->setGeometry(twips(11300), twips(750), twips(2700), twips(2450));
    auto *column = new QVBoxLayout(Frame1);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(0);
    Label11 = new QLabel(Frame1);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label10 = new QLabel(Frame1);
    Label10->setObjectName(QStringLiteral("Label10"));
    QFont dayFont(QStringLiteral("DejaVu Serif"), 30, QFont::Bold);
    dayFont.setStyleHint(QFont::Serif);
    Label10->setFont(dayFont);
    Label8 = new LinkLabel(QString(), Frame1);
    Label8->setObjectName(QStringLiteral("Label8"));
    Label8->setCursor(pictures::linkCursor());
    Label12 = new QLabel(Frame1);
    Label12->setObjectName(QStringLiteral("Label12"));
    Label12->setWordWrap(true);
    Label12->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Label8 is a LinkLabel, and the cast gives the braced list one element type.
    for (QLabel *label : {Label11, Label10, static_cast<QLabel *>(Label8)}) {
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
    // The stretch of 1 gives the names whatever height is left, so a long list wraps there while
    // the other labels keep their own height.
    column->addWidget(Label12, 1);
    m_celebrantsLink = makeLink(QStringLiteral("celebrantsLink"), QString(), Frame1);
    m_celebrantsLink->setAlignment(Qt::AlignCenter);
    m_celebrantsLink->setWordWrap(true);
    m_celebrantsLink->setFocusPolicy(Qt::StrongFocus);
    m_celebrantsLink->hide();
    column->addWidget(m_celebrantsLink);
    // Opens the day the strip shows, which m_stripDay holds, rather than asking the clock again.
    // The link's count and the window's list therefore concern the same day.
    connect(m_celebrantsLink, &LinkLabel::clicked, this, [this] { openCelebrants(m_stripDay); });
    m_plannedLink = makeLink(QStringLiteral("plannedLink"), QString(), Frame1);
    m_plannedLink->setAlignment(Qt::AlignCenter);
    m_plannedLink->setWordWrap(true);
    m_plannedLink->hide();
    column->addWidget(m_plannedLink);
    connect(m_plannedLink, &LinkLabel::clicked, this, &frmTaskPanel::openGreetings);
}

void frmTaskPanel::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    // Panels 1 to 3 keep the width of their text, and panels 4 to 6 share the rest at about 2:1:3.
    // Of 600 spare pixels they would get roughly 200, 100 and 300.
    const int stretch[6] = {0, 0, 0, 2, 1, 3};
    for (int i = 0; i < 6; ++i) {
        m_panels[size_t(i)] = new QLabel(bar);
        m_panels[size_t(i)]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i + 1));
        bar->addPermanentWidget(m_panels[size_t(i)], stretch[i]);
    }
    setPanelText(1, QStringLiteral("Vellamo Software Orvanta"));
    setPanelText(2, QLocale().toString(Clock::currentDate(), QLocale::ShortFormat));
    setPanelText(4, QStringLiteral("Δεν υπάρχει σύνδεση"));
}

// Panels are numbered from 1, as in the object names, while the array starts at 0. A number
// outside 1 to 6 gives an empty text here and is ignored by setPanelText.
QString frmTaskPanel::panelText(int panel) const
{
    return panel >= 1 && panel <= 6 ? m_panels[size_t(panel - 1)]->text() : QString();
}

void frmTaskPanel::setPanelText(int panel, const QString &text)
{
    if (panel >= 1 && panel <= 6)
        m_panels[size_t(panel - 1)]->setText(text);
}

// Runs the start-up steps and returns false when the program should not go on. That happens when
// the user accepts an update, when the decimal separator is a point, or when the default database
// cannot be prepared; the last two also set the exit code to 1. Failures in the other steps are
// shown, and loading continues.
bool frmTaskPanel::Form_Load()
{
    // A first value, so that the path is not empty while the later steps run; the stored choice
    // replaces it below.
    m_databasePath = folders::defaultDatabase();
    if (!CheckForUpdate())
        return false;
    const QString numberCheckFile = folders::dataFile(QStringLiteral("hlr.txt"));
    // A missing file is no error. One that cannot be deleted is reported, and loading goes on.
    if (QFile::exists(numberCheckFile) && !QFile::remove(numberCheckFile))
        showLoadError({75, QStringLiteral("Το αρχείο \"%1\" δεν μπορεί να διαγραφεί").arg(numberCheckFile)});
    // createNewAccount empties this value again before it opens the sign-in window.
    SaveSetting(keys::StartUp, keys::FirstTime, QStringLiteral("OK"));
    applyLook();
    CreateTaskPanel();
    // Has to run before the Database setting is read below, because on first use it may settle
    // which database that is.
    dbchoice::chooseDefaultOnFirstUse();
    m_selItem = settingNumber(GetSetting(keys::StartUp, keys::SelItem));
    // The separator is tested first, and a point there ends loading before the database is
    // touched.
    if (!decimalSeparatorIsComma() || schema::prepareDefaultDatabase() != 0) {
        m_loadExitCode = 1;
        return false;
    }
    const QString chosen = GetSetting(keys::StartUp, keys::Database);
    m_databasePath = chosen.isEmpty() ? folders::defaultDatabase() : chosen;
    setPanelText(6, m_databasePath);
    setPanelText(3, update::versionPanelText());
    showInBrowser(webpages::newsPage(currentHosts()));
    // Loads the calendar and the name forms that startGreetings passes to the scheduler, so the
    // two calls cannot change places.
    fillNameDays();
    startGreetings();
    Timer1->start();
    return true;
}

// The record of the wishes, what a program ended while sending left, and the planner's timer.
void frmTaskPanel::startGreetings()
{
    {
        // The inner block destroys this Database object before the recovery below starts. A
        // failure is shown but does not keep the planner from being set up.
        Database log(folders::defaultDatabase());
        if (!log.isOpen() || !planning::record::ensureSchema(log))
            showLoadError(log.lastError());
    }
    if (const std::optional<AppError> error = planning::recoverInterruptedWishes())
        showLoadError(*error);
    m_greetings = std::make_unique<planning::GreetingScheduler>(m_calendar, m_nameForms);
    // The scheduler calls back into the window for the user's consent; the prices are read when
    // the question is asked, not now.
    m_greetings->setConfirmation([this](const planning::DueWishes &due) {
        return planning::confirmWishes(due, costestimate::Prices::current(), this);
    });
    // This signal brings no balance, so the current one is passed and greetingsSent leaves
    // state::Balance as it was.
    connect(m_greetings.get(), &planning::GreetingScheduler::failed, this,
            [this](const AppError &error) { greetingsSent(&error, state::Balance); });
    connect(m_greetings.get(), &planning::GreetingScheduler::finished, this,
            [this](const planning::WishSendJob::Result &result) {
                // The pointer refers into result and is valid only during this call, which is
                // enough because greetingsSent does not keep it.
                greetingsSent(result.error ? &*result.error : nullptr, result.balance);
            });
    // Connected now, but the timer is started only by the single shot below, so no periodic check
    // can come before the first one.
    connect(m_greetingTimer, &QTimer::timeout, m_greetings.get(), &planning::GreetingScheduler::check);
    // The scheduler is the context object: if it is destroyed within the 15 seconds, Qt drops the
    // call and m_greetings is not used when null.
    QTimer::singleShot(kFirstGreetingCheckMs, m_greetings.get(), [this] {
        m_greetings->check();
        m_greetingTimer->start();
    });
    showPlannedWishes();
}

// A null error means that all went well. The balance is stored first, and the strip is counted
// again in both cases, since part of the wishes may have gone out before an error.
void frmTaskPanel::greetingsSent(const AppError *error, float balance)
{
    state::Balance = balance;
    if (error)
        showMessage(QStringLiteral("Οι αυτόματες ευχές δεν στάλθηκαν όλες: ") + error->text(),
                    Dialogs::Icon::Critical, QString(), this);
    showPlannedWishes();
}

// The strip's line of the wishes planned for today and tomorrow, while any rule is on.
void frmTaskPanel::showPlannedWishes()
{
    // Null until startGreetings has run and again while the window is being destroyed.
    if (!m_greetings)
        return;
    const planning::PlanInputs inputs = m_greetings->inputs();
    if (!inputs.settings.anyEnabled()) {
        m_plannedLink->hide();
        return;
    }
    const QDate today = Clock::currentDate();
    // Both databases are opened for this call alone, so the counts follow a phone book chosen or
    // edited in the meantime.
    Database phoneBook(schema::phoneBookDatabase());
    Database log(folders::defaultDatabase());
    m_plannedLink->setText(planning::plannedStripText(planning::plannedCount(today, inputs, phoneBook, log),
                                                      planning::plannedCount(today.addDays(1), inputs, phoneBook, log)));
    m_plannedLink->show();
}

void frmTaskPanel::openGreetings()
{
    if (!m_greetings)
        return;
    planning::GreetingsWindow window(m_greetings->inputs(), this);
    window.exec();
    // The rules can be edited in the window just closed, so the scheduler looks again at once
    // instead of waiting up to a minute for the timer, and the strip is counted after that.
    m_greetings->recheck();
    showPlannedWishes();
}

// The one error number left out concerns an object that was not found, which start-up treats as
// nothing to report.
void frmTaskPanel::showLoadError(const AppError &error)
{
    if (error.number != ErrorNumber::ObjectNotFound)
        showMessage(error.text(), Dialogs::Icon::None, QString(), this);
}

// Returns whether loading may go on. An unreachable server or an empty reply only brings a
// warning, so the program also starts without a connection; false comes only after the user has
// agreed to update.
bool frmTaskPanel::CheckForUpdate()
{
    const qint64 local = update::localVersionNumber();
    WaitCursor busy;
    const net::Reply reply = fetchUrl(update::versionFileUrl(state::GatewayHost));
    QString text;
    if (const AppError error = fetchError(reply); error.number != 0)
        showMessage(error.text(QStringLiteral(" ")), Dialogs::Icon::None, QString(), this);
    else
        text = replyText(reply.body);
    // A failed fetch leaves the text empty as well, so the user then sees the error first and this
    // general warning after it.
    if (text.isEmpty()) {
        showMessage(update::kNoServerWarning, Dialogs::Icon::Warning, QString(), this);
        return true;
    }
    const update::Published published = update::publishedVersion(text);
    if (published.error)
        showMessage(published.error->text(QStringLiteral(" ")), Dialogs::Icon::None, QString(), this);
    // Only a higher published number raises the question: with local 120 and published 120 the
    // program starts without asking. The user's refusal also leads to a normal start.
    if (local < published.number && askYesNo(update::kUpdateQuestion, QString(), this)) {
        frmWebDownload window(this);
        window.exec();
        return false; // every way out of the update window ends the program
    }
    return true;
}

void frmTaskPanel::applyLook()
{
    const looks::Look look = looks::lookFor(GetSetting(keys::StartUp, keys::Skin));
    // Writes back the number really used, so a value such as "9" becomes "1" in the settings and
    // changeLook goes on from the look on screen.
    SaveSetting(keys::StartUp, keys::Skin, QString::number(look.number));
    looks::apply(look);
}

// Fills the panel from nothing, so it can be called again. The four action groups come from the
// table, and the details group follows last, where kDetailsGroup expects it.
void frmTaskPanel::CreateTaskPanel()
{
    const std::initializer_list<TaskGroup> groups{
        {"Εργασίες",
         {{"Σύνδεση", 5},
          {"Στοιχεία εισόδου", 21},
          {"Το προφίλ μου", 23},
          {"Επιλογή Βάσης δεδομένων", 3},
          {"Επιλογή παραληπτών", 12}}},
        {"Αποστολή", {{"Στείλτε SMS", 18}, {"Express SMS", 19}, {"Γιορτές πελατών", 12}, {"Αυτόματες ευχές", 12}}},
        {"Προβολές",
         {{"Ιστορικό Αποστολών", 17}, {"Παραγγείλτε SMS", 14}, {"Αλλαγή Skin", 20}, {"Οδηγός χρήσης", 23}}},
        {"Διαχείριση",
         {{"Επεξεργασία Βάσης δεδομένων", 9}, {"Λίστα διαγραφής", 9}, {"Δημιουργία νέου λογαριασμού", 22}}},
    };
    wndTaskPanel->clear();
    for (const TaskGroup &group : groups) {
        const int position = wndTaskPanel->addGroup(QString::fromUtf8(group.caption));
        for (const TaskItem &item : group.items)
            wndTaskPanel->addItem(position, QString::fromUtf8(item.caption), pictures::taskIcon(item.icon));
    }
    const QLocale locale;
    const int details = wndTaskPanel->addGroup(QStringLiteral("Λεπτομέρειες"));
    // These four items are rewritten by number in RefreshBalance: 1 is the balance and 2 to 4 are
    // the prices, so their order is fixed. Until the first reading they show the values state
    // holds at start-up.
    wndTaskPanel->addItem(details, balance::balanceBuiltText(state::Balance, locale), QIcon(), false);
    wndTaskPanel->addItem(details, balance::priceItemText("Cosmote", state::PriceCosmote, locale), QIcon(), false);
    wndTaskPanel->addItem(details, balance::priceItemText("Wind", state::PriceWind, locale), QIcon(), false);
    wndTaskPanel->addItem(details, balance::priceItemText("Vodafone", state::PriceVodafone, locale), QIcon(), false);
}

// Formats 1.1 in the program's locale and looks at the second character: "1.1" is refused with a
// message, "1,1" passes. Any separator other than a point is accepted too.
bool frmTaskPanel::decimalSeparatorIsComma()
{
    const QString formatted = QLocale().toString(1.1);
    if (formatted.size() < 2 || formatted[1] != QLatin1Char('.'))
        return true;
    showMessage(QStringLiteral("Αλλάξτε τις ρυθμίσεις των δεκαδικών σε κόμμα (,) και της ομαδοποίησης χιλιάδων σε "
                               "τελεία (.).\nΑνοίξτε τον Πίνακα Ελέγχου - Τοπικές Ρυθμίσεις - Προσαρμογή και "
                               "αλλάξτε τα στοιχεία."),
                Dialogs::Icon::Critical, QString(), this);
    return false;
}

void frmTaskPanel::fillNameDays()
{
    // The calendar is usable even when errors came with it: the strip is drawn first and the
    // messages follow, so the window already shows the day while the user reads them.
    namedays::LoadedCalendar loaded = namedays::loadCalendar();
    m_calendar = std::move(loaded.calendar);
    m_nameForms = namedays::loadNameForms();
    showNameDays(Clock::currentDate());
    for (const AppError &error : loaded.errors)
        showLoadError(error);
    if (m_calendar.skippedLines() > 0)
        showMessage(namedays::skippedLinesMessage(m_calendar.skippedLines()), Dialogs::Icon::Warning, QString(), this);
}

// The strip for `day`, the link to the customers who celebrate then, and the wake-up at its end.
void frmTaskPanel::showNameDays(const QDate &day)
{
    // Remembered for the celebrants link and for the calls that redraw the strip after the phone
    // book has changed.
    m_stripDay = day;
    const namedays::Strip strip = namedays::stripFor(m_calendar, day, QLocale());
    Label11->setText(strip.monthYear);
    Label10->setText(strip.day);
    Label8->setText(strip.weekday);
    Label12->setText(strip.names);

    qsizetype celebrating = 0;
    const namedays::CelebrantFinder finder(m_calendar.namesOn(day), m_nameForms);
    Database phoneBook;
    // With nobody to look for, the phone book is not opened at all. If it cannot be opened or
    // read, the count stays 0 and the link is hidden without a message.
    if (!finder.isEmpty() && phoneBook.open(phonebookfiles::phoneBookPath())) {
        if (const auto customers = namedays::readCustomers(phoneBook, nullptr))
            celebrating = finder.count(*customers);
    }
    m_celebrantsLink->setText(namedays::celebrantsText(int(celebrating)));
    m_celebrantsLink->setVisible(celebrating > 0);

    const QDateTime now = Clock::currentDateTime();
    const qint64 untilMidnight = now.msecsTo(QDateTime(now.date().addDays(1), QTime(0, 0)));
    // The extra half second makes the timer fire just after midnight, when the clock already gives
    // the new date: at 23:59:00 the wait is 60000 + 500 ms. The cap of 24 hours matters on a
    // 25-hour day, when the timer may fire an hour early; the same day is then drawn again and a
    // new wait set. Starting a running timer restarts it, so repeated calls leave one wake-up.
    m_midnightTimer->start(int(std::clamp<qint64>(untilMidnight, 0, 24 * 3600 * 1000)) + 500);
}

// Midnight moves both "today" and "tomorrow", so the count of planned wishes is renewed with the
// strip. showNameDays also sets the timer for the next night.
void frmTaskPanel::turnOfTheDay()
{
    showNameDays(Clock::currentDate());
    showPlannedWishes();
}

void frmTaskPanel::openCelebrants(const QDate &day)
{
    namedays::CelebrantsWindow window(
        m_calendar, m_nameForms, phonebookfiles::phoneBookPath(), day,
        wishes::hooks([this](QWidget *, const std::function<void(Form2 &)> &prepare) { showSendWindow(prepare); }),
        this);
    window.exec();
}

void frmTaskPanel::showInBrowser(const QString &address)
{
    wb1->show();
    wb1->setUrl(QUrl(address));
}

// Group and item numbers are ignored, so entries can be moved between groups freely; the caption
// must match the table letter for letter. A caption not in the table, such as a price line, yields
// a null member pointer and the click does nothing.
void frmTaskPanel::wndTaskPanel_ItemClick(int group, int item, const QString &caption)
{
    Q_UNUSED(group)
    Q_UNUSED(item)
    static const QHash<QString, void (frmTaskPanel::*)()> actions{
        {QStringLiteral("Σύνδεση"), &frmTaskPanel::RefreshBalance},
        {QStringLiteral("Στοιχεία εισόδου"), &frmTaskPanel::openLoginDetails},
        {QStringLiteral("Το προφίλ μου"), &frmTaskPanel::openProfile},
        {QStringLiteral("Επιλογή Βάσης δεδομένων"), &frmTaskPanel::openDatabaseChoice},
        {QStringLiteral("Επιλογή παραληπτών"), &frmTaskPanel::openRecipientChooser},
        {QStringLiteral("Στείλτε SMS"), &frmTaskPanel::openSendWindow},
        {QStringLiteral("Express SMS"), &frmTaskPanel::openQuickSend},
        {QStringLiteral("Γιορτές πελατών"), &frmTaskPanel::openTodaysCelebrants},
        {QStringLiteral("Αυτόματες ευχές"), &frmTaskPanel::openGreetings},
        {QStringLiteral("Ιστορικό Αποστολών"), &frmTaskPanel::openReports},
        {QStringLiteral("Παραγγείλτε SMS"), &frmTaskPanel::openOrderPage},
        {QStringLiteral("Αλλαγή Skin"), &frmTaskPanel::changeLook},
        {QStringLiteral("Οδηγός χρήσης"), &frmTaskPanel::openGuide},
        {QStringLiteral("Επεξεργασία Βάσης δεδομένων"), &frmTaskPanel::openPhoneBook},
        {QStringLiteral("Λίστα διαγραφής"), &frmTaskPanel::openOptOutList},
        {QStringLiteral("Δημιουργία νέου λογαριασμού"), &frmTaskPanel::createNewAccount},
    };
    if (const auto action = actions.value(caption))
        (this->*action)();
}

void frmTaskPanel::openLoginDetails()
{
    frmLogin window(this);
    window.exec();
}

void frmTaskPanel::openProfile()
{
    showInBrowser(webpages::profilePage(currentHosts(), storedAccount()));
}

void frmTaskPanel::openDatabaseChoice()
{
    Form1 window(phonebook::databaseChoiceHooks(), this);
    window.exec();
    // Taken over however the window was closed, whereas an empty path leaves the database in use
    // unchanged.
    m_selItem = window.selItem();
    if (!window.databasePath().isEmpty())
        m_databasePath = window.databasePath();
    setPanelText(6, m_databasePath);
    showNameDays(m_stripDay); // the phone book may have changed there
}

void frmTaskPanel::openRecipientChooser()
{
    phonebook::openRecipientsFromTaskPanel(this);
}

void frmTaskPanel::openSendWindow()
{
    showSendWindow({});
}

void frmTaskPanel::openTodaysCelebrants()
{
    openCelebrants(Clock::currentDate());
}

// The common way into the send window. prepare may fill its fields in advance, and openSendWindow
// passes an empty function when there is nothing to fill in.
void frmTaskPanel::showSendWindow(const std::function<void(Form2 &)> &prepare)
{
    SendWindowHooks &hooks = SendWindowHooks::instance();
    // Set on first use only; a chooser that is already installed is kept.
    if (!hooks.chooseRecipients)
        hooks.chooseRecipients = &phonebook::openRecipientsFromSendWindow;
    installIntoSendWindow();
    Form2::showModal(this, prepare);
    // The balance is read again a moment after the send window closes.
    Timer1->start();
}

void frmTaskPanel::openQuickSend()
{
    // Covers only the construction of the window. The cursor is restored before exec, so the user
    // does not work under an hourglass.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    frmSMS window(this);
    QApplication::restoreOverrideCursor();
    window.exec();
    Timer1->start();
}

void frmTaskPanel::openReports()
{
    // The hourglass stays until the reports window is in front; that window drops it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    frmAnafores window(this);
    connect(&window, &frmAnafores::programEnding, this, &frmTaskPanel::programEnded);
    std::optional<std::pair<QString, QString>> sendAgain; // the send's sender and text
    // The request arrives while the reports window is still running its own loop, so it is only
    // noted here. The send window opens after exec has returned, and the two are not stacked as
    // modal windows.
    connect(&window, &frmAnafores::sendWindowRequested, this,
            [&sendAgain](const QString &sender, const QString &text) { sendAgain.emplace(sender, text); });
    window.exec();
    if (sendAgain) {
        showSendWindow([&sendAgain](Form2 &send) {
            send.Text1->setText(sendAgain->first);
            send.Text2->setText(sendAgain->second);
        });
    }
}

void frmTaskPanel::openOrderPage()
{
    showInBrowser(webpages::pricesPage(currentHosts()));
}

void frmTaskPanel::changeLook()
{
    const looks::Look look = looks::nextLook(GetSetting(keys::StartUp, keys::Skin));
    // Applied and saved together, so the next click continues from here: "2" goes to 3 and "6"
    // back to 1.
    looks::apply(look);
    SaveSetting(keys::StartUp, keys::Skin, QString::number(look.number));
    setPanelText(4, look.displayName);
}

// The guide stays open beside the other windows; asked for again, it comes to the front.
void frmTaskPanel::openGuide()
{
    if (!m_guide) {
        // Held by the unique_ptr until loading succeeds. A guide that fails to load is destroyed
        // on return and m_guide stays null, so the next request tries again.
        auto guide = std::make_unique<GuideWindow>(this);
        if (!guide->load())
            return;
        guide->setAttribute(Qt::WA_DeleteOnClose);
        // From here Qt owns the window: it deletes itself on closing, or goes with its parent.
        m_guide = guide.release();
    }
    m_guide->show();
    m_guide->raise();
    m_guide->activateWindow();
}

void frmTaskPanel::openPhoneBook()
{
    phonebook::openPhoneBook(this);
    showNameDays(m_stripDay); // customers added or renamed may celebrate
}

void frmTaskPanel::openOptOutList()
{
    phonebook::openOptOutList(this);
}

void frmTaskPanel::createNewAccount()
{
    // Sign-in windows that are already open are closed first, so that one remains. topLevelWidgets
    // returns a list of its own, so closing windows does not disturb the loop.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<codecheck *>(window))
            window->close();
    }
    SaveSetting(keys::StartUp, keys::FirstTime, QString());
    codecheck window(this);
    // Lets the sign-in window end the whole program through the same signal that closeEvent emits.
    connect(&window, &codecheck::programEnded, this, &frmTaskPanel::programEnded);
    window.exec();
}

// Asks for a number, shows the gateway's answer and, for an unknown subscriber, offers to delete
// that number from the customers. Cancelling the input ends it without a request.
void frmTaskPanel::lookUpPortability()
{
    const std::optional<QString> number =
        Dialogs::instance().input(QStringLiteral("Δώστε αριθμό τηλεφώνου στην μορφή +3069........"),
                                  QStringLiteral("Φορητότητα"), QStringLiteral("+3069"), this);
    if (!number)
        return;
    net::Reply fetched;
    {
        // The block ends the wait cursor before a message box can appear.
        WaitCursor busy;
        fetched = fetchUrl(webpages::portabilityLookup(currentHosts(), storedAccount(), *number));
    }
    if (const AppError error = fetchError(fetched); error.number != 0) {
        showMessage(error.text(), Dialogs::Icon::Critical, QString(), this);
        return;
    }
    const QString reply = replyText(fetched.body);
    const webpages::PortabilityAnswer answer = webpages::portabilityAnswer(*number, reply);
    if (answer.isError) {
        showMessage(answer.text, Dialogs::Icon::Critical, QString(), this);
        return;
    }
    showMessage(answer.text, Dialogs::Icon::Information, QString(), this);
    // Deletion needs both conditions: the answer marks the subscriber as unknown and the user says
    // yes. For other answers the question is not asked.
    if (!answer.unknownSubscriber ||
        !askYesNo(QStringLiteral("Θέλετε ο αριθμός να διαγραφεί απο τις λίστες σας;"), QString(), this))
        return;
    // Works on the database chosen in this window, the one shown in panel 6.
    const portability::Deleted deleted = portability::deleteCustomers(m_databasePath, *number);
    if (deleted.error)
        showMessage(deleted.error->text(), Dialogs::Icon::Critical, QString(), this);
    else
        showMessage(deleted.count == 1 ? QStringLiteral("Διαγράφτηκε 1 εγγραφή")
                                       : QStringLiteral("Διαγράφτηκαν %1 εγγραφές").arg(deleted.count),
                    Dialogs::Icon::Information,
                    QString(), this);
}

// Reads the account in step with the interface: the request blocks until the reply is there. It is
// called by Timer1 and by the connect item of the task panel. Each way out stops Timer1, so the
// balance is not polled; showSendWindow and openQuickSend start the timer again when a send may
// have changed it.
void frmTaskPanel::RefreshBalance()
{
    const QString username = GetSetting(keys::StartUp, keys::Username);
    // Without a stored user name there is nothing to ask for, so the texts stay as they are and no
    // message appears.
    if (username.isEmpty()) {
        Timer1->stop();
        return;
    }
    setPanelText(4, balance::kCheckingText);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Paints the checking text at once; an ordinary update would wait for the event loop, which
    // does not run until the reply has come.
    repaint();
    const QString password = GetSetting(keys::StartUp, keys::Password);
    const RecordSet data =
        RecordSet::open(state::WebBase + QStringLiteral("/data.asp?mUsername=") + net::escapeQueryValue(username) +
                        QStringLiteral("&mPassword=") + net::escapeQueryValue(password));
    QApplication::restoreOverrideCursor();
    if (data.unreachable()) {
        showMessage(balance::kNoServerMessage, Dialogs::Icon::Critical, QString(), this);
        Timer1->stop();
        return;
    }
    // No row came back. If the request itself went well, the account has no credits to report;
    // otherwise the error is shown. Both cases set the balance to 0, while the stored prices
    // remain.
    if (data.atEnd()) {
        showMessage(data.ok() ? balance::kNoCreditsMessage : data.error().text(), Dialogs::Icon::Critical, QString(),
                    this);
        state::Balance = 0;
        Timer1->stop();
        setPanelText(4, balance::kNoCreditsText);
        wndTaskPanel->setItemCaption(kDetailsGroup, 1, balance::kZeroBalanceItem);
        return;
    }
    // Errors in single fields do not discard the reading: they are shown, and storeAccount keeps
    // the earlier value of each number that could not be read.
    const balance::AccountReading reading = balance::readAccount(data);
    for (const AppError &error : reading.errors)
        showMessage(error.text(), Dialogs::Icon::Critical, QString(), this);
    storeAccount(reading);
    Timer1->stop();
    // Only a failure of this second request is of interest here; it is reported, and the balance
    // already stored is still displayed.
    const RecordSet activity =
        RecordSet::open(state::WebBase + QStringLiteral("/checkKinisis.asp?mUsername=") + net::escapeQueryValue(username));
    if (!activity.ok())
        showMessage(activity.error().text(), Dialogs::Icon::Critical, QString(), this);

    const QLocale locale;
    wndTaskPanel->setItemCaption(kDetailsGroup, 1, balance::balanceItemText(state::Balance, locale));
    // When the account is not to show prices, the three items are emptied rather than removed, so
    // the item numbers stay valid for the next reading.
    const bool pricesShown = reading.visible == 1;
    wndTaskPanel->setItemCaption(kDetailsGroup, 2,
                                 pricesShown ? balance::priceItemText("Cosmote", state::PriceCosmote, locale) : "");
    wndTaskPanel->setItemCaption(kDetailsGroup, 3,
                                 pricesShown ? balance::priceItemText("Wind", state::PriceWind, locale) : "");
    wndTaskPanel->setItemCaption(kDetailsGroup, 4,
                                 pricesShown ? balance::priceItemText("Vodafone", state::PriceVodafone, locale) : "");
    setPanelText(4, balance::balanceBuiltText(state::Balance, locale));
    setPanelText(5, balance::usernamePanelText(username));
}

// Copies a reading into the shared state. A missing balance or price leaves the old number: with
// 12.5 stored and no balance read, 12.5 stays, but a balance read as 0 is stored as 0. The
// provider and the four Gr values are replaced each time.
void frmTaskPanel::storeAccount(const balance::AccountReading &reading)
{
    state::AccountProvider = reading.provider;
    const auto keep = [](float &value, const std::optional<float> &read) { value = read.value_or(value); };
    keep(state::Balance, reading.balance);
    keep(state::PriceCosmote, reading.priceCosmote);
    keep(state::PriceWind, reading.priceWind);
    keep(state::PriceVodafone, reading.priceVodafone);
    keep(state::PriceQ, reading.priceQ);
    state::CosmoteGr = reading.cosmoteGr;
    state::TimGr = reading.timGr;
    state::VodafoneGr = reading.vodafoneGr;
    state::QGr = reading.qGr;
}

void frmTaskPanel::changeEvent(QEvent *event)
{
    // Activation changes are reported both when the window gains and when it loses activation;
    // isActiveWindow picks the first. Wait windows still open are closed then, so none is left
    // over the main window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmWait *>(window))
                window->close();
        }
    }
    QMainWindow::changeEvent(event);
}

void frmTaskPanel::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The panel is 199 pixels wide at any window size and takes the full height of the central
    // widget.
    wndTaskPanel->setGeometry(0, 0, twips(2985), centralWidget()->height());
    // Only the width follows the window; the height stays at the 424 pixels set in buildControls.
    // In a window narrower than the margin, qMax gives 0 instead of a negative width.
    wb1->resize(qMax(0, width() - kBrowserWidthMargin), wb1->height());
}

void frmTaskPanel::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // Closing this window is a way of ending the program, and the listener to this signal is told
    // after the base class has handled the event.
    Q_EMIT programEnded();
}

} // namespace orv
