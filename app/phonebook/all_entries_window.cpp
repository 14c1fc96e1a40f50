#include "app/phonebook/all_entries_window.h"

#include "app/phonebook/phonebook_database.h"
#include "app/storage/birth_date.h"
#include "app/storage/database.h"

#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace orv {

namespace {

// The grid's birth dates in the day/month order the user reads them in.
class ShownBirthDates final : public QIdentityProxyModel
{
public:
    explicit ShownBirthDates(int column) : m_column(column) {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        const QVariant value = QIdentityProxyModel::data(index, role);
        if (role != Qt::DisplayRole || index.column() != m_column)
            return value;
        const std::optional<BirthDate> date = storedBirthDate(value.toString());
        return date ? date->shown() : value;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && section == m_column && role == Qt::DisplayRole)
            return BirthDateCaption;
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    int m_column;
};

constexpr int kBirthDateColumn = 3;

} // namespace

frmAll::frmAll(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_db(std::make_unique<Database>(phonebookfiles::phoneBookPath())), m_model(std::make_unique<QSqlQueryModel>()),
      m_shown(std::make_unique<ShownBirthDates>(kBirthDateColumn))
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
        m_model->setQuery(m_db->query(hasBirthDateField(*m_db)
                                          ? QStringLiteral("select customername, mobile,groupid, birthdate from "
                                                           "customers order by mobile")
                                          : QStringLiteral("select customername, mobile,groupid from customers "
                                                           "order by mobile")));
    m_shown->setSourceModel(m_model.get());
    DBGrid1->setModel(m_shown.get());
    DBGrid1->setColumnWidth(0, 220);
    DBGrid1->setColumnWidth(1, 160);
    const QVariant count = m_db->scalar(QStringLiteral("select count(*) from customers"));
    panel->setText(QStringLiteral("Σύνολο εγγραφών : %1").arg(count.toInt()));
}

frmAll::~frmAll() = default;

} // namespace orv
