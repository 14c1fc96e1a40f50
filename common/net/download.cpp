/*
 * Fetches one URL into a file and reports the outcome through signals. StartDownload resets the
 * per-transfer flags, opens a QSaveFile and sends the request through the shared network manager;
 * onReadyRead then writes the data as it arrives. The ways to end a transfer meet in onFinished,
 * which either commits the file or calls fail. The flags m_stopped and m_writeFailed record why
 * the program itself aborted a reply, because the reply's own error cannot tell these cases apart.
 */
#include "common/net/download.h"

#include "common/net/http.h"

#include <QAbstractNetworkCache>
#include <QAuthenticator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace orv::net {

QString DownloadErrorText(quint32 status)
{
    // Codes in the gaps of the table, such as 0x800C0012, reach the default text.
    switch (status) {
    case DownloadStatus::InvalidUrl: return QStringLiteral("Invalid URL.");
    case DownloadStatus::NoSession: return QStringLiteral("No Session.");
    case DownloadStatus::CannotConnect: return QStringLiteral("Αδύνατη η σύνδεση");
    case DownloadStatus::ResourceNotFound: return QStringLiteral("Resource Not Found.");
    case DownloadStatus::ObjectNotFound: return QStringLiteral("Το αρχείο δεν βρέθηκε.");
    case DownloadStatus::DataNotAvailable: return QStringLiteral("Data Not Available.");
    case DownloadStatus::DownloadFailure: return QStringLiteral("Download Failure.");
    case DownloadStatus::AuthenticationRequired: return QStringLiteral("Authentication Failure.");
    case DownloadStatus::NoValidMedia: return QStringLiteral("No Valid Media.");
    case DownloadStatus::ConnectionTimeout: return QStringLiteral("Connection Timeout.");
    case DownloadStatus::InvalidRequest: return QStringLiteral("Invalid Request.");
    case DownloadStatus::UnknownProtocol: return QStringLiteral("Unknown Protocol.");
    case DownloadStatus::SecurityProblem: return QStringLiteral("Security Problem.");
    case DownloadStatus::CannotLoadData: return QStringLiteral("Cannot Load Data.");
    case DownloadStatus::CannotInstantiateObject: return QStringLiteral("Cannot Instantiate Object.");
    case DownloadStatus::DefaultAction: return QStringLiteral("Default Action.");
    case DownloadStatus::QueryOptionUnknown: return QStringLiteral("QueryOption Unknown.");
    case DownloadStatus::RedirectFailed: return QStringLiteral("Redirect Failed.");
    case DownloadStatus::RedirectToDir: return QStringLiteral("Redirect To Dir.");
    case DownloadStatus::CannotLockRequest: return QStringLiteral("Cannot Lock Request.");
    case DownloadStatus::CodeDownloadDeclined: return QStringLiteral("Code Download Declined.");
    case DownloadStatus::ResultDispatched: return QStringLiteral("Result Dispatched.");
    case DownloadStatus::CannotReplaceSfpFile: return QStringLiteral("Cannot Replace SFP File.");
    default: return QStringLiteral("Unknown Error.");
    }
}

Download::Download(QObject *parent) : QObject(parent), m_timeoutMs(kDefaultTimeoutSeconds * 1000) {}

Download::~Download()
{
    // The disconnect has to come before abort(), which emits finished() at once and would
    // otherwise run onFinished on an object that is being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void Download::setTimeoutSeconds(int seconds)
{
    // Zero and negative values select the default instead of switching the time-out off, which is
    // what 0 would mean to Qt.
    m_timeoutMs = (seconds > 0 ? seconds : kDefaultTimeoutSeconds) * 1000;
}

void Download::StartDownload(const QString &source, const QString &destination, bool useCache, bool clearCacheAtEnd)
{
    if (isRunning())
        return;
    m_source = source;
    m_destination = destination;
    m_clearCacheAtEnd = clearCacheAtEnd;
    m_stopped = false;
    m_writeFailed = false;
    // Needs m_source to be set already, since clearCache derives the cache key from it.
    if (!useCache)
        clearCache();
    m_startTime = QDateTime::currentDateTime();

    QNetworkRequest request(urlFromText(source));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         useCache ? QNetworkRequest::PreferCache : QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(m_timeoutMs);
    // QSaveFile writes to a temporary file, so the destination does not change until commit().
    m_file = std::make_unique<QSaveFile>(destination);
    const bool fileOk = m_file->open(QIODevice::WriteOnly);

    // Events are delivered from the event loop, never from inside this call.
    QMetaObject::invokeMethod(this, &Download::DownloadStarted, Qt::QueuedConnection);
    m_reply = sharedManager().get(request);
    // Keeps onReadyRead and onFinished from writing to a file that is not open, and makes
    // onFinished report CannotLoadData.
    if (!fileOk)
        m_writeFailed = true;
    connect(m_reply, &QNetworkReply::readyRead, this, &Download::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &Download::onFinished);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // Qt passes -1 while the size is unknown; no progress is reported then.
        if (total > 0) {
            // The signal carries 32-bit values, so larger sizes stop at 2147483647: 1000000000 of
            // 3000000000 bytes is reported as 1000000000 of 2147483647.
            const auto clamp = [](qint64 v) { return qint32(std::min<qint64>(v, std::numeric_limits<qint32>::max())); };
            Q_EMIT DownloadProgress(clamp(received), clamp(total));
        }
    });
    // The manager outlives this transfer. With the reply as context object the connection goes
    // away with the reply, so transfers do not pile up handlers.
    connect(&sharedManager(), &QNetworkAccessManager::authenticationRequired, m_reply,
            [this](QNetworkReply *reply, QAuthenticator *auth) { onAuthentication(reply, auth); });
    if (!fileOk)
        m_reply->abort();
}

