#pragma once

#include "app/phonebook/import/csv_contacts.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace orv {

class Database;
class RecordSet;
class SheetModel;

// frmCsvImport: imports the contacts of a CSV file into one group of the phone book; the user
// sees the file and says (or confirms what its header says) which columns hold the name, the
// mobile and the three variables.
class frmCsvImport final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmCsvImport)

public:
    // New entries go into `db`'s customers, through `customers` (the phone book's record set)
    // when given.
    frmCsvImport(Database &db, RecordSet *customers, QWidget *parent = nullptr);
    ~frmCsvImport() override;

    // Reads and shows a file; false (after a message) when it cannot be read.
    bool openFile(const QString &fileName);
    // The columns as the boxes now say.
    ContactColumns columns() const;

private:
    void buildWindow();

    void cmdOpen_Click();
    void chkHeader_Click();
    void cmdImport_Click();

    void showTable();
    void showColumns(const ContactColumns &columns);
    void fillColumnBoxes();

    Database &m_db;
    RecordSet *m_customers;
    CsvReading m_reading;
    ContactColumns m_recognised;
    bool m_headerRecognised = false;

    QPushButton *cmdOpen;
    QLabel *lblFile;
    QCheckBox *chkHeader;
    QComboBox *cboName;
    QComboBox *cboSurname;
    QComboBox *cboMobile;
    QComboBox *cboVariable[3];
    QTableView *grdPreview;
    SheetModel *m_model;
    QLabel *lblStatus;
    QPushButton *cmdImport;
    QPushButton *cmdCancel;
};

} // namespace orv
