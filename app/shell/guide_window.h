#pragma once

#include <QDialog>

class QTextBrowser;

namespace orv {

// The user guide installed with the documentation (<prefix>/share/doc/orvanta/odigos.md, in the
// build tree doc/orvanta/ beside the copied resources), found from the resource folder.
QString guidePath();

// "Οδηγός χρήσης": the user guide with its pictures, read beside the program's windows.
class GuideWindow final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuideWindow)

public:
    explicit GuideWindow(QWidget *parent = nullptr);

    // False (after saying so) when the guide is not where the package puts it.
    bool load(const QString &path = guidePath());

    QTextBrowser *txtGuide;
};

} // namespace orv
