#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace orv {

class Database;

// frmOutlook: copies ticked contacts of the mail client's address book into one group.
class frmOutlook final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmOutlook)

public:
    // Contacts come from the default profile below `mailClientRoot` (Thunderbird's folder) and go
    // into `db`'s customers.
    frmOutlook(Database &db, const QString &mailClientRoot, QWidget *parent = nullptr);
    explicit frmOutlook(Database &db, QWidget *parent = nullptr);

private:
    void buildWindow();

    void Command3_Click(); // Επιλογή όλων
    void Command1_Click(); // Προβολή
    void Command2_Click(); // Άκυρο
    void Command4_Click(); // Εισαγωγή

    Database &m_db;
    QString m_root;

    QLabel *Image1;
    QLabel *Label2;
    QLabel *Label1;
    QLabel *Label3;
    QPushButton *Command3;
    QPushButton *Command1;
    QListWidget *List1;
    QPushButton *Command2;
    QPushButton *Command4;
};

} // namespace orv
