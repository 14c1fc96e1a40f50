/*
 * Runs the sign-in window, where a user either enters an existing account or registers a new one.
 * Both ways ask the account host first and read the answer as a record set: for sign-in a record
 * means the account exists, for sign-up a record means the user name or contact is already taken.
 * Success stores the user name for the next start and enables the enter button; a sign-in also
 * stores the password and balance and goes straight on to the main window. The outcome leaves
 * through the signals mainWindowRequested and programEnded.
 */
#include "app/shell/signin_window.h"

#include "app/gateway/form_request.h"
#include "app/gateway/programstate.h"
#include "app/gateway/record_set.h"
#include "app/shell/balance_rules.h"
#include "common/ui/centring.h"
#include "app/shell/pictures.h"
#include "app/shell/signin_rules.h"
#include "app/shell/webpages.h"
#include "app/storage/settings.h"
#include "common/ui/desktop.h"
#include "common/ui/dialogs.h"
#include "common/ui/linklabel.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace orv {

namespace {

// The caption is shown as rich text so that the star can have its own colour; markup characters in
// a caption would therefore be interpreted too.
QLabel *marked(const QString &caption, const char *colour, QWidget *parent)
{
    auto *label =
        new QLabel(caption + QStringLiteral(" <span style=\"color:%1\">*</span>").arg(QLatin1String(colour)), parent);
    label->setTextFormat(Qt::RichText);
    return label;
}

// Scales the label's own font, so the note follows the desktop's font size: 10 points become 8.5.
QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);
    return label;
}

QLineEdit *box(const char *objectName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(objectName));
    return edit;
}

} // namespace

void readGatewayHost()
{
    if (!state::GatewayHost.isEmpty())
        return;
    const QString stored = GetSetting(keys::StartUp, keys::HalberdServer);
    state::GatewayHost = stored.isEmpty() ? kDefaultGatewayHost : stored;
    state::WebBase = QStringLiteral("http://") + state::GatewayHost + QStringLiteral("/sms");
}

