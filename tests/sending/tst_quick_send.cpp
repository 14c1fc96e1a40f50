/*
 * Drives the quick-send window by its widgets against a sandboxed gateway, then compares what the
 * user, the gateway and the database got. A usual test calls openWindow(), which waits for the
 * available amount, then compose() to fill the boxes and clickSend() to post, and reads the
 * outcome from the dialogs shown, the posted form, the MESSAGES rows and the log file. Settings,
 * the state variables and the request object are global, so init() and cleanup() reset them around
 * the tests. The later tests reach quick sending from the send window and from a large run.
 */
#include "app/gateway/form_request.h"
#include "app/gateway/programstate.h"
#include "app/sending/message_text_edit.h"
#include "app/sending/number_check.h"
#include "app/sending/quick_list_send.h"
#include "app/sending/quick_send_rules.h"
#include "app/sending/opt_out_queue.h"
#include "app/sending/quick_send_window.h"
#include "app/sending/saved_messages_window.h"
#include "app/sending/send_window.h"
#include "app/storage/quiet_hours.h"
#include "common/ui/linklabel.h"
#include "common/ui/scripteddialogs.h"
#include "net/testserver.h"
#include "number_forms.h"
#include "quicksend_fixture.h"

#include <QApplication>
#include <QSignalSpy>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

using namespace orv;
using namespace orv::testing;

class TestQuickSend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void singleSendPostsLogsAndRecordsRow();
    void narrowViewHidesTheWholeList();
    void typedNumberGoesOutInItsNormalForm();
    void placeholdersAreRemovedOrNothingIsSent();
    void scheduledSingleSendCarriesDelayUntil();
    void listSendNormalisesNumbersAndCountsAnswered();
    void listSendPostsTheFormOfAQuickSend();
    void optedOutNumbersGetNoQuickMessage();
    void listedNumberInAnyWrittenFormGetsNoQuickMessage_data();
    void listedNumberInAnyWrittenFormGetsNoQuickMessage();
    void postWithoutReplyRecordsNothing_data();
    void postWithoutReplyRecordsNothing();
    void availableAmountGuardsTheSend_data();
    void availableAmountGuardsTheSend();
    void longLogOffersDeletion_data();
    void longLogOffersDeletion();
    void closeKeepsChangedTextAsSavedMessage();
    void savedMessageRoundTripThroughPicker();
    void savedMessagesTravelBetweenBothWindows();
    void sendWindowNumberCheckUsesTheWindow();
    void largeRunSendsTestMessageThroughQuickSend();

private:
    // The window, shown, after its first reading of the available amount.
    std::unique_ptr<frmSMS> openWindow();
    void compose(frmSMS &window, const QString &number, const QString &list = QString());
    QString pair(const QString &name) const;
    QStringList sentRows() const;
    // Answers the picker that the next modal loop opens with the newest saved message.
    void pickNewestWhenPickerOpens(bool *picked);

    // Set by init(). Messages pile up in it, so tests call clear() just before the step whose
    // messages they compare.
    ScriptedDialogs *m_dialogs = nullptr;
    std::unique_ptr<Sandbox> m_sandbox;
};

void TestQuickSend::init()
{
    // The expected amounts are in Greek form, such as 50,00 € with a decimal comma, whatever the
    // machine's own locale.
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    m_dialogs = ScriptedDialogs::install();
    freshDefaultDatabase();
    // The log is a plain file beside the database, so a fresh database does not empty it. Tests
    // that expect no log would trip over one left by an earlier send.
    QFile::remove(folders::dataFile(quicksend::LogFileName));
    // The window fills its boxes from these settings when it opens, and
    // postWithoutReplyRecordsNothing() changes the timeout; blank values keep one test's leftovers
    // out of the next.
    for (const QString &key : {keys::Originator, keys::MessageText, keys::QuickNumber, keys::HttpTimeout})
        SaveSetting(keys::StartUp, key, QString());
    state::QuickReplyId = state::ListReplyId = QString();
    state::SendOrigin = SendOrigin::None;
    // These tests send at whatever hour they run: no quiet hours in their way.
    QuietHours{QTime(0, 0), QTime(0, 0)}.save();
    m_sandbox = std::make_unique<Sandbox>();
    signInTo(*m_sandbox);
}

void TestQuickSend::cleanup()
{
    // The request object is global and outlives a test, so it is dropped before the gateway it has
    // been posting to.
    unloadFrmRequest();
    m_sandbox.reset();
}

