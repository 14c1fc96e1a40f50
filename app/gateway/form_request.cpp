/*
 * Sends name/value fields to a script on the gateway and passes the reply text to a handler given
 * at construction. clickConnect() runs the whole exchange: it collects the filled fields into
 * m_pairs, opens client and connection, sends through PostRequest() and closes the handles again.
 * The reply, the row update and the failure stay behind for the caller to read. Field values go
 * out as they stand, so they must be escaped beforehand. Two shared instances are created on first
 * access and kept until unloaded.
 */
#include "app/gateway/form_request.h"

#include "app/gateway/programstate.h"
#include "app/gateway/web_fetch.h"
#include "common/net/codepage.h"
#include "common/net/formtext.h"


namespace orv {

// The pairs as they go out: "name=value" joined by "&".
static QString joinedPairs(const QList<FormRequestEngine::Pair> &pairs)
{
    QString query;
    for (const auto &[name, value] : pairs) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += name + QLatin1Char('=') + value;
    }
    return query;
}

// Applies the rules of clickConnect() to a plain list. A blank pair is skipped before its name is
// noted, so it does not block a later one: a=" ", a="1", a="2" gives "a=1".
QString formQuery(const QList<FormRequestEngine::Pair> &fields)
{
    QList<FormRequestEngine::Pair> counting;
    QStringList names;
    for (const auto &[name, value] : fields) {
        if (name.trimmed().isEmpty() || value.trimmed().isEmpty() || names.contains(name))
            continue;
        names.append(name);
        counting.append({name, value});
    }
    return joinedPairs(counting);
}

FormRequestEngine::FormRequestEngine(const QString &caption, const QString &defaultScript, ReplyHandler handler)
    : m_caption(caption), m_server(state::GatewayHost), m_script(defaultScript), m_handler(std::move(handler))
{
    // The value beside this name is still empty, so the pair does not count and the request type
    // stays disabled until a value is set.
    m_names[0] = QStringLiteral("mailtext");
    EnableRequest();
    EnableRequestMethod();
}

FormRequestEngine::~FormRequestEngine() = default;

void FormRequestEngine::setTxtServer(const QString &text)
{
    m_server = text;
    EnableRequest();
}

void FormRequestEngine::setTxtScript(const QString &text)
{
    m_script = text;
    EnableRequest();
}

void FormRequestEngine::setTxtName(int index, const QString &text)
{
    m_names.at(index) = text;
    EnableRequestMethod();
}

void FormRequestEngine::setTxtValue(int index, const QString &text)
{
    // at() throws std::out_of_range for an index outside 0 to 29.
    m_values.at(index) = text;
    EnableRequestMethod();
}

void FormRequestEngine::clearPairs()
{
    m_names.fill(QString());
    m_values.fill(QString());
    EnableRequestMethod();
}

bool FormRequestEngine::counts(const QString &name, const QString &value)
{
    return !name.trimmed().isEmpty() && !value.trimmed().isEmpty();
}

void FormRequestEngine::EnableRequest()
{
    m_connectEnabled = !m_server.trimmed().isEmpty() && !m_script.trimmed().isEmpty();
}

void FormRequestEngine::EnableRequestMethod()
{
    bool anyPair = false;
    for (int i = 0; i < kPairCount && !anyPair; ++i)
        anyPair = counts(m_names[i], m_values[i]);
    m_methodEnabled = anyPair && !m_server.trimmed().isEmpty() && !m_script.trimmed().isEmpty();
}

void FormRequestEngine::clickConnect()
{
    if (!m_connectEnabled)
        return;
    m_pairs.clear();
    // Reset before connecting, so that a failed post does not leave the previous reply looking
    // like the answer to this one.
    m_lastReply.reset();
    m_rowUpdate.reset();
    bool connected = Connect(m_server);
    if (connected) {
        for (int i = 0; i < kPairCount; ++i) {
            if (counts(m_names[i], m_values[i]))
                addPair(m_names[i], m_values[i]);
        }
        // Connecting is deferred to the first request, so an unreachable server shows here.
        connected = PostRequest(m_script) || m_lastFailure != net::Failure::Unreachable;
    }
    if (!connected && m_lastFailure == net::Failure::None)
        m_lastFailure = net::Failure::InvalidAddress; // no connection could even be opened
    // A time-out leaves this false, because the server was reached; lastFailure() then tells what
    // happened.
    m_cannotConnect = !connected;
    Disconnect();
}

