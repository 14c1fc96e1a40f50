#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace orv {

class Database;

// "Προσθήκη τηλεφώνων": numbers typed by hand, one a line, appended to the send queue.
class frmInsertOther final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmInsertOther)

public:
    // The rows go into the queue of `queueDatabase`.
    explicit frmInsertOther(Database &queueDatabase, QWidget *parent = nullptr);

    QPlainTextEdit *Text1 = nullptr;
    QPushButton *Command1 = nullptr;

private:
    void addNumbers();

    Database &m_db;
};

} // namespace orv