std::unique_ptr<frmSMS> TestQuickSend::openWindow()
{
    auto window = std::make_unique<frmSMS>();
    window->show();
    // The first activation reads the amount once the window is up; it ends with the label
    // filled or with a message.
    const qsizetype shownBefore = m_dialogs->shown().size();
    (void)QTest::qWaitFor([&] { return !window->Label14->text().isEmpty() || m_dialogs->shown().size() > shownBefore; },
                          10000);
    // A wait that runs out after 10000 ms is not reported here: QVERIFY contains a bare return and
    // does not fit a function that returns a value. The window is handed over as it stands, and
    // the caller's own checks have to notice.
    return window;
}

void TestQuickSend::narrowViewHidesTheWholeList()
{
    const auto window = openWindow();
    QWidget *list = window->Text8->parentWidget();
    QVERIFY(!list->isVisible());
    QVERIFY(list->geometry().left() >= window->width()); // not even a sliver of it
    QTest::mouseClick(window->Label8, Qt::LeftButton);
    QVERIFY(list->isVisible());
    // right() is left + width - 1, the last pixel column of the widget, so the strict comparison
    // means that the list lies wholly inside the window.
    QVERIFY(list->geometry().right() < window->width());
}

void TestQuickSend::compose(frmSMS &window, const QString &number, const QString &list)
{
    // The text carries the characters that need care on the way to the gateway: spaces, %, &, a
    // line break and +. With the default empty list the click goes to the single number; with
    // lines in Text8 it becomes a send to the list.
    window.Text1->setText(QStringLiteral("SHOP"));
    window.Text2->setText(QStringLiteral("Έκπτωση 50% & δώρο\r\n+1"));
    window.Text3->setText(number);
    window.Text8->setPlainText(list);
}

// Clicks "send" and waits for a send to the list, if one started, to end.
static void clickSend(frmSMS &window)
{
    // The spy is connected before the click, so an end signalled during the click is recorded too.
    // A single send is over when the click returns and emits nothing to wait for, which is why
    // isRunning() is asked first.
    QSignalSpy finished(window.listSend(), &QuickListSend::finished);
    QTest::mouseClick(window.Label2, Qt::LeftButton);
    if (window.listSend()->isRunning())
        QVERIFY(finished.wait(30000));
}

QString TestQuickSend::pair(const QString &name) const
{
    // Reads the form posted last, with values still encoded. The marker returned for a missing
    // field tells it apart from a field sent empty.
    for (const FormRequestEngine::Pair &p : frmRequest().pairList()) {
        if (p.first == name)
            return p.second;
    }
    return QStringLiteral("<absent>");
}

QStringList TestQuickSend::sentRows() const
{
    // No condition on SENTED: it is a column of the result, so a row wrongly left unsent would
    // show up here as well.
    return rowsOf(QStringLiteral("SELECT CUSTOMERID, CUSTOMERNAME, PHONE, MESSAGE, SENTED, SMSFrom, Msgid, Status "
                                 "FROM MESSAGES ORDER BY MESSAGEID"));
}

void TestQuickSend::singleSendPostsLogsAndRecordsRow()
{
    const auto window = openWindow();
    QCOMPARE(window->Label14->text(), QStringLiteral("50,00\u00A0€"));
    // The spaces around the number are deliberate: form, log and row below all hold it trimmed.
    compose(*window, QStringLiteral(" +306971234567 "));
    m_dialogs->clear();
    clickSend(*window);

    QCOMPARE(m_sandbox->gateway->messageCount(), 1);
    QCOMPARE(pair(QStringLiteral("To")), QStringLiteral("+306971234567"));
    QCOMPARE(pair(QStringLiteral("From")), QStringLiteral("SHOP"));
    // Space becomes %20, % becomes %25, & becomes ~, the line feed becomes %0A and + becomes |.
    // The carriage return and the Greek letters go out as they are. The row checked below keeps
    // the text unencoded.
    QCOMPARE(pair(QStringLiteral("Message")), QStringLiteral("Έκπτωση%2050%25%20~%20δώρο\r%0A|1"));
    QCOMPARE(pair(QStringLiteral("DelayUntil")), QStringLiteral("<absent>"));
    QCOMPARE(pair(QStringLiteral("route")), QStringLiteral("<absent>"));
    // The reply is shown as the gateway gave it.
    QCOMPARE(m_dialogs->messageTexts(), QStringList{QStringLiteral("ID=5000001")});

    const QString line = QStringLiteral("ID=5000001|+306971234567");
    // A log line is the gateway's reply, a bar and the number, closed by a single line feed; the
    // same line is added to Combo1.
    QCOMPARE(QString::fromUtf8(readFile(folders::dataFile(quicksend::LogFileName))), line + u'\n');
    QCOMPARE(window->Combo1->currentText(), line);
    // Msgid holds the bare 5000001, without the ID= of the reply. A typed number belongs to no
    // customer, hence the 0 and the blank name.
    QCOMPARE(sentRows(),
             QStringList{QStringLiteral("0| |+306971234567|Έκπτωση 50% & δώρο\r\n+1|1|SHOP|5000001|Unknown")});
    QCOMPARE(GetSetting(keys::StartUp, keys::Originator), QStringLiteral("SHOP"));
    QCOMPARE(rowsOf(QStringLiteral("SELECT SendID IS NULL FROM MESSAGES")), QStringList{"1"}); // no send of its own
}

