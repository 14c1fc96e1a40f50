#pragma once

#include <QDialog>

#include <memory>

class QIdentityProxyModel;
class QSqlQueryModel;
class QStatusBar;
class QTableView;

namespace orv {

class Database;

// frmAll: every phone-book entry in one grid, sorted by mobile.
class frmAll final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAll)

public:
    explicit frmAll(QWidget *parent = nullptr);
    ~frmAll() override;

private:
    std::unique_ptr<Database> m_db;
    std::unique_ptr<QSqlQueryModel> m_model; // gone before the database closes
    std::unique_ptr<QIdentityProxyModel> m_shown;
    QTableView *DBGrid1;
    QStatusBar *StatusBar1;
};

} // namespace orv
