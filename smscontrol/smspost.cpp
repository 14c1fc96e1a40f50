/*
 * Posts form requests from eight name/value line edits, which are themselves the store of the
 * pairs. SendSMS, GetBalance and ViewStatus share one path: operate writes their pairs into the
 * edits, then exchange connects, reads the edits back, posts and disconnects. The surface button
 * joins that path at exchange with its own server and script. A host can also drive the engine
 * itself, calling Connect before PostRequest and adding pairs at any point before the post. One
 * flag turns away nested requests while PostRequest runs pending events.
 */
#include "smscontrol/smspost.h"

#include "common/net/codepage.h"
#include "common/net/formtext.h"
#include "common/net/http.h"
#include "common/ui/dialogs.h"
#include "smscontrol/gatewayhost.h"
#include "smscontrol/pairfields.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <array>
#include <functional>

namespace orv {

namespace {

const QString kAgentName = QStringLiteral("SMSHalberd");
const QString kFormContentType = QStringLiteral("application/x-www-form-urlencoded");
const QString kSendScript = QStringLiteral("/sms/halberd.asp");
const QString kBalanceScript = QStringLiteral("/sms/balance.asp");
const QString kStatusScript = QStringLiteral("/sms/viewstatus.asp");

// Message boxes of the control. The first letter of the two "Aδύνατη" texts is the Latin A.
const QString kCheckValuesTitle = QStringLiteral("Check Your Values");
const QString kCannotConnect = QStringLiteral("Αδύνατη η σύνδεση με τον Vellamo Software SMS Halberd");
const QString kCannotSend = QStringLiteral("Aδύνατη η αποστολή, επικοινωνήστε με τον διαχειριστή σας");
const QString kCannotCommunicate = QStringLiteral("Aδύνατη η επικοινωνία");
const QString kSurfaceCannotConnect = QStringLiteral("Failed to connect to server");
const QString kSurfaceCannotPost = QStringLiteral("Failed to post response to html or script page");
const QString kSurfaceDone = QStringLiteral("done");

// Counts finished constructions less destructions; the library's unload check reads it through
// liveInstances.
int g_liveInstances = 0;

// Text and title of a failure box, passed down so that exchange can serve callers with different
// wording.
struct ErrorBox
{
    QString text;
    QString title; // empty: the host's default title
};

} // namespace

// State and request logic behind the control. The public engine methods work on the same handles
// and pair list, so a call to an operation replaces whatever a host had set up by hand.
class SMSPostPrivate
{
public:
    explicit SMSPostPrivate(SMSPost *control) : q(control) {}

    void buildSurface();
    // Reads the pairs from the line edits; no other copy is kept between operations.
    sms::PairFields fields() const;
    void setFields(const sms::PairFields &fields);
    sms::MessageProperties messageProperties() const;

    // One of the three operations: writes its pairs, posts them to `script` on the gateway host.
    void operate(const std::function<void(sms::PairFields &)> &writePairs, const QString &script,
                 const ErrorBox &postFailed);
    // Click of cmdConnect: the send pairs, posted to the server and script typed into the surface.
    void postFromSurface();
    // Connect, post the counting pairs, Disconnect; one box for whichever step fails.
    void exchange(const QString &serverName, const QString &scriptName, const ErrorBox &connectFailed,
                  const ErrorBox &postFailed);
    void showError(const ErrorBox &box);

    void beginBusy();
    void endBusy();

    SMSPost *q;

    // Property values wait here until an operation copies them into the pairs; setting one does
    // not touch the surface.
    QString userName, scheduled, password, from, to, message, validity, requestType, response;
    // Server and script of the last operation (not the surface fields).
    QString server, script;

    // Filled by AddNameValue or by exchange. Connect, PostRequest and Disconnect do not empty it,
    // so pairs a host added stay for its next post until an operation clears them.
    sms::FormPairList pairList;
    // Handles of one exchange; released in reverse order by Disconnect.
    std::unique_ptr<net::HttpClient> client;
    // Opened from the client, which therefore has to be created first; the request is opened from
    // this connection in turn.
    std::unique_ptr<net::HttpConnection> connection;
    std::unique_ptr<net::HttpRequest> request;