void TestQuickSend::typedNumberGoesOutInItsNormalForm()
{
    const auto window = openWindow();
    compose(*window, QStringLiteral("6971234567"));
    QTest::mouseClick(window->Label2, Qt::LeftButton);
    // Ten digits gain +30, in the posted form and in the recorded row alike.
    QCOMPARE(pair(QStringLiteral("To")), QStringLiteral("+306971234567"));
    QCOMPARE(rowsOf(QStringLiteral("SELECT PHONE FROM MESSAGES")), QStringList{"+306971234567"});
}

void TestQuickSend::placeholdersAreRemovedOrNothingIsSent()
{
    const auto window = openWindow();
    compose(*window, QStringLiteral("+306971234567"));
    window->Text2->setText(QStringLiteral("Γεια σου |ΟΝΟΜΑ|, έκπτωση |ΜΕΤΑΒΛΗΤΗ1|"));
    m_dialogs->clear();
    // Answers are lined up before the click, because the question is asked while the click is
    // being handled. After No the text keeps its markers, so the user can still edit it.
    m_dialogs->answer(Dialogs::Answer::No);
    QTest::mouseClick(window->Label2, Qt::LeftButton);
    QCOMPARE(m_dialogs->messageTexts(),
             QStringList{quicksend::placeholderQuestion({QStringLiteral("|ΟΝΟΜΑ|"), QStringLiteral("|ΜΕΤΑΒΛΗΤΗ1|")})});
    QCOMPARE(m_sandbox->gateway->messageCount(), 0);
    QCOMPARE(window->Text2->text(), QStringLiteral("Γεια σου |ΟΝΟΜΑ|, έκπτωση |ΜΕΤΑΒΛΗΤΗ1|"));

    m_dialogs->answer(Dialogs::Answer::Yes);
    QTest::mouseClick(window->Label2, Qt::LeftButton);
    QCOMPARE(m_sandbox->gateway->messageCount(), 1);
    // The space before a marker goes with it: "σου |ΟΝΟΜΑ|," turns into "σου," and the text does
    // not end in a blank. The box shows what was really sent.
    QCOMPARE(window->Text2->text(), QStringLiteral("Γεια σου, έκπτωση"));
    QCOMPARE(pair(QStringLiteral("Message")), QStringLiteral("Γεια%20σου,%20έκπτωση"));
}

void TestQuickSend::scheduledSingleSendCarriesDelayUntil()
{
    m_sandbox->gateway->setReplyForm(sim::ReplyForm::Ok);
    const auto window = openWindow();
    compose(*window, QStringLiteral("+306971234567"));
    window->Option12->setChecked(true);
    QVERIFY(!window->DTPicker2->isHidden());
    // Day 5 and month 3 would both be valid if swapped, so the comparison with 05/03/2012 also
    // settles their order.
    window->DTPicker2->setDate(QDate(2012, 3, 5));
    window->Combo3->setCurrentText(QStringLiteral("09"));
    window->Combo2->setCurrentText(QStringLiteral("05"));
    clickSend(*window);

    // A single send adds the seconds as a bare 0, giving 09:05:0.
    QCOMPARE(pair(QStringLiteral("DelayUntil")), QStringLiteral("05/03/2012%2009:05:0"));
    // The gateway understood the moment: it answers a scheduled message with "OK:".
    QVERIFY2(state::QuickReplyId.startsWith(QStringLiteral("OK: ")), qPrintable(state::QuickReplyId));
    // A reply that starts with OK: is stored whole, unlike an ID= reply, of which just the number
    // is kept.
    QCOMPARE(rowsOf(QStringLiteral("SELECT Msgid FROM MESSAGES")), QStringList{state::QuickReplyId});
}

