/*
 * Runs an HTTP server that imitates an SMS gateway, so a client can send messages, ask for
 * balance, status and number lookups, sign up and fetch updates. GatewaySim::start() opens the
 * store, binds the port and runs cpp-httplib on its own thread; requests go to Impl::route(),
 * which applies latency and faults, picks a handler by path and answers from Store or pages.
 * Handlers run on the server's threads while the owner calls the setters, so the changeable
 * options are read through snapshot() under the mutex. stop() first frees hanging requests, then
 * ends the server.
 */
#include "gateway-sim/gateway_sim.h"

#include "gateway-sim/sim_pages.h"
#include "gateway-sim/sim_store.h"

#include "common/net/codepage.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <httplib.h>
#include <sodium.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace orv::sim {

namespace {

// Requests one kept-alive connection serves before the server closes it.
constexpr size_t kKeepAliveRequests = 100000;

// Keys must be lower case, because replyFormFromName() lowers the name before the search. The map
// is sorted, so replyFormNames() lists "1701" first and "sw" last.
const std::map<QString, ReplyForm> &formsByName()
{
    static const std::map<QString, ReplyForm> forms = {
        {QStringLiteral("id"), ReplyForm::Id},
        {QStringLiteral("ok"), ReplyForm::Ok},
        {QStringLiteral("messageid"), ReplyForm::MessageId},
        {QStringLiteral("success"), ReplyForm::Success},
        {QStringLiteral("id32"), ReplyForm::Id32},
        {QStringLiteral("lg"), ReplyForm::Lg},
        {QStringLiteral("1701"), ReplyForm::Code1701},
        {QStringLiteral("sw"), ReplyForm::Sw},
        {QStringLiteral("dlvr"), ReplyForm::Dlvr},
        {QStringLiteral("2xx"), ReplyForm::Status2xx},
        {QStringLiteral("plain"), ReplyForm::Plain},
        {QStringLiteral("empty"), ReplyForm::Empty},
        {QStringLiteral("html"), ReplyForm::Html},
    };
    return forms;
}

// The value of `name` in a query or form body as a form decoder reads it: pairs split at "&",
// name and value at the first "=" (so a value keeps any further "="), then "+" and "%XX" decoded.
std::optional<QByteArray> formValue(const std::string &text, const char *name)
{
    // "+" is turned into a space before percent-decoding; the other way round, an encoded plus
    // ("%2B") would become a space too.
    const auto decode = [](QByteArray piece) { return QByteArray::fromPercentEncoding(piece.replace('+', ' ')); };
    // Splitting comes before decoding, so an "&" or "=" sent as "%26" or "%3D" stays part of its
    // value. The first pair with the name wins.
    for (const QByteArray &pair : QByteArray::fromStdString(text).split('&')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = decode(equals < 0 ? pair : pair.left(equals));
        // A name without "=" counts as present with an empty value, unlike a missing name, which
        // gives nullopt.
        if (qstricmp(key.constData(), name) == 0)
            return equals < 0 ? QByteArray() : decode(pair.mid(equals + 1));
    }
    return std::nullopt;
}

// The text of a request parameter from the query or the form body, decoded from Windows-1253;
// names compared without regard to case.
QString param(const httplib::Request &req, const char *name)
{
    // Works on the raw target, because the escaped bytes are Windows-1253 and have to be decoded
    // with that code page.
    const size_t query = req.target.find('?');
    std::optional<QByteArray> value =
        query == std::string::npos ? std::nullopt : formValue(req.target.substr(query + 1), name);
    // The query wins, even with an empty value; the body is read only if the query lacks the name.
    // Matching the start of the header lets a charset follow the type.
    if (!value && req.get_header_value("Content-Type").find("application/x-www-form-urlencoded") == 0)
        value = formValue(req.body, name);
    return value ? codepage::fromWindows1253(*value) : QString();
}

void reply(httplib::Response &res, const QString &text, const char *type = "text/plain; charset=windows-1253")
{
    const QByteArray bytes = codepage::toWindows1253(text);
    res.set_content(bytes.constData(), size_t(bytes.size()), type);
}

QString digits(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isDigit())
            out += c;
    }
    return out;
}

