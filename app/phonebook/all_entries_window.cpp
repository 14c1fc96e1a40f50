#include "app/phonebook/all_entries_window.h"

#include "app/phonebook/phonebook_database.h"
#include "app/storage/database.h"

#include <QHeaderView>
#include <QLabel>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace orv {

frmAll::frmAll(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_db(std::make_unique<Database>(phonebookfiles::phoneBookPath())), m_model(std::make_unique<QSqlQueryModel>())
{
    setWindowTitle(QStringLiteral("Προβολή όλων των καταχωρήσεων"));
    setModal(true);
    setFixedSize(560, 420);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(DBGrid1, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    auto *panel = new QLabel(StatusBar1);
    panel->setObjectName(QStringLiteral("Panel1"));
    StatusBar1->addWidget(panel, 1);
    layout->addWidget(StatusBar1);

    if (reportUnopened(*m_db, this))
        m_model->setQuery(
            m_db->query(QStringLiteral("select customername, mobile,groupid from customers order by mobile")));
    DBGrid1->setModel(m_model.get());
    DBGrid1->setColumnWidth(0, 220);
    DBGrid1->setColumnWidth(1, 160);
    const QVariant count = m_db->scalar(QStringLiteral("select count(*) from customers"));
    panel->setText(QStringLiteral("Σύνολο εγγραφών : %1").arg(count.toInt()));
}

frmAll::~frmAll() = default;

} // namespace orv