void TestQuickSend::listSendNormalisesNumbersAndCountsAnswered()
{
    state::PriceCosmote = 0.03f;
    const auto window = openWindow();
    // The Enter after the last number adds none.
    compose(*window, QString(), QStringLiteral("6971111111\n6972222222 \n306973333333\n00306974444444\n"));
    window->Option12->setChecked(true);
    window->Combo3->setCurrentText(QStringLiteral("23"));
    window->Combo2->setCurrentText(QStringLiteral("59"));
    // The estimate counts the lines the send will post.
    QCOMPARE(window->listCost->text(), QStringLiteral("Κόστος αποστολής : 0,09 € (3 SMS)"));
    m_dialogs->clear();
    clickSend(*window);

    QCOMPARE(m_sandbox->gateway->messageCount(), 3);
    // The list is one send: its rows carry one id, and the send the sender and text.
    QCOMPARE(rowsOf(QStringLiteral("SELECT COUNT(DISTINCT m.SendID), COUNT(m.SendID), s.SMSFrom FROM MESSAGES m "
                                   "JOIN sends s ON s.SendID = m.SendID")),
             QStringList{"1|3|SHOP"});
    // Ten digits, a leading 30 and a leading 0030 end up in the same +30 form. The ids run on
    // without a gap, since the refused line was not posted.
    QCOMPARE(rowsOf(QStringLiteral("SELECT PHONE, SENTED, Msgid FROM MESSAGES ORDER BY MESSAGEID")),
             (QStringList{"+306971111111|1|5000001", "+306973333333|1|5000002", "+306974444444|1|5000003"}));
    QCOMPARE(m_dialogs->messageTexts(), (QStringList{quicksend::wrongLengthMessage(QStringLiteral("6972222222 ")),
                                                     QStringLiteral("Η αποστολή τελείωσε. Στάλθηκαν 3 μηνύματα")}));
    // Progress counts lines, not messages: it reaches 4 of 4 although 3 were sent.
    QCOMPARE(window->Label12->text(), QStringLiteral("Στέλνω στο +306974444444 / 4 από 4"));
    QVERIFY(!QFile::exists(folders::dataFile(quicksend::LogFileName))); // only single sends are logged
}

void TestQuickSend::listSendPostsTheFormOfAQuickSend()
{
    TestServer server;
    QStringList bodies;
    // A bare server stands in for the sandbox gateway so that the raw request body can be
    // compared. It answers ID=1, ID=2 and so on, which lets the rows at the end be matched to
    // their posts.
    server.server.Post("/sms/halberd.asp", [&](const httplib::Request &req, httplib::Response &res) {
        bodies.append(QString::fromStdString(req.body));
        res.set_content("ID=" + std::to_string(bodies.size()), "text/plain");
    });
    server.start();
    const auto window = openWindow();
    // The host is switched after openWindow(), because the available amount is read from the
    // sandbox and this server handles nothing but the message post.
    state::GatewayHost = server.host();
    window->Text1->setText(QStringLiteral("SHOP"));
    window->Text2->setText(QStringLiteral("Hi all"));
    window->Text8->setPlainText(QStringLiteral("6971111111\n6972222222"));
    window->Option12->setChecked(true);
    window->DTPicker2->setDate(QDate(2012, 3, 5));
    window->Combo3->setCurrentText(QStringLiteral("23"));
    window->Combo2->setCurrentText(QStringLiteral("59"));

    clickSend(*window);
    // httplib runs the handler on a thread of its own, so the server is stopped before bodies is
    // read here.
    server.stop();

    // No seconds in the moment of a list.
    QCOMPARE(bodies, (QStringList{"Userid=demo&Password=demo&From=SHOP&To=+306971111111&Message=Hi%20all&"
                                  "DelayUntil=05/03/2012%2023:59",
                                  "Userid=demo&Password=demo&From=SHOP&To=+306972222222&Message=Hi%20all&"
                                  "DelayUntil=05/03/2012%2023:59"}));
    QCOMPARE(rowsOf(QStringLiteral("SELECT PHONE, Msgid FROM MESSAGES ORDER BY MESSAGEID")),
             (QStringList{"+306971111111|1", "+306972222222|2"}));
}