// Goes by the country code and the three digits after it, so a number must come in international
// form: 306971234567 gives Cosmote, 6971234567 gives Unknown.
QString network(const QString &number)
{
    const QString start = number.left(5);
    if (start == QLatin1String("30697"))
        return QStringLiteral("Cosmote");
    if (start == QLatin1String("30693"))
        return QStringLiteral("Wind");
    if (start == QLatin1String("30694"))
        return QStringLiteral("Vodafone");
    if (start == QLatin1String("30699"))
        return QStringLiteral("Q");
    return QStringLiteral("Unknown");
}

// "5/3/2012 09:05:00", "05/03/2012 09:05:0" or "05/03/2012 09:05"; invalid when unreadable.
QDateTime parseDelayUntil(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return QDateTime();
    // The groups are day, month, year, so "5/3/2012" is 5 March. Missing seconds leave group 6
    // empty, which toInt() reads as 0; a date that does not exist, such as 31/2/2012, makes the
    // result invalid.
    return QDateTime(QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()),
                     QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()));
}

QString padded(qint64 id, int width)
{
    // Pads with leading zeros to at least `width` digits and never cuts: 42 at width 12 gives
    // "000000000042".
    return QStringLiteral("%1").arg(id, width, 10, QLatin1Char('0'));
}

} // namespace

// Case does not matter; `*form` is left as it was when the name is unknown.
bool replyFormFromName(const QString &name, ReplyForm *form)
{
    const auto it = formsByName().find(name.toLower());
    if (it == formsByName().end())
        return false;
    *form = it->second;
    return true;
}

QStringList replyFormNames()
{
    QStringList names;
    for (const auto &[name, form] : formsByName())
        names.append(name);
    return names;
}

QString GatewaySim::programVersionNumber()
{
    // Drops the dots: "2.10.3" becomes "2103".
    return QString::fromLatin1(ORVANTA_VERSION).remove(QLatin1Char('.'));
}

// The state behind GatewaySim, shared by the server's threads and the owner's. Once the server
// runs, the options that setters change, `installer`, `stopping` and `random` are touched only
// under `mutex`.
struct GatewaySim::Impl
{
    explicit Impl(Options o) : options(std::move(o)), installer(std::make_shared<const std::string>(pages::installer()))
    {
    }

    Options options;
    std::shared_ptr<const std::string> installer; // guarded by mutex; shared, so no request copies it
    Store store;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    QString error;

    std::mutex mutex; // guards the options changed while running and the hang release
    std::condition_variable released;
    bool stopping = false;
    // True from a successful start() until stop(); tells whether there is a thread to join.
    std::atomic<bool> running = false;
    // The fixed seed repeats the same sequence of draws on each run, so failures recur for the
    // same order of requests.
    std::mt19937 random{12345};

    std::shared_ptr<const std::string> publishedInstaller()
    {
        std::lock_guard lock(mutex);
        return installer;
    }

    // Called from the server's threads too (the request logger and signUp()), so a callback in
    // options.log has to cope with concurrent calls.
    void log(const QString &line)
    {
        if (options.log)
            options.log(line);
        else
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    }

    Options snapshot()
    {
        // The copy lets a handler work on after the lock is released, with values that belong
        // together; a second snapshot in the same request may differ.
        std::lock_guard lock(mutex);
        return options;
    }

