/*
 * Runs the download of a new installer from the start button to the launch. The download object
 * reports back through signals: progress goes to the labels and the bar, and completion leads to
 * the signature check, after which the file is either deleted or started, or handed over as a
 * package. m_ending records that a result has been set, so that the several ways of closing the
 * window settle it only once. The dialog ends as Accepted after an installer was handed on, and as
 * Rejected when the user leaves.
 */
#include "app/shell/update_window.h"

#include "app/gateway/web_fetch.h"
#include "common/ui/centring.h"
#include "app/shell/pictures.h"
#include "app/shell/update_rules.h"
#include "app/storage/settings.h"
#include "common/net/download.h"
#include "common/ui/desktop.h"
#include "common/ui/dialogs.h"
#include "common/ui/linklabel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace orv {

namespace {

// Sizes are given in twips, 15 to a pixel at 96 dpi: 15120 by 10770 becomes 1008 by 718 pixels.
// The integer division drops any remainder.
constexpr int twips(int value)
{
    return value / 15;
}

// Two decimals in the default locale's number format: 1536 bytes become 1.50 followed by "Kb",
// with that locale's decimal sign.
QString kilobytes(qint32 bytes)
{
    return QLocale().toString(double(bytes) / 1024.0, 'f', 2) + QStringLiteral("Kb");
}

} // namespace

frmWebDownload::frmWebDownload(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint),
      cmdStart(new QPushButton(QStringLiteral("Ενημέρωση"), this)),
      cmdCancel(new QPushButton(QStringLiteral("Άκυρο"), this)),
      Label4(new LinkLabel(QStringLiteral("Αν αντιμετωπίζετε πρόβλημα στο κατέβασμα τότε πατήστε εδώ για να το "
                                          "κατεβάσετε χειροκίνητα"),
                           this)),
      Label2(new QLabel(QStringLiteral("Πρόοδος εγκατάστασης"), this)), lblReceived(new QLabel(this)),
      Label3(new QLabel(QStringLiteral("από"), this)), lblTotal(new QLabel(this)), prgDownload(new QProgressBar(this)),
      mobjDownload(new net::Download(this))
{
    // The style sheet below selects by this object name, so changing one without the other loses
    // the black background and the white labels.
    setObjectName(QStringLiteral("frmWebDownload"));
    setWindowTitle(QStringLiteral("Vellamo Software - Αυτόματες ενημερώσεις"));
    const QSize size(twips(15120), twips(10770));
    setFixedSize(size);
    setAutoFillBackground(true);
    setStyleSheet(
        QStringLiteral("QDialog#frmWebDownload { background: black; } #frmWebDownload > QLabel { color: white; }"));

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    // scaled() ignores the aspect ratio by default, so the picture is stretched to cover the whole
    // window.
    picture->setPixmap(pictures::image(QStringLiteral("update.png")).scaled(size));
    picture->setGeometry(QRect(QPoint(0, 0), size));
    picture->lower(); // behind the controls made before it
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Image2"));
    logo->setPixmap(pictures::image(QStringLiteral("logo.png")));
    logo->setGeometry(size.width() - 180, 10, 170, 60);

    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdStart->setDefault(true);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdStart->setGeometry(size.width() - 250, size.height() - 45, 110, 30);
    cmdCancel->setGeometry(size.width() - 130, size.height() - 45, 110, 30);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setStyleSheet(QStringLiteral("color: white; text-decoration: underline;"));
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->setWordWrap(true);
    Label4->setGeometry(15, size.height() - 50, size.width() - 300, 40);

    Label2->setObjectName(QStringLiteral("Label2"));
    lblReceived->setObjectName(QStringLiteral("lblReceived"));
    Label3->setObjectName(QStringLiteral("Label3"));
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    prgDownload->setObjectName(QStringLiteral("prgDownload"));
    prgDownload->setRange(0, 100);
    // The progress row shares this top edge: 718 - 90 = 628, which keeps it above the buttons at
    // 673. The bar takes the rest of the width, 1008 - 480 = 528 pixels, and ends 20 pixels before
    // the right edge.
    const int line = size.height() - 90;
    Label2->setGeometry(15, line, 170, 24);
    lblReceived->setGeometry(190, line, 110, 24);
    Label3->setGeometry(305, line, 30, 24);
    lblTotal->setGeometry(340, line, 110, 24);
    prgDownload->setGeometry(460, line, size.width() - 480, 24);
    // The progress row stays hidden until cmdStart_Click() shows it.
    setProgressVisible(false);

    centreOnScreen(*this);
    connect(cmdStart, &QPushButton::clicked, this, &frmWebDownload::cmdStart_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmWebDownload::cmdCancel_Click);
    connect(Label4, &LinkLabel::clicked, this, &frmWebDownload::Label4_Click);
    connect(mobjDownload, &net::Download::DownloadStarted, this, &frmWebDownload::mobjDownload_DownloadStarted);
    connect(mobjDownload, &net::Download::DownloadProgress, this, &frmWebDownload::mobjDownload_DownloadProgress);
    connect(mobjDownload, &net::Download::DownloadComplete, this, &frmWebDownload::mobjDownload_DownloadComplete);
    connect(mobjDownload, &net::Download::DownloadAborted, this, &frmWebDownload::mobjDownload_DownloadAborted);
}

QString frmWebDownload::installerAddress() const
{
    return update::installerUrl(settingOr(keys::WebHost, kDefaultWebHost));
}

