#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orv {

namespace net {
class Download;
}
class LinkLabel;

// frmWebDownload: downloads the published installer with progress, checks its signature and starts it.
// Every way out of the window ends the program: the caller ends it when exec() returns.
class frmWebDownload final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmWebDownload)

public:
    explicit frmWebDownload(QWidget *parent = nullptr);

    // The installer being fetched and its detached signature.
    QString installerAddress() const;
    QString signatureAddress() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void cmdStart_Click();
    void cmdCancel_Click();
    void Label4_Click();
    void mobjDownload_DownloadStarted();
    void mobjDownload_DownloadProgress(qint32 received, qint32 total);
    void mobjDownload_DownloadComplete();
    void mobjDownload_DownloadAborted(quint32 status, const QString &text);
    bool installerIsSigned();
    void handOverPackage();
    void setProgressVisible(bool visible);
    void endProgram();

    QPushButton *cmdStart;
    QPushButton *cmdCancel;
    LinkLabel *Label4;
    QLabel *Label2;
    QLabel *lblReceived;
    QLabel *Label3;
    QLabel *lblTotal;
    QProgressBar *prgDownload;
    net::Download *mobjDownload;
    bool m_ending = false;
};

} // namespace orv