    // True while this control has its own wait pointer pushed, which keeps each push matched by
    // one pop.
    bool busyCursor = false;
    // True while PostRequest lets pending events run; a call of the control then does nothing.
    bool pumpingEvents = false;

    QLineEdit *txtServer = nullptr;
    QLineEdit *txtScript = nullptr;
    std::array<QLineEdit *, sms::kPairCount> txtName{};
    std::array<QLineEdit *, sms::kPairCount> txtValue{};
    std::array<QRadioButton *, 2> optRequestType{};
    QPushButton *cmdConnect = nullptr;
    QPushButton *cmdExit = nullptr;
};

// Creates the widgets, fills them, then connects the signals. The object names combine a fixed
// stem and the index, such as txtName0 to txtName7, so a widget can be found by name.
void SMSPostPrivate::buildSurface()
{
    auto *layout = new QGridLayout(q);
    auto addLabel = [this, layout](const char *name, const QString &caption, int row, int column) {
        auto *label = new QLabel(caption, q);
        label->setObjectName(QLatin1String(name));
        layout->addWidget(label, row, column);
    };
    auto addEdit = [this](const QString &name) {
        auto *edit = new QLineEdit(q);
        edit->setObjectName(name);
        return edit;
    };

    addLabel("lblServer", QStringLiteral("Server"), 0, 0);
    txtServer = addEdit(QStringLiteral("txtServer"));
    layout->addWidget(txtServer, 0, 1);
    addLabel("lblScript", QStringLiteral("Script"), 1, 0);
    txtScript = addEdit(QStringLiteral("txtScript"));
    layout->addWidget(txtScript, 1, 1);
    addLabel("lblName", QStringLiteral("Name"), 2, 0);
    addLabel("lblValue", QStringLiteral("Value"), 2, 1);
    for (int i = 0; i < sms::kPairCount; ++i) {
        txtName[i] = addEdit(QStringLiteral("txtName%1").arg(i));
        txtValue[i] = addEdit(QStringLiteral("txtValue%1").arg(i));
        // Rows 0 to 2 hold server, script and the column captions, so the eight pairs take rows 3
        // to 10, the request type row 11 and the buttons row 12.
        layout->addWidget(txtName[i], 3 + i, 0);
        layout->addWidget(txtValue[i], 3 + i, 1);
    }

    auto *requestType = new QGroupBox(QStringLiteral("Request Type"), q);
    requestType->setObjectName(QStringLiteral("fraRequestType"));
    auto *requestTypeLayout = new QHBoxLayout(requestType);
    const std::array<QString, 2> methods = {QStringLiteral("POST"), QStringLiteral("GET")};
    for (int i = 0; i < 2; ++i) {
        optRequestType[i] = new QRadioButton(methods[i], requestType);
        optRequestType[i]->setObjectName(QStringLiteral("optRequestType%1").arg(i));
        requestTypeLayout->addWidget(optRequestType[i]);
    }
    optRequestType[0]->setChecked(true);
    layout->addWidget(requestType, 3 + sms::kPairCount, 0, 1, 2);

    cmdConnect = new QPushButton(QStringLiteral("Post Request"), q);
    cmdConnect->setObjectName(QStringLiteral("cmdConnect"));
    cmdExit = new QPushButton(QStringLiteral("Exit"), q);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    layout->addWidget(cmdConnect, 4 + sms::kPairCount, 0);
    layout->addWidget(cmdExit, 4 + sms::kPairCount, 1);

    // Filled before the signals are connected, so no handler runs yet; the two Enable calls at the
    // end set the first state instead.
    setFields(sms::freshPairFields());

    QObject::connect(txtServer, &QLineEdit::textChanged, q, &SMSPost::EnableRequest);
    QObject::connect(txtScript, &QLineEdit::textChanged, q, &SMSPost::EnableRequest);
    QObject::connect(txtServer, &QLineEdit::textChanged, q, &SMSPost::EnableRequestMethod);
    QObject::connect(txtScript, &QLineEdit::textChanged, q, &SMSPost::EnableRequestMethod);
    for (int i = 0; i < sms::kPairCount; ++i) {
        // Each lambda needs its own value field, so the pointer is captured by value; the field is
        // also the context object, which ends the connection when it is destroyed.
        QLineEdit *value = txtValue[i];
        // The account password lands in a value field: shown masked, sent as typed.
        QObject::connect(txtName[i], &QLineEdit::textChanged, value, [value](const QString &name) {
            // Trimmed and without case, so the "Password" that the send and balance writers put in
            // pair 1 matches as well as a name typed by hand.
            const bool secret = name.trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) == 0;
            value->setEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
        });
        QObject::connect(txtName[i], &QLineEdit::textChanged, q, &SMSPost::EnableRequestMethod);
        QObject::connect(txtValue[i], &QLineEdit::textChanged, q, &SMSPost::EnableRequestMethod);
    }
    QObject::connect(cmdConnect, &QPushButton::clicked, q, [this] { postFromSurface(); });
    // Unloading the control: a host keeps it in a QPointer or a parent and sees it go.
    QObject::connect(cmdExit, &QPushButton::clicked, q, &QObject::deleteLater);
    q->EnableRequest();
    q->EnableRequestMethod();
}

