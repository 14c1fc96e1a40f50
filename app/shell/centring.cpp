/*
 * Centres a window by its current size within the screen's available area, which leaves out task
 * bars, and does not move it when there is no screen.
 */
#include "app/shell/centring.h"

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

} // namespace orv
