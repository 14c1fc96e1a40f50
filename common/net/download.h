#pragma once

#include <QDateTime>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QString>

#include <memory>

class QAuthenticator;

namespace orv::net {

// Status codes of a failed download, in the kinds of the URL-moniker codes the program reports.
namespace DownloadStatus {
constexpr quint32 InvalidUrl = 0x800C0002;
constexpr quint32 NoSession = 0x800C0003;
constexpr quint32 CannotConnect = 0x800C0004;
constexpr quint32 ResourceNotFound = 0x800C0005;
constexpr quint32 ObjectNotFound = 0x800C0006;
constexpr quint32 DataNotAvailable = 0x800C0007;
constexpr quint32 DownloadFailure = 0x800C0008;
constexpr quint32 AuthenticationRequired = 0x800C0009;
constexpr quint32 NoValidMedia = 0x800C000A;
constexpr quint32 ConnectionTimeout = 0x800C000B;
constexpr quint32 InvalidRequest = 0x800C000C;
constexpr quint32 UnknownProtocol = 0x800C000D;
constexpr quint32 SecurityProblem = 0x800C000E;
constexpr quint32 CannotLoadData = 0x800C000F;
constexpr quint32 CannotInstantiateObject = 0x800C0010;
constexpr quint32 DefaultAction = 0x800C0011;
constexpr quint32 QueryOptionUnknown = 0x800C0013;
constexpr quint32 RedirectFailed = 0x800C0014;
constexpr quint32 RedirectToDir = 0x800C0015;
constexpr quint32 CannotLockRequest = 0x800C0016;
constexpr quint32 CodeDownloadDeclined = 0x800C0100;
constexpr quint32 ResultDispatched = 0x800C0200;
constexpr quint32 CannotReplaceSfpFile = 0x800C0300;
} // namespace DownloadStatus

// The text shown for a download status code ("Unknown Error." for codes outside the table).
QString DownloadErrorText(quint32 status);

// Asynchronous download of one URL into a file. Events of one transfer, in order:
// DownloadStarted once, DownloadProgress while the total is known, then exactly one of
// DownloadComplete, DownloadCancelled (after StopDownload) or DownloadAborted (any failure).
// Before DownloadCancelled and DownloadAborted the destination file is deleted.
class Download final : public QObject
{
    Q_OBJECT

public:
    explicit Download(QObject *parent = nullptr);
    ~Download() override;

    // Ignored while a transfer runs. `useCache` false fetches from the network even when a cached
    // copy exists; `clearCacheAtEnd` removes the cached copy when the transfer ends, in any way.
    void StartDownload(const QString &source, const QString &destination, bool useCache, bool clearCacheAtEnd);
    // Aborts the running transfer (DownloadCancelled follows); does nothing while idle.
    void StopDownload();

    bool isRunning() const { return m_reply != nullptr; }
    const QDateTime &startTime() const { return m_startTime; }
    // Seconds without any data after which a transfer fails with ConnectionTimeout.
    void setTimeoutSeconds(int seconds);

Q_SIGNALS:
    void DownloadStarted();
    void DownloadProgress(qint32 received, qint32 total);
    void DownloadComplete();
    void DownloadCancelled();
    void DownloadAborted(quint32 status, const QString &text);
    // The server asks for credentials; what the handler leaves in the two strings is sent
    // (connect with Qt::DirectConnection). Left empty, no credentials are sent.
    void Authenticate(QString &userName, QString &password);

private:
    void onReadyRead();
    void onFinished();
    void onAuthentication(QNetworkReply *reply, QAuthenticator *authenticator);
    void fail(quint32 status);
    void clearCache();
    static quint32 statusFor(QNetworkReply *reply);

    QString m_source;
    QString m_destination;
    bool m_clearCacheAtEnd = false;
    QDateTime m_startTime;
    int m_timeoutMs;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_file;
    bool m_stopped = false;
    bool m_writeFailed = false;
};

} // namespace orv::net