void TestQuickSend::optedOutNumbersGetNoQuickMessage()
{
    {
        // The inner block closes this connection before the window is opened.
        Database db(folders::defaultDatabase());
        QVERIFY(OptOutList(db).add({"+306971111111"}));
    }
    const auto window = openWindow();
    // The list holds +306971111111; the typed form differs by its 0030 and its spaces and still
    // has to match. The refusal quotes the number as typed, not in its normal form.
    compose(*window, QStringLiteral("0030 697 111 1111"));
    m_dialogs->clear();
    clickSend(*window);
    QCOMPARE(m_dialogs->messageTexts(), QStringList{optoutqueue::refusedNumberMessage("0030 697 111 1111")});
    QCOMPARE(m_sandbox->gateway->messageCount(), 0);
    QCOMPARE(sentRows(), QStringList());

    compose(*window, QString(), QStringLiteral("6971111111\n6972222222"));
    m_dialogs->clear();
    clickSend(*window);
    // The notice about the number left out comes before the closing message, and the latter counts
    // just the one that was posted.
    QCOMPARE(m_dialogs->messageTexts(),
             (QStringList{"1 αριθμός της λίστας διαγραφής δεν θα λάβει το μήνυμα",
                          "Η αποστολή τελείωσε. Στάλθηκε 1 μήνυμα"}));
    QCOMPARE(m_sandbox->gateway->messageCount(), 1);
    QCOMPARE(rowsOf(QStringLiteral("SELECT PHONE FROM MESSAGES")), QStringList{"+306972222222"});
}

void TestQuickSend::listedNumberInAnyWrittenFormGetsNoQuickMessage_data()
{
    // The rows fill the column "typed" with written forms of one number, the +306971000018 that
    // the test puts on the list.
    orv::testing::addNumberForms();
}

void TestQuickSend::listedNumberInAnyWrittenFormGetsNoQuickMessage()
{
    QFETCH(QString, typed);
    {
        Database db(folders::defaultDatabase());
        QVERIFY(OptOutList(db).add({"+306971000018"}));
    }
    const auto window = openWindow();
    compose(*window, typed);
    m_dialogs->clear();
    clickSend(*window);
    // The refusal shows the typed text trimmed at both ends but otherwise untouched.
    QCOMPARE(m_dialogs->messageTexts(), QStringList{optoutqueue::refusedNumberMessage(typed.trimmed())});

    compose(*window, QString(), typed);
    m_dialogs->clear();
    clickSend(*window);
    // Just the first message is compared: this test does not settle what is shown after it when
    // the list has nobody left to send to.
    QCOMPARE(m_dialogs->messageTexts().first(), QStringLiteral("1 αριθμός της λίστας διαγραφής δεν θα λάβει το μήνυμα"));
    QCOMPARE(m_sandbox->gateway->messageCount(), 0);
    QCOMPARE(sentRows(), QStringList());
}

void TestQuickSend::postWithoutReplyRecordsNothing_data()
{
    QTest::addColumn<bool>("hang");
    QTest::addColumn<QString>("message"); // what tells the user of a single send
    QTest::addColumn<QString>("listLeft"); // the numbers a stopped list send leaves in its box
    // The list send stops once: at the refused connection, or after three numbers without answer.
    QTest::newRow("no connection") << false << kCannotConnectText
                                   << "6971111111\n6972222222\n6973333333\n6974444444";
    QTest::newRow("no answer in time") << true << quicksend::noReplyMessage(QStringLiteral("+306971234567"))
                                       << "6974444444";
}

void TestQuickSend::postWithoutReplyRecordsNothing()
{
    QFETCH(bool, hang);
    QFETCH(QString, message);
    // Has to be short: in the hanging case it is waited out once for the single send and once more
    // for each of three numbers of the list.
    SaveSetting(keys::StartUp, keys::HttpTimeout, QStringLiteral("1"));
    // Opened while the gateway still answers, since opening reads the available amount. The
    // failure is switched on afterwards, so it hits the send alone.
    const auto window = openWindow();
    if (hang)
        m_sandbox->gateway->setHang(true);
    else
        state::GatewayHost = ClosedHost;
    // An id left from an earlier send must not be written for this one.
    state::QuickReplyId = state::ListReplyId = QStringLiteral("ID=77");

    compose(*window, QStringLiteral("+306971234567"));
    m_dialogs->clear();
    clickSend(*window);
    QCOMPARE(m_dialogs->messageTexts(), QStringList{message});
    QVERIFY(!QFile::exists(folders::dataFile(quicksend::LogFileName)));
    QCOMPARE(window->Combo1->count(), 0);

    QFETCH(QString, listLeft);
    // The single number is not cleared by the test; lines in the list box are enough to make the
    // next click a list send.
    window->Text8->setPlainText(QStringLiteral("6971111111\n6972222222\n6973333333\n6974444444"));
    m_dialogs->clear();
    clickSend(*window);
    // The text has no line break at its end, so numbers left = line breaks + 1: four numbers have
    // 3 breaks and give 4, a lone number has none and gives 1. The 0 is the count of messages
    // sent.
    QCOMPARE(m_dialogs->messageTexts(), QStringList{quicksend::listStoppedMessage(0, int(listLeft.count(u'\n')) + 1)});
    QCOMPARE(window->Text8->toPlainText(), listLeft);
    QCOMPARE(sentRows(), QStringList());
}