    // Applies hang and fail rate; true when the request was answered with a failure.
    bool faults(httplib::Response &res, bool script)
    {
        const Options o = snapshot();
        // Hanging applies to every path, before any work is done. wait() frees the mutex, so
        // setHang(false) and stop() can take it to end the wait.
        if (o.hang) {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return stopping || !options.hang; });
            if (stopping)
                return true;
        }
        // Only .asp and .aspx paths fail, so update downloads do not. The draw lies in [0, 1): a
        // rate of 0.25 fails about one request in four, a rate of 1 fails each. The lock guards
        // the generator.
        if (script && o.failRate > 0) {
            std::lock_guard lock(mutex);
            if (std::uniform_real_distribution<double>(0, 1)(random) < o.failRate) {
                res.status = 500;
                reply(res, pages::serverError(), "text/html; charset=windows-1253");
                return true;
            }
        }
        return false;
    }

    // Holds the answer back until the latency has passed since the request came in, so the
    // server's own work is part of the round trip as on a real line.
    struct Latency
    {
        std::chrono::steady_clock::time_point answerAt;
        ~Latency() { std::this_thread::sleep_until(answerAt); }
    };

    void route(const httplib::Request &req, httplib::Response &res)
    {
        // Declared first, so its destructor runs last, after the answer is filled in; the server
        // sends it only once route() returns. With 200 ms of latency and 50 ms of work it sleeps
        // 150 ms. Failures are delayed too.
        const Latency latency{std::chrono::steady_clock::now() + std::chrono::milliseconds(snapshot().latencyMs)};
        const QString path = QString::fromStdString(req.path).toLower();
        const bool script = path.endsWith(QLatin1String(".asp")) || path.endsWith(QLatin1String(".aspx"));
        // Comes before the handlers, so a request failed here changes nothing in the store.
        if (faults(res, script))
            return;
        if (path == QLatin1String("/sms/halberd.asp"))
            return send(req, res);
        if (path == QLatin1String("/sms/balance.asp"))
            return balance(req, res);
        if (path == QLatin1String("/sms/viewstatus.asp"))
            return viewStatus(req, res);
        if (path == QLatin1String("/sms/halberd_hlr.asp"))
            return lookup(req, res);
        if (path == QLatin1String("/sms/checkfromorvanta.asp"))
            return recordSet(res, store.accountRows(param(req, "mUsername"), param(req, "mPassword"), {"Amount"}));
        if (path == QLatin1String("/sms/check.asp"))
            return recordSet(res, store.userRows(param(req, "mUsername")));
        if (path == QLatin1String("/sms/checkmobile.asp"))
            return recordSet(res, store.contactRows(param(req, "mphone"), param(req, "email")));
        if (path == QLatin1String("/sms/data.asp"))
            return recordSet(res,
                             store.accountRows(param(req, "mUsername"), param(req, "mPassword"), Store::dataFields()));
        if (path == QLatin1String("/sms/checkkinisis.asp"))
            return recordSet(res, store.activityRows(param(req, "mUsername")));
        if (path == QLatin1String("/sms/insertfromorvanta.asp"))
            return signUp(req, res);
        if (path == QLatin1String("/updates/orvanta/curversion.txt")) {
            const QString version = snapshot().publishedVersion;
            return reply(res, version.isEmpty() ? programVersionNumber() : version);
        }
        if (path == QLatin1String("/updates/orvanta/setup.exe"))
            return res.set_content(*publishedInstaller(), "application/octet-stream");
        // Signs the installer published at this moment, so the signature follows setInstaller().
        if (path == QLatin1String("/updates/orvanta/setup.exe.sig"))
            return res.set_content(store.installerSignature(*publishedInstaller(), snapshot().badSignature),
                                   "application/octet-stream");
        if (path == QLatin1String("/updates/orvanta/pubkey.txt"))
            return reply(res, store.publicKeyHex());
        if (path == QLatin1String("/sms/smslogin.aspx"))
            return page(res, pages::liveReport(store.messagesOf(param(req, "mail"), param(req, "password"))));
        // `pwd` goes through unshiftPassword() before it reaches the store, unlike the password of
        // the live report above.
        if (path == QLatin1String("/sms/profile.aspx"))
            return page(
                res, pages::profile(store.profile(param(req, "username"), pages::unshiftPassword(param(req, "pwd")))));
        const QString fixed = pages::fixedPage(path);
        if (!fixed.isEmpty())
            return page(res, fixed);
        res.status = 404;
        reply(res, pages::notFound(), "text/html; charset=windows-1253");
    }

    static void page(httplib::Response &res, const QString &html)
    {
        reply(res, html, "text/html; charset=windows-1253");
    }

    static void recordSet(httplib::Response &res, const Rows &rows)
    {
        // Goes around reply(), since this XML is UTF-8 and not Windows-1253.
        const QByteArray xml = pages::recordSetXml(rows).toUtf8();
        res.set_content(xml.constData(), size_t(xml.size()), "text/xml; charset=utf-8");
    }

    void send(const httplib::Request &req, httplib::Response &res)
    {
        const QString user = param(req, "Userid");
        const QString to = digits(param(req, "To"));
        const QString text = param(req, "Message");
        const QDateTime delay = parseDelayUntil(param(req, "DelayUntil"));
        // A missing or unreadable DelayUntil means now; the message is not refused for it.
        const Store::SendResult sent = store.send(user, param(req, "Password"), param(req, "From"), to, text,
                                                  delay.isValid() ? delay : QDateTime::currentDateTime());
        if (!sent.error.isEmpty())
            return reply(res, QStringLiteral("ERR: ") + sent.error);
        // Called on the server's thread once the message is stored and before the reply is built,
        // so a slow callback delays the answer.
        if (options.messageStored)
            options.messageStored(to);
        const qint64 id = sent.id;
        const QString credits = QString::number(sent.balance, 'f', 3);
        // The message is stored by now; the form changes only the answer. Status2xx, Plain, Empty
        // and Html are built without the id, so a client cannot ask for the status from them.
        switch (snapshot().replyForm) {
        case ReplyForm::Id: return reply(res, QStringLiteral("ID=%1").arg(id));
        case ReplyForm::Ok:
            // Id 42 and balance 4.95 give "OK 42 Credits 4.950", or "OK: 42 Credits 4.950" for a
            // delayed message.
            return reply(res, QStringLiteral("%1 %2 Credits %3")
                                  .arg(delay.isValid() ? QStringLiteral("OK:") : QStringLiteral("OK"))
                                  .arg(id)
                                  .arg(credits));
        case ReplyForm::MessageId: return reply(res, QStringLiteral("Sent MessageID=") + padded(id, 12));
        case ReplyForm::Success: return reply(res, QStringLiteral("SUCCESS MsgId: ") + padded(id, 11));
        case ReplyForm::Id32: return reply(res, QStringLiteral("ID: ") + padded(id, 32));
        case ReplyForm::Lg: return reply(res, QStringLiteral("LG: ") + padded(id, 13));
        case ReplyForm::Code1701: return reply(res, QStringLiteral("1701:") + padded(id, 13));
        case ReplyForm::Sw: return reply(res, QStringLiteral("SW:%1 queued").arg(id));
        case ReplyForm::Dlvr:
            return reply(res, QStringLiteral("Dlvr %1-ok<html><body>Delivered to network</body></html>").arg(id));
        case ReplyForm::Status2xx: return reply(res, QStringLiteral("200 accepted"));
        case ReplyForm::Plain: return reply(res, QStringLiteral("Ok"));
        case ReplyForm::Empty: return reply(res, QString());
        case ReplyForm::Html: return reply(res, pages::acceptedPage(), "text/html; charset=windows-1253");
        }
    }

    void balance(const httplib::Request &req, httplib::Response &res)
    {
        const std::optional<double> amount = store.checkedBalance(param(req, "username"), param(req, "Password"));
        reply(res, amount ? QString::number(*amount, 'f', 2) : QStringLiteral("ERR: Invalid username or password"));
    }

    void viewStatus(const httplib::Request &req, httplib::Response &res)
    {
        // Digits are picked out of msgid, so both "ID=42" and a padded "000000000042" find message
        // 42.
        const std::optional<Store::Message> message = store.message(digits(param(req, "msgid")).toLongLong());
        const QString number = digits(param(req, "number"));
        // The number is optional; when given, it has to be the message's recipient. A wrong number
        // and an unknown id get the same answer.
        if (!message || (!number.isEmpty() && number != message->recipient))
            return reply(res, QStringLiteral("Not Found"));
        const Options o = snapshot();
        const QDateTime now = QDateTime::currentDateTime();
        // The status is not stored but worked out from the time since deliverAt. With
        // deliverySeconds 10 it is Scheduled before deliverAt, Queued for the first 5 seconds,
        // Sent up to 10, then Failed or Delivered. With 0 the final status comes at once.
        const qint64 elapsedMs = message->deliverAt.msecsTo(now);
        const qint64 spanMs = qint64(o.deliverySeconds) * 1000;
        QString status;
        // Once the span is over, ids divisible by 7 fail whatever the number: 14 fails, 15 only if
        // its number is unknown.
        if (elapsedMs < 0)
            status = QStringLiteral("Scheduled");
        else if (elapsedMs < spanMs / 2)
            status = QStringLiteral("Queued");
        else if (elapsedMs < spanMs)
            status = QStringLiteral("Sent");
        else if (isUnknown(message->recipient, o) || message->id % 7 == 0)
            status = QStringLiteral("Failed");
        else
            status = QStringLiteral("Delivered");
        reply(res, status);
    }

    // Shared by viewStatus() and lookup(), so a number that a lookup calls unknown also ends as
    // Failed.
    static bool isUnknown(const QString &number, const Options &o)
    {
        return o.unknownNumbers.contains(number) || number.endsWith(QLatin1String("0000"));
    }

    void lookup(const httplib::Request &req, httplib::Response &res)
    {
        const QString number = digits(param(req, "msisdn"));
        // The charge comes first, so a lookup of an unknown number is paid for too.
        if (!store.chargeLookup(param(req, "userid"), param(req, "password")))
            return reply(res, QStringLiteral("ERR: Invalid username or password or no credit"));
        const Options o = snapshot();
        const QString home = network(number);
        const QString country =
            number.startsWith(QLatin1String("30")) ? QStringLiteral("Greece") : QStringLiteral("Unknown");
        // Tested before porting, so a number in both lists counts as unknown. The field after the
        // home network stays empty: 306971230000 gives "OK|Unknown Subscriber|Cosmote||Greece".
        if (isUnknown(number, o))
            return reply(res, QStringLiteral("OK|Unknown Subscriber|%1||%2").arg(home, country));
        if (o.portedNumbers.contains(number) || number.endsWith(QLatin1String("9999"))) {
            // The new network has to differ from the home one: Vodafone numbers move to Cosmote,
            // others to Vodafone. 306971239999 gives "OK|YES|Cosmote|Vodafone|Greece".
            const QString now =
                home == QLatin1String("Vodafone") ? QStringLiteral("Cosmote") : QStringLiteral("Vodafone");
            return reply(res, QStringLiteral("OK|YES|%1|%2|%3").arg(home, now, country));
        }
        // Home and present network are the same: 306931234567 gives "OK|NO|Wind|Wind|Greece".
        reply(res, QStringLiteral("OK|NO|%1|%1|%2").arg(home, country));
    }

    void signUp(const httplib::Request &req, httplib::Response &res)
    {
        Store::Account account;
        account.username = param(req, "Username").trimmed();
        account.name = param(req, "customername");
        account.address = param(req, "address");
        account.city = param(req, "city");
        account.phone = param(req, "phone");
        account.email = param(req, "email");
        account.afm = param(req, "afm");
        account.doy = param(req, "doy");
        account.job = param(req, "job");
        // The request's password is not read: the store returns a new one, or nothing when it
        // refuses the account, and the reply leaves it out.
        const std::optional<QString> password = store.createAccount(account);
        if (!password)
            return reply(res, QStringLiteral("ERR: user exists"));
        // Stands in for the SMS and e-mail that carry the password to the new user.
        log(QStringLiteral("sign-up: account \"%1\" created; password %2 (sent by SMS to %3 and to %4)")
                .arg(account.username, *password, account.phone, account.email));
        reply(res, QStringLiteral("OK"));
    }
};

