#pragma once

#include <QDialog>

#include <optional>

class QComboBox;
class QPushButton;
class QRadioButton;

namespace orv {

class Database;

// What the group chooser was closed with.
struct GroupChoice
{
    enum class Kind { NewGroup, ExistingGroup, Cancelled };
    Kind kind = Kind::Cancelled;
    int groupId = 0; // for ExistingGroup: the group picked in the list, 0 when none was picked
};

// frmSelectGroup: asks whether imported numbers go into a new group or an existing one.
// Closing it by its close box or Esc counts as "Άκυρο".
class frmSelectGroup final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmSelectGroup)

public:
    // Lists the groups of `db` ("select * from groups order by groupname").
    explicit frmSelectGroup(Database &db, QWidget *parent = nullptr);

    const GroupChoice &choice() const { return m_choice; }

    void reject() override;

private:
    void showGroupList();
    void okClicked();

    GroupChoice m_choice;
    QRadioButton *optNew;
    QRadioButton *optExisting;
    QComboBox *cboGroups;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
};

// Texts the importers pass as the prompt for a new group's name.
inline const QString kImportCategoryPrompt =
    QStringLiteral("Δώστε ένα όνομα κατηγορίας για αυτά τα τηλέφωνα που εισάγετε ώστε να τα βρίσκετε έυκολα αργότερα.");
inline const QString kImportGroupPrompt =
    QStringLiteral("Δώστε ένα όνομα ομάδας για αυτά τα τηλέφωνα που εισάγετε ώστε να τα βρίσκετε έυκολα αργότερα.");
// Shown (question icon) whenever the choice ends the import.
inline const QString kImportCancelled = QStringLiteral("Η εισαγωγή ακυρώθηκε");

// The import step shared by every importer: shows frmSelectGroup and returns the GroupID the
// imported customers get, or nothing when the import stops (the user has then been told
// "Η εισαγωγή ακυρώθηκε" and nothing was written). A new group is asked for by name with
// `prompt` and appended to `db` exactly as typed; an existing group with none picked gives 0.
std::optional<int> ChooseImportGroup(const QString &prompt, Database &db, QWidget *parent = nullptr);
// The same on the choosers' database: the setting Database when SelItem is greater than 7,
// otherwise sms.mdb in the program folder.
std::optional<int> ChooseImportGroup(const QString &prompt, QWidget *parent = nullptr);

} // namespace orv
