/*
 * Places a window in the middle of its opener's frame, or of the screen's available area when
 * there is no visible opener. Both functions use the window's current size, so it should have its
 * final size before the call.
 */
#include "common/ui/centring.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace orv {

void centreOnScreen(QWidget &window)
{
    QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window.move(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(), screen->availableGeometry()).topLeft());
}

void centreOver(QWidget &window, const QWidget *opener)
{
    const QWidget *owner = opener ? opener->window() : nullptr;
    if (!owner || !owner->isVisible()) {
        centreOnScreen(window);
        return;
    }
    QRect placed = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(), owner->frameGeometry());
    if (QScreen *screen = owner->screen()) {
        // A window larger than its opener must not slide off the top or left of the screen.
        const QRect available = screen->availableGeometry();
        placed.moveRight(qMin(placed.right(), available.right()));
        placed.moveBottom(qMin(placed.bottom(), available.bottom()));
        // Left and top are corrected last so that they win: a window 2000 wide on a screen 1920
        // wide first moves to -80, then to 0.
        placed.moveLeft(qMax(placed.left(), available.left()));
        placed.moveTop(qMax(placed.top(), available.top()));
    }
    window.move(placed.topLeft());
}

} // namespace orv