void TestQuickSend::availableAmountGuardsTheSend_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    // An amount above zero can still be too little to send with. In the second row the account
    // does hold 50, but the wrong password gets 0,00 € and another message.
    QTest::newRow("a cent left") << "demo" << 0.01 << "0,01\u00A0€" << quicksend::NoCreditsMessage;
    QTest::newRow("no account record") << "wrong" << 50.0 << "0,00\u00A0€" << quicksend::NoRecordMessage;
}

void TestQuickSend::availableAmountGuardsTheSend()
{
    QFETCH(QString, password);
    QFETCH(double, balance);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    SaveSetting(keys::StartUp, keys::Password, password);
    m_sandbox->gateway->setBalance(QStringLiteral("demo"), balance);
    // Cleared before the window opens, not after it as in other tests, because the refusal may
    // already come while the amount is being read.
    m_dialogs->clear();
    const auto window = openWindow();
    compose(*window, QStringLiteral("+306971234567"));
    // The refusal may come at either moment, but it has to be shown once: a button already
    // disabled is not clicked, and a single message is expected in both cases.
    if (window->Label2->isEnabled()) // not refused on reading: refused on sending
        clickSend(*window);
    QCOMPARE(window->Label14->text(), amount);
    QCOMPARE(m_dialogs->messageTexts(), QStringList{message});
    QVERIFY(!window->Label2->isEnabled());
    QCOMPARE(m_sandbox->gateway->messageCount(), 0);
}

void TestQuickSend::longLogOffersDeletion_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("asked");
    // These two rows pin the limit: 50 lines pass without a question, and 51 is the first count
    // that asks.
    QTest::newRow("50 lines") << 50 << false;
    QTest::newRow("51 lines") << 51 << true;
}

void TestQuickSend::longLogOffersDeletion()
{
    QFETCH(int, lines);
    QFETCH(bool, asked);
    QByteArray log;
    // These lines end in CR LF while a send writes a lone LF; both kinds have to load as one entry
    // per line.
    for (int i = 0; i < lines; ++i)
        log += "ID=" + QByteArray::number(i) + "|+306971234567\r\n";
    writeFile(folders::dataFile(quicksend::LogFileName), log);
    // Given before the window is built, because the constructor itself loads the log and asks.
    // With 50 lines the answer stays unused.
    m_dialogs->answer(Dialogs::Answer::Yes);
    frmSMS window;
    // Holds for 51 lines too: the entries are loaded into Combo1 even when the file is then
    // deleted.
    QCOMPARE(window.Combo1->count(), lines);
    QCOMPARE(m_dialogs->messageTexts().contains(quicksend::LogQuestion), asked);
    QCOMPARE(QFile::exists(folders::dataFile(quicksend::LogFileName)), !asked);
}

void TestQuickSend::closeKeepsChangedTextAsSavedMessage()
{
    SaveSetting(keys::StartUp, keys::Originator, QStringLiteral("SHOP"));
    SaveSetting(keys::StartUp, keys::MessageText, QStringLiteral("Καλημέρα"));
    SaveSetting(keys::StartUp, keys::QuickNumber, QStringLiteral("+306970000001"));
    const QString history = QStringLiteral("SELECT [Αποστολέας], [Μήνυμα], [Title] FROM history");
    {
        frmSMS window;
        QCOMPARE(window.Text3->text(), QStringLiteral("+306970000001"));
        QCOMPARE(window.Label6->text(), QStringLiteral("Χαρακτήρες 8"));
        window.close();
    }
    // Closing with the text as it was loaded adds nothing to the saved messages.
    QCOMPARE(rowsOf(history), QStringList());

    // 200 characters, more than a saved message keeps: the history row gets the first 160, that is
    // 150 α and 10 β, while the setting checked below keeps the full text for the next opening.
    const QString text = QString(150, u'α') + QString(50, u'β');
    {
        frmSMS window;
        window.Text2->setText(text);
        window.Text3->setText(QStringLiteral("+306970000002"));
        window.close();
    }
    // The bar at the end is followed by an empty title, as closing asks for none.
    QCOMPARE(rowsOf(history), QStringList{QStringLiteral("SHOP|") + text.left(160) + u'|'});
    QCOMPARE(GetSetting(keys::StartUp, keys::MessageText), text);
    QCOMPARE(GetSetting(keys::StartUp, keys::QuickNumber), QStringLiteral("+306970000002"));
}

