/*
 * Declares the modal groups dialog, which owns its database connection, the record set over it and
 * the model behind its grid, in an order that their destruction relies on.
 */
#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QToolButton;

namespace orv {

class BoundForm;
class Database;
class RecordSet;

// frmGroups: the groups one at a time, with their members, a member count and deletion.
class frmGroups final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmGroups)

public:
    explicit frmGroups(QWidget *parent = nullptr);
    ~frmGroups() override;

    // Shown when a step goes before the first or past the last group.
    inline static const QString StartText = QStringLiteral("Αρχή εγγραφών");
    inline static const QString EndText = QStringLiteral("Τέλος εγγραφών");

    void done(int result) override;

private:
    // Decides which of the three command buttons are enabled; see setState.
    enum class State { Browsing, Adding };

    void Command1_Click(); // Νέα ομάδα
    void Command2_Click(); // Αποθήκευση
    void Command3_Click(); // Διαγραφή
    void moveFirst();
    void movePrevious();
    void moveNext();
    void moveLast();

    void showCurrent();
    void showMembers();
    void setState(State state);

    // Members are destroyed in reverse order, so declaring the database first makes it outlive the
    // record set and the model.
    std::unique_ptr<Database> m_db;
    std::unique_ptr<RecordSet> m_groups;
    std::unique_ptr<QSqlQueryModel> m_members; // gone before the database closes
    // Owned by the dialog as its parent, like the widgets below.
    BoundForm *m_form;

    QLineEdit *txtGroupId;
    QLineEdit *txtGroupName;
    QPushButton *Command1;
    QPushButton *Command2;
    QPushButton *Command3;
    QTableView *DBGrid1;
    QToolButton *cmdFirst;
    QToolButton *cmdPrevious;
    QToolButton *cmdNext;
    QToolButton *cmdLast;
    QLabel *lblCount;
};

} // namespace orv
