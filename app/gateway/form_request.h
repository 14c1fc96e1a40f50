#pragma once

#include "app/gateway/send_protocol.h"
#include "common/net/http.h"

#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace orv {

// The form-request engine: a server, a script and 30 name/value fields, posted over HTTP by its
// post command. It stands in for a window that is never shown, so it is a plain object with the
// same fields and operations. Each field setter runs the enabling rules as a change would.
class FormRequestEngine final
{
public:
    static constexpr int kPairCount = 30;
    enum class RequestType { Post, Get };
    using Pair = QPair<QString, QString>;
    // Receives the complete reply text of a post; may return the queue-row update it decided.
    using ReplyHandler = std::function<std::optional<SendRowUpdate>(const QString &reply)>;

    // At load: txtServer = the program-wide gateway host, txtScript = `defaultScript`,
    // txtName(0) = "mailtext", "POST" chosen.
    FormRequestEngine(const QString &caption, const QString &defaultScript, ReplyHandler handler);
    ~FormRequestEngine();
    Q_DISABLE_COPY_MOVE(FormRequestEngine)

    const QString &caption() const { return m_caption; }
    const QString &txtServer() const { return m_server; }
    void setTxtServer(const QString &text);
    const QString &txtScript() const { return m_script; }
    void setTxtScript(const QString &text);
    const QString &txtName(int index) const { return m_names.at(index); }
    void setTxtName(int index, const QString &text);
    const QString &txtValue(int index) const { return m_values.at(index); }
    void setTxtValue(int index, const QString &text);
    // Empties every name and value field (txtName(0) too).
    void clearPairs();
    RequestType optRequestType() const { return m_requestType; }
    void setOptRequestType(RequestType type) { m_requestType = type; }
    bool cmdConnectEnabled() const { return m_connectEnabled; }
    bool optRequestTypeEnabled() const { return m_methodEnabled; }

    // Click of cmdConnect: posts every counting pair to txtServer/txtScript and hands the reply
    // on. Does nothing while cmdConnect is disabled. Shows nothing: see cannotConnect().
    void clickConnect();
    // The last click reached no server (none could be opened or none answered the connection):
    // the caller tells the user kCannotConnectText with the title kCannotConnectTitle.
    bool cannotConnect() const { return m_cannotConnect; }

    bool Connect(const QString &serverName, const QString &proxyName = QString());
    bool PostRequest(const QString &scriptName);
    void Disconnect();
    void AddNameValue(const QString &key, const QString &value);
    void EnableRequest();
    void EnableRequestMethod();

    // The pairs of the request being (or last) posted, in insertion order.
    const QList<Pair> &pairList() const { return m_pairs; }
    // Why the last PostRequest failed (None after a reply).
    net::Failure lastFailure() const { return m_lastFailure; }
    // The reply text of the last post, or nothing when no reply came.
    const std::optional<QString> &lastReply() const { return m_lastReply; }
    // The queue-row update that the reply handling decided for the last post (send-window runs);
    // nothing when no reply came or the row stays as it was.
    const std::optional<SendRowUpdate> &rowUpdate() const { return m_rowUpdate; }

private:
    bool addPair(const QString &name, const QString &value);
    static bool counts(const QString &name, const QString &value);

    QString m_caption;
    QString m_server;
    QString m_script;
    std::array<QString, kPairCount> m_names;
    std::array<QString, kPairCount> m_values;
    RequestType m_requestType = RequestType::Post;
    bool m_connectEnabled = false;
    bool m_methodEnabled = false;
    bool m_cannotConnect = false;
    ReplyHandler m_handler;

    QList<Pair> m_pairs;
    std::unique_ptr<net::HttpClient> m_client;
    std::unique_ptr<net::HttpConnection> m_connection;
    std::unique_ptr<net::HttpRequest> m_request;
    net::Failure m_lastFailure = net::Failure::None;
    std::optional<QString> m_lastReply;
    std::optional<SendRowUpdate> m_rowUpdate;
};

// What a post command sends for these fields: the pairs whose name and value are both non-blank
// (the first of each name), as "name=value" joined by "&", the body of a POST or the query of a GET.
QString formQuery(const QList<FormRequestEngine::Pair> &fields);

// The main program's two instances, loaded on first access with their defaults; unloading
// discards fields, pairs and handles, so the next access gets a fresh engine.
// frmRequest ("CGI Request Demo", "/sms/halberd.asp") hands its replies to the send reply handling;
// frmConnect ("Form4", "/sms/insertfromorvanta.asp") serves the sign-up and discards its replies.
FormRequestEngine &frmRequest();
void unloadFrmRequest();
FormRequestEngine &frmConnect();
void unloadFrmConnect();

// The message of a post command that could not reach the server.
inline const QString kCannotConnectText = QStringLiteral("Αδύνατη η σύνδεση με τον κεντρικό Υπολογιστή στο Internet");
inline const QString kCannotConnectTitle = QStringLiteral("Αποτυχία");

} // namespace orv
