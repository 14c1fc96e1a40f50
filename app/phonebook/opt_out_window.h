#pragma once

#include "app/storage/opt_out_list.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace orv {

class OptOutModel;

// frmOptOut: the opt-out list — view, search, add (typed, pasted or from a text file), remove and
// export the numbers that must not receive messages.
class frmOptOut final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmOptOut)

public:
    // `phoneBook`: the phone book's open database when the phone book opens the window, so its
    // entries are deleted through it; null for the file the settings name.
    explicit frmOptOut(QWidget *parent = nullptr, Database *phoneBook = nullptr);
    ~frmOptOut() override;

private:
    void txtSearch_Changed();
    void cmdAdd_Click();
    void cmdFromFile_Click();
    void cmdRemove_Click();
    void cmdExport_Click();

    void reload();
    QStringList selectedNumbers() const;

    std::unique_ptr<Database> m_db;
    std::unique_ptr<OptOutList> m_list;
    Database *m_phoneBook;
    OptOutModel *m_model;

    QLineEdit *txtSearch;
    QTableView *grdList;
    QLabel *lblCount;
    QPlainTextEdit *txtNumbers;
    QLineEdit *txtNote;
    QPushButton *cmdAdd;
    QPushButton *cmdFromFile;
    QPushButton *cmdRemove;
    QPushButton *cmdExport;
};

} // namespace orv
