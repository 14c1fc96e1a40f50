/*
 * Shows a Markdown guide in a text browser that fills the dialog. The constructor builds the
 * window with an empty browser; load must run to fill it, and when it returns false the browser
 * keeps the content it had.
 */
#include "app/shell/guide_window.h"

#include "common/folders.h"
#include "common/ui/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace orv {

QString guidePath()
{
    return QDir::cleanPath(folders::resourceDir() + QStringLiteral("/../doc/orvanta/odigos.md"));
}

GuideWindow::GuideWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GuideWindow"));
    setWindowTitle(QStringLiteral("Οδηγός χρήσης"));
    resize(900, 700);
    txtGuide = new QTextBrowser(this);
    txtGuide->setObjectName(QStringLiteral("txtGuide"));
    // Web links open in the desktop's browser; without this the text browser would try to load
    // them itself.
    txtGuide->setOpenExternalLinks(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(txtGuide);
}

bool GuideWindow::load(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        showMessage(QStringLiteral("Ο οδηγός χρήσης δεν βρέθηκε στο «%1».").arg(QDir::toNativeSeparators(path)),
                    Dialogs::Icon::Critical, QString(), parentWidget());
        return false;
    }
    // The pictures are named relative to the guide.
    txtGuide->setSource(QUrl::fromLocalFile(path), QTextDocument::MarkdownResource);
    return true;
}

} // namespace orv