void TestQuickSend::savedMessageRoundTripThroughPicker()
{
    const auto window = openWindow();
    window->Text1->setText(QStringLiteral("ΚΑΦΕ"));
    window->Text2->setText(QStringLiteral("Νέες τιμές\r\nαπό Δευτέρα"));
    m_dialogs->answerInput(QStringLiteral("Τιμές"));
    QTest::mouseClick(window->Command9, Qt::LeftButton);
    QCOMPARE(m_dialogs->messageTexts().last(), savedmessages::SavedMessageText);

    // Other contents first, so that the final comparison can succeed just by way of the picker.
    window->Text1->setText(QStringLiteral("ΑΛΛΟ"));
    window->Text2->setText(QStringLiteral("άλλο κείμενο"));
    bool picked = false;
    // The click on Label10 does not return until the picker is closed. The timer fires inside the
    // picker's own event loop and works it from there; the locals captured by reference are still
    // alive then.
    QTimer::singleShot(0, this, [&] {
        auto *picker = qobject_cast<frmSelectSMS *>(QApplication::activeModalWidget());
        QVERIFY(picker);
        // Saved messages hang below a group node, so the first message is child 0 of the first
        // top-level item.
        QTreeWidgetItem *node = picker->TreeView1->topLevelItem(0)->child(0);
        QVERIFY(node->text(0).endsWith(QStringLiteral(" - Τιμές")));
        // Emitting the signal spares the test from finding the item's place on screen.
        emit picker->TreeView1->itemClicked(node, 0);
        m_dialogs->answer(Dialogs::Answer::Yes);
        picker->Command1->click();
        picked = true;
    });
    QTest::mouseClick(window->Label10, Qt::LeftButton);
    // A failed QVERIFY inside the lambda leaves just the lambda, and the test would run on; the
    // flag shows that the picker was worked to the end.
    QVERIFY(picked);
    QCOMPARE(window->Text1->text(), QStringLiteral("ΚΑΦΕ"));
    QCOMPARE(window->Text2->text(), QStringLiteral("Νέες τιμές\r\nαπό Δευτέρα"));
    QCOMPARE(window->Label6->text(), QStringLiteral("Χαρακτήρες 24"));
}

void TestQuickSend::pickNewestWhenPickerOpens(bool *picked)
{
    // The pointer is captured by value because this method returns before the timer fires. The
    // bool it points to must live until the modal loop is over, and the call has to come before
    // the click that opens the picker.
    QTimer::singleShot(0, this, [this, picked] {
        auto *picker = qobject_cast<frmSelectSMS *>(QApplication::activeModalWidget());
        QVERIFY(picker);
        emit picker->TreeView1->itemClicked(picker->TreeView1->topLevelItem(0)->child(0), 0);
        m_dialogs->answer(Dialogs::Answer::Yes);
        picker->Command1->click();
        *picked = true;
    });
}

void TestQuickSend::savedMessagesTravelBetweenBothWindows()
{
    installIntoSendWindow();
    Form2 sendWindow;
    sendWindow.show();
    sendWindow.Text1->setText(QStringLiteral("ΜΑΓΑΖΙ"));
    sendWindow.Text2->setText(QStringLiteral("Από το παράθυρο αποστολής"));
    m_dialogs->answerInput(std::nullopt); // a cancelled title still saves
    sendWindow.Command9->click();
    // A cancelled title is stored as an empty one.
    QCOMPARE(rowsOf(QStringLiteral("SELECT [Title] FROM history")), QStringList{QString()});

    {
        const auto window = openWindow();
        bool picked = false;
        pickNewestWhenPickerOpens(&picked);
        window->Command7->click();
        QVERIFY(picked);
        QCOMPARE(window->Text1->text(), QStringLiteral("ΜΑΓΑΖΙ"));
        QCOMPARE(window->Text2->text(), QStringLiteral("Από το παράθυρο αποστολής"));

        window->Text2->setText(QStringLiteral("Από τη γρήγορη αποστολή"));
        window->Text3->setText(QStringLiteral("+306971234567"));
        clickSend(*window);
        m_dialogs->answerInput(QStringLiteral("Γρήγορο"));
        window->Command9->click();
        window->close();
    }

    bool picked = false;
    pickNewestWhenPickerOpens(&picked);
    sendWindow.Command7->click();
    QVERIFY(picked);
    QCOMPARE(sendWindow.Text2->text(), QStringLiteral("Από τη γρήγορη αποστολή"));
    QCOMPARE(sendWindow.Label21->text(), QStringLiteral("Μηνύματα 1"));
}

