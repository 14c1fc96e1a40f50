#pragma once

#include <QLabel>

namespace orv {

// A label that reports clicks and double clicks, for the link texts and small images of the windows.
// A link given a focus policy is also a keyboard command: Space or Enter clicks it, and it shows
// a focus frame while it has the focus.
class LinkLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkLabel)

public:
    explicit LinkLabel(const QString &text = QString(), QWidget *parent = nullptr);

Q_SIGNALS:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orv