QString frmWebDownload::signatureAddress() const
{
    return update::signatureUrl(settingOr(keys::WebHost, kDefaultWebHost));
}

void frmWebDownload::cmdStart_Click()
{
    setProgressVisible(true);
    // Disabled so that a second click cannot start another download to the same path while the
    // first one runs.
    cmdStart->setEnabled(false);
    mobjDownload->StartDownload(installerAddress(), update::installerPath(), false, true);
}

void frmWebDownload::setProgressVisible(bool visible)
{
    for (QWidget *progress : std::initializer_list<QWidget *>{Label2, lblReceived, Label3, lblTotal, prgDownload})
        progress->setVisible(visible);
}

void frmWebDownload::mobjDownload_DownloadStarted()
{
    prgDownload->setValue(0);
}

void frmWebDownload::mobjDownload_DownloadProgress(qint32 received, qint32 total)
{
    lblReceived->setText(kilobytes(received));
    lblTotal->setText(kilobytes(total));
    // The calculation is done in double because bytes times 100 would overflow a 32-bit integer
    // from about 21 MB on. With 51200 of 204800 bytes received, the bar shows 25.
    prgDownload->setValue(int(qRound(double(received) * 100.0 / double(total))));
    // Paints at once instead of waiting for the event loop to get to the paint event.
    repaint();
}

// The installer runs only when the vendor's key signed exactly these bytes: a file changed on
// the way, or served by someone else, is deleted instead.
bool frmWebDownload::installerIsSigned()
{
    const net::Reply reply = fetchUrl(signatureAddress());
    // A failed fetch of the signature ends the test here and counts as not signed. The public key
    // is the one in the settings, else the built-in default.
    return fetchError(reply).number == 0 &&
           update::isSignedBy(update::installerPath(), update::signatureBytes(reply.body),
                              settingOr(keys::UpdatePublicKey, kDefaultUpdatePublicKey));
}

void frmWebDownload::mobjDownload_DownloadComplete()
{
    const QString installer = update::installerPath();
    // This must come before the file is opened as a package or given execute rights, since both
    // branches below act on its content.
    if (!installerIsSigned()) {
        QFile::remove(installer);
        // Called directly, so a refused file is reported in the same box as a broken download. The
        // window stays open and m_ending stays false, so the user can still leave with the cancel
        // button.
        mobjDownload_DownloadAborted(net::DownloadStatus::SecurityProblem,
                                     net::DownloadErrorText(net::DownloadStatus::SecurityProblem));
        return;
    }
    if (update::isDebianPackage(installer)) {
        handOverPackage();
    } else {
        // A freshly written file normally has no execute permission, and starting it would fail.
        // The owner's execute bits are added to the permissions it already has.
        QFile::setPermissions(installer, QFile::permissions(installer) | QFile::ExeOwner | QFile::ExeUser);
        Desktop::instance().startProgram(installer);
    }
    // Set before done() so that a later endProgram() returns early and cannot replace Accepted
    // with Rejected.
    m_ending = true;
    done(QDialog::Accepted);
}

// A package goes to the desktop's package installer under its .deb name; where none answers, the
// user is told where the file lies and the folder is opened.
void frmWebDownload::handOverPackage()
{
    // QFile::rename() does not overwrite, so a package left by an earlier update would make it
    // fail. If the rename fails all the same, the package is used under its downloaded name.
    QFile::remove(update::packagePath());
    const QString package =
        QFile::rename(update::installerPath(), update::packagePath()) ? update::packagePath() : update::installerPath();
    Desktop &desktop = Desktop::instance();
    // open() is tried only when a handler for the package type exists. If either call says no, the
    // user gets the instructions instead.
    if (desktop.hasHandler(update::kDebianPackageType) && desktop.open(package))
        return;
    // The text contains %1 twice, and the single arg() call fills both places with the path.
    showMessage(update::kInstallPackageByHand.arg(package), Dialogs::Icon::Information, QStringLiteral("WebUpdate"),
                this);
    desktop.open(QFileInfo(package).absolutePath());
}

void frmWebDownload::mobjDownload_DownloadAborted(quint32 status, const QString &text)
{
    Q_UNUSED(status)
    QString message = QStringLiteral("Η ενημέρωση ακυρώθηκε.");
    // The reason is added only when there is one, so the message does not end in a stray space.
    if (!text.isEmpty())
        message += QLatin1Char(' ') + text;
    showMessage(message, Dialogs::Icon::Critical, QStringLiteral("WebUpdate"), this);
}

void frmWebDownload::cmdCancel_Click()
{
    mobjDownload->StopDownload();
    endProgram();
}

void frmWebDownload::Label4_Click()
{
    ShellOpen(QStringLiteral("open"), installerAddress());
    endProgram();
}

void frmWebDownload::closeEvent(QCloseEvent *event)
{
    mobjDownload->StopDownload();
    endProgram();
    event->accept();
}

void frmWebDownload::reject()
{
    // Escape reaches a dialog through reject(), so it takes the same way as the cancel button and
    // stops the download too.
    cmdCancel_Click();
}

void frmWebDownload::endProgram()
{
    if (m_ending)
        return;
    m_ending = true;
    // done() is called rather than reject(), because reject() is overridden to come back here,
    // where m_ending would already be set, and the dialog would never close.
    done(QDialog::Rejected);
}

} // namespace orv