GatewaySim::GatewaySim(Options options) : d(std::make_unique<Impl>(std::move(options))) {}

GatewaySim::~GatewaySim()
{
    // A std::thread destroyed while still joinable ends the program, so it has to be joined first.
    stop();
}

bool GatewaySim::start()
{
    // sodium_init() returns 1 when the library is already up, e.g. for a second simulator in the
    // process, so only a negative value is a failure.
    if (sodium_init() < 0) {
        d->error = QStringLiteral("libsodium cannot start");
        return false;
    }
    if (!d->store.open(d->options.statePath, &d->error))
        return false;
    // Done before the server listens, so the first request already gets this installer. An empty
    // file leaves the built-in one.
    if (!d->options.installerPath.isEmpty()) {
        QFile file(d->options.installerPath);
        if (!file.open(QIODevice::ReadOnly)) {
            d->error =
                QStringLiteral("cannot read the installer %1: %2").arg(d->options.installerPath, file.errorString());
            return false;
        }
        setInstaller(file.readAll());
    }
    d->server.set_tcp_nodelay(true);
    // Like a real server, a connection stays open for many requests (cpp-httplib closes it after 5
    // by default, so every 5th message would open a new connection).
    d->server.set_keep_alive_max_count(kKeepAliveRequests);
    auto handler = [this](const httplib::Request &req, httplib::Response &res) { d->route(req, res); };
    d->server.Get(".*", handler);
    d->server.Post(".*", handler);
    d->server.set_logger([this](const httplib::Request &req, const httplib::Response &res) {
        // The path alone: queries and bodies carry passwords.
        d->log(QStringLiteral("%1 %2 %3 %4 -> %5, %6 bytes")
                   .arg(QDateTime::currentDateTime().toString(Qt::ISODate), QString::fromStdString(req.remote_addr),
                        QString::fromStdString(req.method), QString::fromStdString(req.path))
                   .arg(res.status)
                   .arg(res.body.size()));
    });
    const std::string address = d->options.address.toStdString();
    // Binding is separate from listening, so a port in use is reported here by the return value
    // and not on the thread. Port 0 takes any free one, and d->port keeps its number.
    if (d->options.port > 0) {
        if (!d->server.bind_to_port(address.c_str(), d->options.port)) {
            d->error = QStringLiteral("cannot listen on %1:%2").arg(d->options.address).arg(d->options.port);
            return false;
        }
        d->port = d->options.port;
    } else {
        d->port = d->server.bind_to_any_port(address.c_str());
        if (d->port <= 0) {
            d->error = QStringLiteral("cannot listen on %1").arg(d->options.address);
            return false;
        }
    }
    // The loop below holds start() until the listen loop runs: cpp-httplib's stop() does nothing
    // before that, and an early GatewaySim::stop() would then wait in join() for ever.
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // cpp-httplib 0.11 has no wait_until_ready().
    while (!d->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Set last: after a failed start() it stays false and stop() joins nothing.
    d->running = true;
    return true;
}

void GatewaySim::stop()
{
    // exchange() lets one caller through, so stop() may be called by the owner and again by the
    // destructor.
    if (!d->running.exchange(false))
        return;
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    // Hanging requests must be freed before the join, as the listen loop ends only after its
    // workers have finished.
    d->released.notify_all();
    d->server.stop();
    d->thread.join();
}

QString GatewaySim::errorString() const
{
    return d->error;
}

int GatewaySim::port() const
{
    return d->port;
}

QString GatewaySim::host() const
{
    return QStringLiteral("%1:%2").arg(d->options.address).arg(d->port);
}

// This and the other option setters may be called while the server runs; the next snapshot() sees
// the new value.
void GatewaySim::setReplyForm(ReplyForm form)
{
    std::lock_guard lock(d->mutex);
    d->options.replyForm = form;
}

void GatewaySim::setLatencyMs(int ms)
{
    std::lock_guard lock(d->mutex);
    d->options.latencyMs = ms;
}

void GatewaySim::setFailRate(double rate)
{
    std::lock_guard lock(d->mutex);
    d->options.failRate = rate;
}

void GatewaySim::setHang(bool hang)
{
    {
        std::lock_guard lock(d->mutex);
        d->options.hang = hang;
    }
    // Waiting requests check their condition again; if hang was set to true they go on waiting.
    d->released.notify_all();
}

// An empty version goes back to announcing the program's own.
void GatewaySim::setPublishedVersion(const QString &version)
{
    std::lock_guard lock(d->mutex);
    d->options.publishedVersion = version;
}

void GatewaySim::setBadSignature(bool bad)
{
    std::lock_guard lock(d->mutex);
    d->options.badSignature = bad;
}

void GatewaySim::setInstaller(const QByteArray &bytes)
{
    // Built before the lock is taken, so a large copy does not hold up requests. Empty bytes bring
    // back the built-in installer.
    auto published = std::make_shared<const std::string>(bytes.isEmpty() ? pages::installer() : bytes.toStdString());
    std::lock_guard lock(d->mutex);
    d->installer = std::move(published);
}

bool GatewaySim::addAccount(const QString &user, const QString &password, double amount)
{
    return d->store.addAccount(user, password, amount);
}

double GatewaySim::balance(const QString &user) const
{
    return d->store.balance(user);
}

void GatewaySim::setBalance(const QString &user, double amount)
{
    d->store.setBalance(user, amount);
}

void GatewaySim::setAccountField(const QString &user, const QString &field, const QString &value)
{
    d->store.setAccountField(user, field, value);
}

int GatewaySim::messageCount() const
{
    return d->store.messageCount();
}

int GatewaySim::repeatedMessageCount() const
{
    return d->store.repeatedMessageCount();
}

QList<HeldMessage> GatewaySim::messages() const
{
    // The result is a copy, so messages that arrive later do not change the caller's list.
    QList<HeldMessage> held;
    for (const Store::Message &message : d->store.allMessages())
        held.append({message.recipient, message.sender, message.text, message.sentAt, message.deliverAt});
    return held;
}

QStringList GatewaySim::messageRecipients() const
{
    return d->store.messageRecipients();
}

QString GatewaySim::publicKeyHex() const
{
    return d->store.publicKeyHex();
}

} // namespace orv::sim