sms::PairFields SMSPostPrivate::fields() const
{
    sms::PairFields result;
    for (int i = 0; i < sms::kPairCount; ++i)
        result[i] = {txtName[i]->text(), txtValue[i]->text()};
    return result;
}

// The name goes in before its value, so a password field is already masked when its text arrives.
// Changed texts raise the signals that refresh the request type buttons.
void SMSPostPrivate::setFields(const sms::PairFields &fields)
{
    for (int i = 0; i < sms::kPairCount; ++i) {
        txtName[i]->setText(fields[i].name);
        txtValue[i]->setText(fields[i].value);
    }
}

sms::MessageProperties SMSPostPrivate::messageProperties() const
{
    return {userName, password, from, to, message, validity, scheduled};
}

// Common path of the three operations. The pairs travel through the line edits: exchange reads
// them from there, so setFields has to come before it.
void SMSPostPrivate::operate(const std::function<void(sms::PairFields &)> &writePairs, const QString &scriptName,
                             const ErrorBox &postFailed)
{
    // An operation started by an event inside PostRequest would overwrite the fields and the pair
    // list of the one still running.
    if (pumpingEvents)
        return;
    beginBusy();
    // Starting from the present fields lets a writer that sets one or two pairs leave the others
    // as they are.
    sms::PairFields current = fields();
    writePairs(current);
    setFields(current);
    server = sms::gatewayHost();
    script = scriptName;
    exchange(server, script, {kCannotConnect, kCheckValuesTitle}, postFailed);
    // Does nothing when PostRequest or showError has already restored the pointer.
    endBusy();
}

void SMSPostPrivate::postFromSurface()
{
    // The button state is checked again here, so a blank server or script starts no exchange.
    if (pumpingEvents || !cmdConnect->isEnabled())
        return;
    beginBusy();
    sms::PairFields current = fields();
    sms::writeSendSmsPairs(current, messageProperties());
    setFields(current);
    exchange(txtServer->text(), txtScript->text(), {kSurfaceCannotConnect, kCheckValuesTitle},
             {kSurfaceCannotPost, kCheckValuesTitle});
    endBusy();
    Dialogs::instance().message({kSurfaceDone, QString(), Dialogs::Icon::None, Dialogs::Buttons::Ok, {}}, q);
}

