#pragma once

#include "app/sending/saved_messages.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace orv {

// frmSelectSMS: the picker of saved messages, newest first, with a preview of the one clicked.
class frmSelectSMS final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmSelectSMS)

public:
    explicit frmSelectSMS(QWidget *parent = nullptr);

    // Shows the picker modally; the sender and text chosen, or nothing when the user closed it
    // without choosing (or chose before clicking any saved text).
    static std::optional<savedmessages::SavedMessage> choose(QWidget *parent);

    const std::optional<savedmessages::SavedMessage> &chosen() const { return m_chosen; }

    QTreeWidget *TreeView1;
    QPlainTextEdit *Text1;
    QPushButton *Command1;
    QStatusBar *StatusBar1;
    QLabel *StatusPanel1; // first panel of the status bar

private:
    void load();
    void nodeClicked(QTreeWidgetItem *node);
    void chooseClicked();

    std::optional<savedmessages::SavedMessage> m_clicked;
    std::optional<savedmessages::SavedMessage> m_chosen;
};

} // namespace orv
