#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace orv {

class Database;

// frmSelectGroupList: picks the group that receives a copy (or a move) of another group's members.
class frmSelectGroupList final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmSelectGroupList)

public:
    // Copies (or with `moveMembers` moves) the members of `sourceGroupId` within `db`.
    frmSelectGroupList(Database &db, int sourceGroupId, bool moveMembers, QWidget *parent = nullptr);

    inline static const QString DoneText = QStringLiteral("Η διαδικασία ολοκληρώθκε επιτυχώς");
    inline static const QString SameGroupText =
        QStringLiteral("Η ομάδα προορισμού είναι η ίδια η ομάδα προέλευσης. Δεν έγινε καμία αλλαγή.");

private:
    void Command1_Click();

    Database &m_db;
    int m_sourceGroupId;
    bool m_moveMembers;
    QListWidget *List1;
    QPushButton *Command1;
};

} // namespace orv