// The account host is read once here and used for the checks and the recovery page; it is a
// separate setting from the gateway host. The two build functions create the boxes and buttons
// that the connections and the prefilled texts further down rely on, so they have to run before
// those.
codecheck::codecheck(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_accountHost(settingOr(keys::WebHost, kDefaultWebHost))
{
    setObjectName(QStringLiteral("codecheck"));
    setWindowTitle(QStringLiteral("Είσοδος Orvanta"));

    auto *banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("Image1"));
    banner->setPixmap(pictures::image(QStringLiteral("banner.png")));
    banner->setScaledContents(true);
    banner->setFixedHeight(70);
    auto *welcome = new QLabel(QStringLiteral("Καλωσήλθατε στο Orvanta. Βεβαιωθείτε ότι έχετε σύνδεση στο Internet "
                                              "για να συνεχίσετε"),
                               this);
    welcome->setObjectName(QStringLiteral("Label1"));
    welcome->setWordWrap(true);

    auto *halves = new QHBoxLayout;
    halves->addWidget(buildExistingUser(), 0, Qt::AlignTop);
    halves->addWidget(buildNewUser());

    Command5 = new QPushButton(QStringLiteral("Είσοδος"), this);
    Command5->setObjectName(QStringLiteral("Command5"));
    // Stays disabled until a sign-in or a sign-up has succeeded.
    Command5->setEnabled(false);
    Command6 = new QPushButton(QStringLiteral("Εξοδος"), this);
    Command6->setObjectName(QStringLiteral("Command6"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command5);
    buttons->addWidget(Command6);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    m_statusPanel = new QLabel(StatusBar1);
    m_statusPanel->setObjectName(QStringLiteral("StatusBar1Panel1"));
    StatusBar1->addWidget(m_statusPanel, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 6, 12, 6);
    body->addWidget(welcome);
    body->addLayout(halves);
    body->addLayout(buttons);
    layout->addLayout(body);
    layout->addWidget(StatusBar1);
    // The layout dictates the window's size, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command8, &QPushButton::clicked, this, &codecheck::Command8_Click);
    connect(Command7, &QPushButton::clicked, this, &codecheck::Command7_Click);
    connect(Command5, &QPushButton::clicked, this, &codecheck::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &codecheck::Command6_Click);
    connect(Label14, &LinkLabel::clicked, this, &codecheck::Label14_Click);
    // Routes the events of the new user name box through eventFilter() below.
    Text7->installEventFilter(this);

    readGatewayHost();
    Text5->setText(GetSetting(keys::StartUp, keys::Username));
    Text6->setText(GetSetting(keys::StartUp, keys::Password));
    // The size has to be final before centring, which would otherwise work with the wrong
    // measurements.
    adjustSize();
    centreOnScreen(*this);
}

QWidget *codecheck::buildExistingUser()
{
    auto *frame = new QGroupBox(QStringLiteral("Υπάρχοντες χρήστες"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    Text5 = box("Text5", frame);
    Text6 = box("Text6", frame);
    Text6->setEchoMode(QLineEdit::Password);
    Text6->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*" for each character
    Command8 = new QPushButton(QStringLiteral("Είσοδος"), frame);
    Command8->setObjectName(QStringLiteral("Command8"));
    Label14 = new LinkLabel(QStringLiteral("Ξέχασα τα στοιχεία μου"), frame);
    Label14->setObjectName(QStringLiteral("Label14"));
    Label14->setStyleSheet(QStringLiteral("color: #00007f; text-decoration: underline;"));
    Label14->setCursor(Qt::PointingHandCursor);
    auto *form = new QFormLayout(frame);
    form->addRow(QStringLiteral("Username:"), Text5);
    form->addRow(QStringLiteral("Password:"), Text6);
    // The empty caption keeps the button in the column of the text boxes.
    form->addRow(QString(), Command8);
    form->addRow(QString(), Label14);
    frame->setMinimumWidth(260);
    return frame;
}

// Qt's tab order follows the order in which widgets are created, so the boxes are made in the
// order of the form's rows. That is why Text12, the e-mail, comes before Text11, the mobile. A new
// row needs its box created at the matching place.
QWidget *codecheck::buildNewUser()
{
    auto *frame = new QGroupBox(QStringLiteral("Νέος χρήστης"), this);
    frame->setObjectName(QStringLiteral("Frame2"));
    Text7 = box("Text7", frame);
    Text8 = box("Text8", frame);
    Text9 = box("Text9", frame);
    Text10 = box("Text10", frame);
    Text12 = box("Text12", frame);
    Text11 = box("Text11", frame);
    txtafm = box("txtafm", frame);
    txtdoy = box("txtdoy", frame);
    txtjob = box("txtjob", frame);
    Command7 = new QPushButton(QStringLiteral("Εγγραφή"), frame);
    Command7->setObjectName(QStringLiteral("Command7"));
    auto *form = new QFormLayout(frame);
    form->addRow(QStringLiteral("Username:"), Text7);
    form->addRow(QStringLiteral("Επωνυμία:"), Text8);
    form->addRow(QStringLiteral("Διεύθυνση:"), Text9);
    form->addRow(QStringLiteral("Πόλη:"), Text10);
    form->addRow(marked(QStringLiteral("Email:"), "blue", frame), Text12);
    form->addRow(marked(QStringLiteral("Κινητό Τηλ.:"), "blue", frame), Text11);
    form->addRow(QString(), note(QStringLiteral("Θα αποσταλεί ο κωδικός εισόδου"), frame));
    form->addRow(marked(QStringLiteral("ΑΦΜ:"), "red", frame), txtafm);
    form->addRow(marked(QStringLiteral("ΔΟΥ:"), "red", frame), txtdoy);
    form->addRow(marked(QStringLiteral("Επάγγελμα:"), "red", frame), txtjob);
    // The label recognises the markup by itself, so the star appears in red as in the captions it
    // explains.
    form->addRow(QString(), note(QStringLiteral("<span style=\"color:red\">*</span> αν επιθυμείτε τιμολόγιο"), frame));
    form->addRow(QString(), Command7);
    frame->setMinimumWidth(340);
    return frame;
}

// Returning true consumes the key press before the box sees it; other events go on to the base
// class.
bool codecheck::eventFilter(QObject *watched, QEvent *event)
{
    // A new user name never holds a blank: the key is dropped as it is typed.
    if (watched == Text7 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->text() == QLatin1String(" "))
        return true;
    return QDialog::eventFilter(watched, event);
}

// QDialog calls this for Escape and for a close request, so the empty body keeps the window open.
// The ways out call done() directly, which does not pass through here; code that wants to close
// the window must do the same.
void codecheck::reject()
{
    // No close box: only "Εξοδος" or a sign-in leaves the window.
}

// Signs in with the typed details. A failed request and an unknown account each show a message and
// return before anything is stored, so earlier settings survive a mistyped password.
void codecheck::Command8_Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const RecordSet account = RecordSet::open(signin::signInCheckUrl(m_accountHost, Text5->text(), Text6->text()));
    // The wait cursor is taken off before any message box appears, and each override needs exactly
    // one restore.
    QApplication::restoreOverrideCursor();
    if (!account.ok()) {
        showMessage(account.error().text(), Dialogs::Icon::Critical, QString(), this);
        return;
    }
    // The request worked but returned no record: no account matches this user name and password.
    if (account.atEnd()) {
        showMessage(QStringLiteral("Ο χρήστης ή ο κωδικός δεν υπάρχει. Ελέγξτε τα στοιχεία εισόδου"),
                    Dialogs::Icon::Critical, QString(), this);
        return;
    }
    const QString amount = account.field(QStringLiteral("Amount")).toString();
    showMessage(QStringLiteral("Ο λογαριασμός βρέθηκε. Το υπόλοιπό σας είναι ") + amount + QStringLiteral(" €"),
                Dialogs::Icon::Information, QString(), this);
    m_statusPanel->setText(QStringLiteral("Διαθέσιμο ποσό : ") + amount);
    // The messages show the amount as the server wrote it, while the program keeps it as a number;
    // an amount that cannot be read counts as 0.
    state::Balance = float(balance::readDecimal(account.field(QStringLiteral("Amount"))).value_or(0));
    // With a valid account found, registering another one from this window is switched off.
    Command7->setEnabled(false);
    SaveSetting(keys::StartUp, keys::Username, Text5->text());
    SaveSetting(keys::StartUp, keys::Password, Text6->text());
    Command5->setEnabled(true);
    openMainWindow();
}

// Registers a new account: the user name must be free, then the form complete, then the mobile and
// e-mail unknown. Only after these checks is the sign-up posted. The user name is asked about
// first, so a taken name is reported even when the rest of the form is still empty.
void codecheck::Command7_Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Early exits before the post go through this helper, which restores the cursor and then shows
    // the message. A new check placed there must leave through it too, or the wait cursor stays
    // on.
    const auto stop = [this](const QString &message) {
        QApplication::restoreOverrideCursor();
        showMessage(message, Dialogs::Icon::Critical, QString(), this);
    };
    // The values are matched to the members by position, so this order must follow NewAccount:
    // e-mail (Text12) stands before mobile (Text11), although the box numbers run the other way.
    const signin::NewAccount account{Text7->text(),  Text8->text(),  Text9->text(),  Text10->text(), Text12->text(),
                                     Text11->text(), txtafm->text(), txtdoy->text(), txtjob->text()};
    const RecordSet taken = RecordSet::open(signin::usernameTakenUrl(m_accountHost, account.username));
    if (!taken.ok())
        return stop(taken.error().text());
    if (!taken.atEnd())
        return stop(QStringLiteral("Ο χρήστης ") + account.username +
                    QStringLiteral(" υπάρχει. Επιλέξτε άλλο Username"));
    if (!signin::isComplete(account))
        return stop(QStringLiteral("Συμπληρώστε όλα τα στοιχεία της φόρμας εγγραφής"));
    const RecordSet known = RecordSet::open(signin::contactTakenUrl(m_accountHost, account.mobile, account.email));
    if (!known.ok())
        return stop(known.error().text());
    if (!known.atEnd()) {
        return stop(QStringLiteral("Για τo κινητό τηλέφωνο ή το email που δηλώσατε υπάρχει ήδη λογαριασμός. Αν δεν "
                                   "θυμάστε τα στοιχεία εισόδου επικοινωνήστε με την Vellamo Software"));
    }

    // The flag covers the whole exchange, from unloading the previous request engine to the return
    // of clickConnect(). Nothing between setting and clearing it may return early, or the program
    // would go on believing that a sign-up is running.
    state::SignUpInProgress = true;
    unloadFrmConnect();
    FormRequestEngine &engine = frmConnect();
    const auto pairs = signin::signUpPairs(account);
    // Position i in the list becomes field i of the request, so "Username" goes to 0 and "device"
    // to 9.
    for (int i = 0; i < pairs.size(); ++i) {
        engine.setTxtName(i, pairs[i].first);
        engine.setTxtValue(i, pairs[i].second);
    }
    engine.clickConnect();
    state::SignUpInProgress = false;

    QApplication::restoreOverrideCursor();
    // No server took the sign-up: no account was made, so none is announced or remembered.
    if (engine.cannotConnect()) {
        showMessage(kCannotConnectText, Dialogs::Icon::Critical, kCannotConnectTitle, this);
        return;
    }
    showMessage(QStringLiteral("Ο λογαριασμός δημιουργήθηκε. Εισέλθετε τώρα στην εφαρμογή και εισάγετε σαν κωδικό "
                               "εισόδου τον κωδικό που θα λάβετε στο κινητό σας και στο email σας.\nΑν δεν λάβετε "
                               "μήνυμα, τότε μη διστάσετε να επικοινωνήστε με την Vellamo Software.\nΈχετε την "
                               "δυνατότητα για 5 δοκιμαστικά μηνύματα"),
                Dialogs::Icon::Information, QString(), this);
    // Just the user name is remembered, because the password reaches the user later by phone and
    // e-mail and has to be typed in then.
    SaveSetting(keys::StartUp, keys::Username, account.username);
    Command5->setEnabled(true);
}

void codecheck::Command5_Click()
{
    openMainWindow();
}

// Ends with done() because reject() does nothing in this window. The signal goes out first, so
// directly connected receivers run while the window is still open.
void codecheck::Command6_Click()
{
    Q_EMIT programEnded();
    done(QDialog::Rejected);
}

void codecheck::Label14_Click()
{
    // Of the four values the page address takes, just the third, the account host, is given; the
    // others stay empty.
    ShellOpen(QStringLiteral("open"), webpages::accountRecoveryPage({QString(), QString(), m_accountHost, QString()}));
}

// Shared by the sign-in and the enter button. The window closes before the signal goes out, so it
// is already hidden when a directly connected receiver brings up the main window.
void codecheck::openMainWindow()
{
    done(QDialog::Accepted);
    Q_EMIT mainWindowRequested();
}

} // namespace orv
