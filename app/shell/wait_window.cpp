/*
 * Shows a small fixed-size notice, centred on the screen, that has no logic of its own; the caller
 * shows and closes it.
 */
#include "app/shell/wait_window.h"

#include "common/ui/centring.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orv {

// CustomizeWindowHint with only the title hint leaves the title bar without a close button.
frmWait::frmWait(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::Tool)
{
    setObjectName(QStringLiteral("frmWait"));
    setWindowTitle(QStringLiteral("Orvanta"));
    auto *label = new QLabel(QStringLiteral("Παρακαλώ περιμένετε..."), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    setFixedSize(300, 90);
    centreOnScreen(*this);
}

} // namespace orv
