/*
 * Loads the window pictures from the resource folders and supplies a fallback where one exists: a
 * theme icon for a task icon, the pointing hand for the link cursor. A missing picture shows up as
 * a null or empty object, not as an error.
 */
#include "app/shell/pictures.h"

#include "common/folders.h"

#include <QDir>
#include <QHash>

namespace orv::pictures {

QIcon taskIcon(int n)
{
    static const QHash<int, QString> themeNames{
        {5, QStringLiteral("network-transmit-receive")},
        {21, QStringLiteral("dialog-password")},
        {23, QStringLiteral("avatar-default")},
        {3, QStringLiteral("drive-harddisk")},
        {12, QStringLiteral("system-users")},
        {18, QStringLiteral("mail-send")},
        {19, QStringLiteral("mail-forward")},
        {17, QStringLiteral("document-open-recent")},
        {14, QStringLiteral("emblem-money")},
        {20, QStringLiteral("preferences-desktop-theme")},
        {9, QStringLiteral("x-office-address-book")},
        {22, QStringLiteral("contact-new")},
    };
    // An icon made from a file name is not null even when the file is missing, so the test below
    // asks for its sizes. A number without a file or a theme name ends as an empty icon.
    const QIcon own(folders::fileIn(folders::resourceFile(QStringLiteral("icons")), QString::number(n) + ".png"));
    // The program's own icons come first: they keep the panel in one colourful style.
    return own.availableSizes().isEmpty() ? QIcon::fromTheme(themeNames.value(n)) : own;
}

QPixmap image(const QString &name)
{
    return QPixmap(folders::fileIn(folders::resourceFile(QStringLiteral("images")), name));
}

QIcon programIcon()
{
    QIcon icon;
    const QDir folder(folders::resourceFile(QStringLiteral("icons/orvanta")));
    // Qt picks the best fitting size from the files added here.
    for (const QFileInfo &png : folder.entryInfoList({QStringLiteral("*.png")}, QDir::Files))
        icon.addFile(png.filePath());
    return icon;
}

QCursor linkCursor()
{
    const QPixmap pixmap(folders::resourceFile(QStringLiteral("link.cur")));
    // The click point lies 10 pixels right and 2 down from the picture's top left corner.
    return pixmap.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(pixmap, 10, 2);
}

} // namespace orv::pictures