void TestQuickSend::sendWindowNumberCheckUsesTheWindow()
{
    // The unknown numbers are an option given to the gateway when it is built, so the sandbox from
    // init() is torn down, replaced and signed in to again.
    m_sandbox.reset();
    sim::Options options;
    options.unknownNumbers = {QStringLiteral("306971230001")};
    m_sandbox = std::make_unique<Sandbox>(options);
    signInTo(*m_sandbox);
    {
        Database db(folders::defaultDatabase());
        // Three rows: one number the gateway does not know, and another number twice. Dropping the
        // repeat leaves 2 to check; 1 of them is found unknown, and 1 row remains at the end.
        for (const char *phone : {"+306971230001", "+306972220002", "+306972220002"})
            QVERIFY(db.execute(QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERNAME, PHONE, SENTED) "
                                              "VALUES (?, 'x', ?, FALSE)"),
                               {QDate(2026, 1, 1), QString::fromLatin1(phone)}));
    }
    installIntoSendWindow();
    Form2 window;
    window.show();
    QVERIFY(window.Command11->isEnabled());
    m_dialogs->clear();
    // Connected before the click, so that a quick end of the check is not missed.
    QSignalSpy finished(window.numberCheck(), &numbercheck::NumberCheck::finished);
    window.Command11->click();
    QVERIFY(finished.wait(30000));

    QCOMPARE(m_dialogs->messageTexts().first(), QStringLiteral("Ο έλεγχος για διπλοεγγραφές τελείωσε"));
    QCOMPARE(m_dialogs->messageTexts().at(1), numbercheck::priceMessage(3));
    QCOMPARE(window.Label4->text(), QStringLiteral("Εγγραφή 2 από 2 - βρέθηκε 1 έως τώρα"));
    QCOMPARE(window.Label13->text(), QStringLiteral("Εγγραφές : 1"));
    QCOMPARE(window.MSFlexGrid1->model()->rowCount(), 1);
}

void TestQuickSend::largeRunSendsTestMessageThroughQuickSend()
{
    SaveSetting(keys::StartUp, keys::QuickNumber, QStringLiteral("+306979999999"));
    {
        Database db(folders::defaultDatabase());
        // Twenty waiting rows, +306971000000 to +306971000019, make the run large enough for
        // start() to offer a test message first.
        for (int i = 0; i < 20; ++i)
            QVERIFY(db.execute(QStringLiteral("INSERT INTO MESSAGES (MDATE, CUSTOMERNAME, PHONE, SENTED) "
                                              "VALUES (?, 'x', ?, FALSE)"),
                               {QDate(2026, 1, 1), QStringLiteral("+3069710000%1").arg(i, 2, 10, QLatin1Char('0'))}));
    }
    installIntoSendWindow();
    // Declared before the run that uses it: locals are destroyed in reverse order, so the queue
    // outlives the run.
    Database queue(folders::defaultDatabase());
    SendRun run(queue);
    bool sent = false;
    // run.start() blocks while the quick-send window is open as a modal dialog, so the timer does
    // the user's part from inside that loop.
    QTimer::singleShot(0, this, [&] {
        auto *quick = qobject_cast<frmSMS *>(QApplication::activeModalWidget());
        QVERIFY(quick);
        // Keeps events running until the amount has been read.
        QTRY_VERIFY(!quick->Label14->text().isEmpty());
        QCOMPARE(quick->Text3->text(), QStringLiteral("+306979999999"));
        QTest::mouseClick(quick->Label2, Qt::LeftButton);
        // Lined up after the click, so that the question about the test message takes it and not
        // something asked during the send.
        m_dialogs->answer(Dialogs::Answer::No); // the test message did not come as expected
        quick->close();
        sent = true;
    });
    SendRun::Inputs inputs;
    inputs.sender = QStringLiteral("SHOP");
    inputs.message = QStringLiteral("Γεια σου |ΟΝΟΜΑ|");
    QVERIFY(!run.start(inputs, AccountSnapshot::current())); // declined after the test message
    QVERIFY(sent);
    // The first customer's text, to the user's own number only; the run's template stays the
    // text the send window opens with.
    QCOMPARE(rowsOf(QStringLiteral("SELECT PHONE, MESSAGE, SMSFrom FROM MESSAGES WHERE SENTED=true")),
             QStringList{QStringLiteral("+306979999999|Γεια σου x|SHOP")});
    // The one post is the test message; none of the twenty queued rows went out.
    QCOMPARE(m_sandbox->gateway->messageCount(), 1);
    QCOMPARE(GetSetting(keys::StartUp, keys::MessageText), QStringLiteral("Γεια σου |ΟΝΟΜΑ|"));
}

QTEST_MAIN(TestQuickSend)
#include "tst_quick_send.moc"