// One complete round: connect, take the counting pairs, post, disconnect. A failed step shows its
// own box, and the handles are released on each path.
void SMSPostPrivate::exchange(const QString &serverName, const QString &scriptName, const ErrorBox &connectFailed,
                              const ErrorBox &postFailed)
{
    // Cleared before connecting, so a failed connection leaves no pairs of an earlier request
    // behind.
    pairList.clear();
    if (!q->Connect(serverName)) {
        showError(connectFailed);
    } else {
        // Replaces the whole list, so pairs a host added through AddNameValue are not part of an
        // operation's post.
        pairList = sms::countingPairs(fields());
        if (!q->PostRequest(scriptName))
            showError(postFailed);
    }
    q->Disconnect();
}

void SMSPostPrivate::showError(const ErrorBox &box)
{
    // The pointer is back to normal while the user reads the box.
    endBusy();
    Dialogs::instance().message({box.text, box.title, Dialogs::Icon::Critical, Dialogs::Buttons::Ok, {}}, q);
}

void SMSPostPrivate::beginBusy()
{
    // Qt stacks override cursors; a second push with a single pop would leave the wait pointer on
    // for the whole application.
    if (busyCursor)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busyCursor = true;
}

// Pops only the pointer this control pushed, never one of its host.
void SMSPostPrivate::endBusy()
{
    if (!busyCursor)
        return;
    QApplication::restoreOverrideCursor();
    busyCursor = false;
}

// The surface is built in the body because it calls back into EnableRequest and
// EnableRequestMethod, which need the private object already in place.
SMSPost::SMSPost(QWidget *parent) : QWidget(parent), d(std::make_unique<SMSPostPrivate>(this))
{
    d->buildSurface();
    ++g_liveInstances;
}

SMSPost::~SMSPost()
{
    // Handles go first, then the wait pointer, which belongs to the application and would
    // otherwise outlast the control.
    Disconnect();
    d->endBusy();
    --g_liveInstances;
}

int SMSPost::liveInstances()
{
    return g_liveInstances;
}

// Opens a client and a connection for later posts, dropping any earlier ones. The pair list is
// left alone, so a host may add pairs before or after this call.
bool SMSPost::Connect(const QString &ServerName, const QString &ProxyName)
{
    if (d->pumpingEvents)
        return false;
    Disconnect();
    d->client = std::make_unique<net::HttpClient>(kAgentName, ProxyName);
    d->connection = net::HttpConnection::open(*d->client, ServerName);
    if (!d->connection) {
        // Releases the client too, so a failed attempt leaves no half-open state.
        Disconnect();
        return false;
    }
    return true;
}

void SMSPost::Disconnect()
{
    // PostRequest still has to read from its request after the events have run, so a nested call
    // must not release it.
    if (d->pumpingEvents)
        return;
    d->request.reset();
    d->connection.reset();
    d->client.reset();
}

// Sends the pair list and collects the whole reply. True means the request was sent and its reply
// stored; on failure SMSResponse keeps its earlier text and the connection is closed, so a host
// has to call Connect again before another try.
bool SMSPost::PostRequest(const QString &ScriptName)
{
    if (d->pumpingEvents)
        return false;
    // A host calling this directly gets the hourglass too; an operation has already set it.
    const bool ownBusy = !d->busyCursor;
    d->beginBusy();
    // Every post of the control is a POST, whatever the host set.
    d->requestType = QStringLiteral("POST");
    // The previous request is released before a new one is opened on the same connection.
    d->request.reset();
    // Without a connection the request stays null and takes the same failure path as a failed open
    // or send.
    if (d->connection)
        d->request = net::HttpRequest::open(*d->connection, d->requestType.toLatin1(), ScriptName);
    if (!d->request || !d->request->send(kFormContentType, d->pairList.queryString())) {
        Disconnect();
        // Inside an operation the pointer is left to showError; here only a pointer pushed by this
        // call is popped.
        if (ownBusy)
            d->endBusy();
        return false;
    }

    // The flag covers exactly the event run: clicks and host calls handled in it find the control
    // busy, and the reply is read after it is lowered.
    d->pumpingEvents = true;
    QCoreApplication::processEvents();
    d->pumpingEvents = false;

    QString reply;
    char piece[net::kReadPieceBytes];
    // Windows-1253 uses one byte per character, so a piece boundary cannot split one and each
    // piece can be decoded alone. A count of zero or less ends the loop.
    for (qint64 n; (n = d->request->read(piece, sizeof piece)) > 0;)
        reply += codepage::fromWindows1253(QByteArray(piece, int(n)));
    // Restores the pointer whoever pushed it, this call or the operation around it, since the
    // reply is complete.
    d->endBusy();
    d->response = reply;
    return true;
}

