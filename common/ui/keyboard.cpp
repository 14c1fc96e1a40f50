/*
 * Sets how Enter and Escape act on a whole window.
 */
#include "common/ui/keyboard.h"

#include <QPushButton>
#include <QShortcut>

namespace orv {

void keepEnterForObviousAction(QWidget *window, QPushButton *obvious)
{
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Comes last, because the loop clears the default flag of `obvious` too.
    if (obvious)
        obvious->setDefault(true);
}

void closeOnEscape(QWidget *window)
{
    // The window owns the shortcut.
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), window), &QShortcut::activated, window,
                     &QWidget::close);
}

} // namespace orv
