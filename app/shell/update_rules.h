#pragma once

#include "common/apperror.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace orv::update {

// The program's version, "major.minor.revision" from the build.
QString programVersion();
// "ver. 1.0.0", as the status bar shows it.
QString versionPanelText(const QString &version = programVersion());
// The digits of major, minor and revision written one after the other, read as one number:
// "2.0.337" gives 20337.
qint64 localVersionNumber(const QString &version = programVersion());

// The published version file read as one whole number. A text that is no number is an error
// (and counts as 0, so no update is offered).
struct Published
{
    qint64 number = 0;
    std::optional<AppError> error;
};
Published publishedVersion(const QString &text);

QString versionFileUrl(const QString &gatewayHost);
QString installerUrl(const QString &webHost);
QString signatureUrl(const QString &webHost);
// The installer's place in the program folder.
QString installerPath();
// Where a downloaded Debian package is handed to the package installer from: the installer's
// folder, with the .deb name that package installers look for.
QString packagePath();
// True when the file is a Debian package: an ar archive whose first member is debian-binary.
bool isDebianPackage(const QString &filePath);

// True when `signature` is a valid detached Ed25519 signature of the file's bytes by the key
// (32 bytes, given as hex or base64). A missing file, a malformed key or signature is false.
bool isSignedBy(const QString &filePath, const QByteArray &signature, const QString &publicKey);
// The signature file as served: raw 64 bytes, or their hex or base64 text.
QByteArray signatureBytes(const QByteArray &served);

inline const QString kUpdateQuestion =
    QStringLiteral("Μια πιο καινούρια έκδοση υπάρχει στο Internet.Θέλετε να την εγκαταστήσετε για να συνεχίσετε");
// A Debian package is offered to the desktop's package installer as this type.
inline const QString kDebianPackageType = QStringLiteral("application/vnd.debian.binary-package");
// Shown where no package installer answers; %1 is the package's path.
inline const QString kInstallPackageByHand =
    QStringLiteral("Η νέα έκδοση αποθηκεύτηκε στο αρχείο «%1». Εγκαταστήστε την με τον διαχειριστή πακέτων του "
                   "υπολογιστή σας, π.χ. με την εντολή: sudo apt install \"%1\"");
inline const QString kNoServerWarning = QStringLiteral(
    "Η εφαρμογή δεν μπόρεσε να επικοινωνήσει με τον server της Vellamo Software. Ελέγξτε την σύνδεσή σας "
    "στο Internet ή τις ρυθμίσεις του Τείχους Προστασίας σας.");

} // namespace orv::update