void SMSPost::AddNameValue(const QString &sKey, const QString &sValue)
{
    // Both parts are encoded before they are stored, since queryString encodes nothing; duplicates
    // are therefore compared on the encoded name.
    d->pairList.add(net::encodeFormText(sKey), net::encodeFormText(sValue));
}

// The request type buttons need a server, a script and at least one counting pair. Runs on each
// change of those fields.
void SMSPost::EnableRequestMethod()
{
    const sms::PairFields current = d->fields();
    const bool anyPair = std::any_of(current.cbegin(), current.cend(), sms::pairCounts);
    const bool enabled =
        anyPair && !d->txtServer->text().trimmed().isEmpty() && !d->txtScript->text().trimmed().isEmpty();
    for (QRadioButton *option : d->optRequestType)
        option->setEnabled(enabled);
}

// Pairs are not required here, unlike for the request type buttons: a click writes the send pairs
// itself.
void SMSPost::EnableRequest()
{
    d->cmdConnect->setEnabled(!d->txtServer->text().trimmed().isEmpty() && !d->txtScript->text().trimmed().isEmpty());
}

// clang-format off
QString SMSPost::UserName() const { return d->userName; }
void SMSPost::setUserName(const QString &value) { d->userName = value; }
QString SMSPost::Scheduled() const { return d->scheduled; }
void SMSPost::setScheduled(const QString &value) { d->scheduled = value; }
QString SMSPost::Password() const { return d->password; }
void SMSPost::setPassword(const QString &value) { d->password = value; }
QString SMSPost::From() const { return d->from; }
void SMSPost::setFrom(const QString &value) { d->from = value; }
QString SMSPost::sTo() const { return d->to; }
void SMSPost::setSTo(const QString &value) { d->to = value; }
QString SMSPost::Message() const { return d->message; }
void SMSPost::setMessage(const QString &value) { d->message = value; }
QString SMSPost::Validity() const { return d->validity; }
void SMSPost::setValidity(const QString &value) { d->validity = value; }
// clang-format on

QVariant SMSPost::SendSMS()
{
    // The values are copied before any event can run. The lambda may hold a reference to the copy
    // because operate calls it before returning.
    const sms::MessageProperties properties = d->messageProperties();
    d->operate([&properties](sms::PairFields &f) { sms::writeSendSmsPairs(f, properties); }, kSendScript,
               {kCannotSend, kCheckValuesTitle});
    return {};
}

// clang-format off
QString SMSPost::sRequestType() const { return d->requestType; }
// A value set here lasts until the next post, which stores "POST" in its place.
void SMSPost::setSRequestType(const QString &value) { d->requestType = value; }
QString SMSPost::SMSResponse() const { return d->response; }
void SMSPost::setSMSResponse(const QString &value) { d->response = value; }
// clang-format on

QVariant SMSPost::GetBalance()
{
    const sms::MessageProperties properties = d->messageProperties();
    // The empty title leaves the box with the default one.
    d->operate([&properties](sms::PairFields &f) { sms::writeGetBalancePairs(f, properties); }, kBalanceScript,
               {kCannotCommunicate, QString()});
    return {};
}

// Writes pair 0 alone. On a new control that replaces "mailtext", so the post is just msgid=<id>;
// after another operation the counting pairs it left in 1 to 7 go along. A blank id does not count
// and is left out.
QVariant SMSPost::ViewStatus(const QString &msgID)
{
    d->operate([&msgID](sms::PairFields &f) { sms::writeViewStatusPairs(f, msgID); }, kStatusScript,
               {kCannotCommunicate, QString()});
    return {};
}

} // namespace orv