bool FormRequestEngine::Connect(const QString &serverName, const QString &proxyName)
{
    m_client = std::make_unique<net::HttpClient>(programAgentName(), proxyName);
    m_client->setTimeoutSeconds(httpTimeoutSeconds());
    m_connection = net::HttpConnection::open(*m_client, serverName);
    if (!m_connection) {
        Disconnect();
        return false;
    }
    return true;
}

bool FormRequestEngine::PostRequest(const QString &scriptName)
{
    m_lastFailure = net::Failure::None;
    if (!m_connection) {
        m_lastFailure = net::Failure::InvalidAddress;
        return false;
    }
    const QString query = joinedPairs(m_pairs);
    // Without pairs the request is a GET of the bare script, even when Post is chosen.
    const bool post = !m_pairs.isEmpty() && m_requestType == RequestType::Post;
    // A GET carries the pairs in the address, as in "/script?a=1&b=2"; a POST carries them in its
    // body.
    const QString objectName = post || m_pairs.isEmpty() ? scriptName : scriptName + QLatin1Char('?') + query;
    m_request = net::HttpRequest::open(*m_connection, post ? "POST" : "GET", objectName);
    if (!m_request) {
        m_lastFailure = net::Failure::InvalidAddress;
        Disconnect();
        return false;
    }
    const bool sent =
        post ? m_request->send(QStringLiteral("application/x-www-form-urlencoded"), query) : m_request->send();
    if (!sent) {
        m_lastFailure = m_request->failure();
        return false;
    }
    QString reply;
    char buffer[net::kReadPieceBytes];
    qint64 n = 0;
    // Windows-1253 uses one byte per character, so a piece may end anywhere without splitting one.
    while ((n = m_request->read(buffer, sizeof buffer)) > 0)
        reply += codepage::fromWindows1253(QByteArray(buffer, n));
    m_lastReply = reply;
    if (m_handler)
        m_rowUpdate = m_handler(reply);
    return true;
}

void FormRequestEngine::Disconnect()
{
    // Released in the reverse of the order they were opened, since each was opened from the one
    // after it here.
    m_request.reset();
    m_connection.reset();
    m_client.reset();
}

bool FormRequestEngine::addPair(const QString &name, const QString &value)
{
    // The first value of a name wins; names are compared with regard to case.
    for (const Pair &pair : std::as_const(m_pairs)) {
        if (pair.first == name)
            return false;
    }
    m_pairs.append({name, value});
    return true;
}

void FormRequestEngine::AddNameValue(const QString &key, const QString &value)
{
    // For use between Connect() and PostRequest(). clickConnect() empties the list first and would
    // drop pairs added here.
    addPair(net::encodeFormText(key), net::encodeFormText(value));
}

// ---------------------------------------------------------------------------------------------

static std::unique_ptr<FormRequestEngine> s_request;
static std::unique_ptr<FormRequestEngine> s_connect;

FormRequestEngine &frmRequest()
{
    // The constructor copies the gateway host, so the host must be set before the first access; a
    // later change reaches a new engine only after unloading, or through setTxtServer().
    if (!s_request)
        s_request = std::make_unique<FormRequestEngine>(QStringLiteral("CGI Request Demo"),
                                                        QStringLiteral("/sms/halberd.asp"), &handleSendReply);
    return *s_request;
}

void unloadFrmRequest()
{
    s_request.reset();
}

FormRequestEngine &frmConnect()
{
    // The sign-up's reply is not examined: while SignUpInProgress is set the engine returns as
    // soon as the reply is read.
    if (!s_connect)
        s_connect = std::make_unique<FormRequestEngine>(
            QStringLiteral("Form4"), QStringLiteral("/sms/insertfromorvanta.asp"),
            [](const QString &) -> std::optional<SendRowUpdate> { return std::nullopt; });
    return *s_connect;
}

void unloadFrmConnect()
{
    s_connect.reset();
}

} // namespace orv
