#pragma once

#include <QDialog>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace orv {

class Database;
class RecipientListModel;

// frmTREE: picks the next send's recipients from the phone book, group by group, into the queue.
class frmTREE final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmTREE)

public:
    // Works on the file the setting Database names.
    explicit frmTREE(QWidget *parent = nullptr);
    ~frmTREE() override;

    RecipientListModel *members() const { return m_members; }

    // The group id of a node ("12 ID" gives 12); nothing for the root.
    static std::optional<int> groupIdOf(const QTreeWidgetItem *node);

    inline static const QString AddedText =
        QStringLiteral("Τα τηλέφωνα προστέθηκαν, μπορείτε να συνεχίσετε να επιλέγετε και όταν τελειώσετε μεταφερθείτε "
                       "στο Αποστολή SMS");
    inline static const QString ChooseGroupFirstText =
        QStringLiteral("Επιλέξτε πρώτα κατηγορία και έπειτα κάντε αναζήτηση");

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTree();
    QMenu *buildMenu();

    void TreeView1_NodeClick(QTreeWidgetItem *node);
    void Command1_Click();         // Προβολή όλων
    void Text1_Change();           // search
    void chameleonbutton1_Click(); // Επιλογή όλων
    void chameleonButton2_Click(); // Προσθήκη
    void deleteGroup();
    void transferGroup(bool move);
    void exportGroup();

    // Lists the members of a group (everyone for no group), whose name contains the filter.
    void listMembers(std::optional<int> groupId, const std::optional<QString> &nameFilter);
    std::optional<int> selectedGroupId() const;
    void showTicked();

    std::unique_ptr<Database> m_db;
    RecipientListModel *m_members;
    QTreeWidgetItem *m_root = nullptr;
    QTreeWidgetItem *m_selectedNode = nullptr; // last clicked with the left button

    QComboBox *Combo1;
    QPushButton *chameleonbutton1;
    QPushButton *chameleonButton2;
    QTreeWidget *TreeView1;
    QTreeView *ListView1;
    QLineEdit *Text1;
    QPushButton *Command1;
    QStatusBar *StatusBar1;
    QLabel *m_groupPanel;
    QLabel *m_countPanel;
    QLabel *m_tickedPanel;
    QMenu *m_menu;
};

} // namespace orv
