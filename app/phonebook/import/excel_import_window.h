#pragma once

#include "app/phonebook/import/workbook.h"

#include <QDialog>

#include <memory>

class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableView;

namespace orv {

class Database;
class RecordSet;
class SheetModel;
struct WorkbookImportRow;

// frmExcelImport: imports the rows of a workbook sheet into one group of the phone book.
class frmExcelImport final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmExcelImport)

public:
    // New entries go into `db`'s customers, through `customers` (the phone book's record set)
    // when given.
    frmExcelImport(Database &db, RecordSet *customers, QWidget *parent = nullptr);
    ~frmExcelImport() override;

    // What the window holds, for tests.
    QString fileName() const { return m_fileName; }
    int chosenColumn() const { return m_chosenColumn; }
    const SheetTable *sheet() const { return m_sheet.get(); }

private:
    void buildWindow();

    void Command1_Click(); // Άνοιγμα Βιβλίου...
    void List1_Click();
    void grid_Click(int column);
    void Command2_Click(); // Εισαγωγή
    void Command3_Click(); // Εισαγωγή βιβλίου με μεταβλητές

    QString askForWorkbook();
    // Opens the workbook and shows its first sheet; false when it could not be opened.
    bool openWorkbook(const QString &fileName);
    bool loadSheet(int index);
    void showRowCount();
    void showSheetLoaded();
    void importRows(const QList<WorkbookImportRow> &rows, const QString &groupPrompt);

    Database &m_db;
    RecordSet *m_customers;
    std::unique_ptr<Workbook> m_workbook;
    std::shared_ptr<const SheetTable> m_sheet;
    Workbook::Reading m_reading = Workbook::Reading::Xls;
    QString m_fileName;
    int m_chosenColumn = 0;
    int m_shownSheet = -1;

    QGroupBox *Frame1;
    QListWidget *List1;
    QTableView *MSFlexGrid1;
    QTableView *MSFlexGrid2;
    SheetModel *m_model1;
    SheetModel *m_model2;
    QLabel *Label1;
    QPushButton *Command3;
    QProgressBar *ProgressBar1;
    QPushButton *Command2;
    QPushButton *Command1;
};

} // namespace orv