void Download::StopDownload()
{
    if (!isRunning())
        return;
    // Must be set before abort(), which runs onFinished before it returns.
    m_stopped = true;
    m_reply->abort();
}

void Download::onAuthentication(QNetworkReply *reply, QAuthenticator *authenticator)
{
    // The shared manager announces the requests of its other users here too; those are not ours to
    // answer.
    if (reply != m_reply)
        return;
    QString user;
    QString password;
    // The strings go out by reference and are read right after, so a queued handler would come too
    // late.
    Q_EMIT Authenticate(user, password);
    // Leaving the authenticator untouched makes Qt give up, and the transfer ends with
    // AuthenticationRequired.
    if (!user.isEmpty() || !password.isEmpty()) {
        authenticator->setUser(user);
        authenticator->setPassword(password);
    }
}

void Download::onReadyRead()
{
    const QByteArray data = m_reply->readAll();
    // A short write, for example on a full disk, ends the transfer. The flag is set before abort()
    // because onFinished runs inside it.
    if (!m_writeFailed && m_file->write(data) != data.size()) {
        m_writeFailed = true;
        m_reply->abort();
    }
}

// Groups Qt's errors into the program's codes. Stops by the user and write failures do not get
// here, as onFinished tests for them first, so a cancelled operation can be read as a time-out.
quint32 Download::statusFor(QNetworkReply *reply)
{
    switch (reply->error()) {
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentGoneError: return DownloadStatus::ObjectNotFound;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError: return DownloadStatus::CannotConnect;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::OperationCanceledError: return DownloadStatus::ConnectionTimeout; // the transfer time-out
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ProxyAuthenticationRequiredError: return DownloadStatus::AuthenticationRequired;
    case QNetworkReply::ProtocolUnknownError: return DownloadStatus::UnknownProtocol;
    case QNetworkReply::ProtocolInvalidOperationError: return DownloadStatus::InvalidRequest;
    case QNetworkReply::SslHandshakeFailedError: return DownloadStatus::SecurityProblem;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError: return DownloadStatus::RedirectFailed;
    default: return DownloadStatus::DownloadFailure;
    }
}

void Download::onFinished()
{
    QNetworkReply *reply = m_reply;
    // Clearing the member first makes isRunning() false, so a handler of the closing signals can
    // start the next download. The local pointer stays valid because deleteLater() waits for the
    // event loop.
    m_reply = nullptr;
    reply->deleteLater();
    // Picks up data that arrived after the last readyRead. An aborted reply is closed and has
    // nothing to read. If this write fails, QSaveFile remembers it and commit() returns false.
    if (!m_writeFailed && reply->isReadable())
        m_file->write(reply->readAll());

    // The order matters: a stop or a write failure also leaves a cancelled-operation error on the
    // reply, which statusFor would turn into ConnectionTimeout.
    if (m_stopped) {
        // The status is not used, since fail emits DownloadCancelled when m_stopped is set.
        fail(0);
    } else if (!reply->url().isValid()) {
        fail(DownloadStatus::InvalidUrl);
    } else if (m_writeFailed) {
        fail(DownloadStatus::CannotLoadData);
    } else if (reply->error() != QNetworkReply::NoError) {
        fail(statusFor(reply));
    } else if (!m_file->commit()) {
        fail(DownloadStatus::CannotLoadData);
    } else {
        // File and cache are finished with before the signal, because its handler may call
        // StartDownload again.
        m_file.reset();
        if (m_clearCacheAtEnd)
            clearCache();
        Q_EMIT DownloadComplete();
    }
}

void Download::fail(quint32 status)
{
    // Discards the temporary file; the destination itself is still untouched at this point.
    m_file->cancelWriting();
    m_file.reset();
    // Also removes a file from an earlier download, so after a failure no old copy can pass for
    // the new one.
    QFile::remove(m_destination);
    if (m_clearCacheAtEnd)
        clearCache();
    if (m_stopped)
        Q_EMIT DownloadCancelled();
    else
        Q_EMIT DownloadAborted(status, DownloadErrorText(status));
}

void Download::clearCache()
{
    // A manager without a cache returns null, and then there is nothing to remove.
    if (QAbstractNetworkCache *cache = sharedManager().cache())
        cache->remove(urlFromText(m_source));
}

} // namespace orv::net
