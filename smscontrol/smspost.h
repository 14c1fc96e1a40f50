#pragma once

#include "vellamosms_export.h"

#include <QVariant>
#include <QWidget>

#include <memory>

namespace orv {

class SMSPostPrivate;

// The VellamoSMS control: posts a send, balance or status request to the vendor's gateway and
// keeps the reply text in SMSResponse. Hosts create it by the class name
// "Vellamo_SMS_Halberd.SMSPost" and reach every member below by name.
class VELLAMOSMS_EXPORT SMSPost final : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString UserName READ UserName WRITE setUserName)
    Q_PROPERTY(QString Scheduled READ Scheduled WRITE setScheduled)
    Q_PROPERTY(QString Password READ Password WRITE setPassword)
    Q_PROPERTY(QString From READ From WRITE setFrom)
    Q_PROPERTY(QString sTo READ sTo WRITE setSTo)
    Q_PROPERTY(QString Message READ Message WRITE setMessage)
    Q_PROPERTY(QString Validity READ Validity WRITE setValidity)
    Q_PROPERTY(QString sRequestType READ sRequestType WRITE setSRequestType)
    Q_PROPERTY(QString SMSResponse READ SMSResponse WRITE setSMSResponse)

public:
    explicit SMSPost(QWidget *parent = nullptr);
    ~SMSPost() override;
    Q_DISABLE_COPY_MOVE(SMSPost)

    // The form-request engine, for hosts that drive a request themselves.
    // Opens the HTTP client (agent "SMSHalberd") and the connection to ServerName ("host[:port]").
    Q_INVOKABLE bool Connect(const QString &ServerName, const QString &ProxyName = QString());
    // Closes request, connection and client, ignoring errors.
    Q_INVOKABLE void Disconnect();
    // Posts the current pair list to ScriptName on the connected server; the reply goes to SMSResponse.
    Q_INVOKABLE bool PostRequest(const QString &ScriptName);
    // Appends the form-encoded pair to the current pair list; a name already there is ignored.
    Q_INVOKABLE void AddNameValue(const QString &sKey, const QString &sValue);
    Q_INVOKABLE void EnableRequestMethod();
    Q_INVOKABLE void EnableRequest();

    QString UserName() const;
    void setUserName(const QString &value);
    QString Scheduled() const;
    void setScheduled(const QString &value);
    QString Password() const;
    void setPassword(const QString &value);
    QString From() const;
    void setFrom(const QString &value);
    QString sTo() const;
    void setSTo(const QString &value);
    QString Message() const;
    void setMessage(const QString &value);
    QString Validity() const;
    void setValidity(const QString &value);

    // Sends Message from From to sTo. The result is always empty; the reply is in SMSResponse.
    Q_INVOKABLE QVariant SendSMS();

    QString sRequestType() const;
    void setSRequestType(const QString &value);
    QString SMSResponse() const;
    void setSMSResponse(const QString &value);

    // Asks for the account balance; the reply is in SMSResponse.
    Q_INVOKABLE QVariant GetBalance();
    // Asks for the status of a sent message; the reply is in SMSResponse.
    Q_INVOKABLE QVariant ViewStatus(const QString &msgID);

    // Number of instances alive in the process (the library may be unloaded at zero).
    static int liveInstances();

private:
    std::unique_ptr<SMSPostPrivate> d;
    friend class SMSPostPrivate;
};

} // namespace orv
