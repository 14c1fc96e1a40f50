#pragma once

#include "app/reports/report_store.h"

#include <QSqlQueryModel>

namespace orv::reports {

// The reports list: rows of the current query, fetched from the database as the grid scrolls.
// Message lists carry the window's column headers; dates show as day/month/year.
class MessageListModel final : public QSqlQueryModel
{
    Q_OBJECT

public:
    using QSqlQueryModel::QSqlQueryModel;

    // Runs the query on the connection; on failure the model keeps its rows.
    bool setListQuery(const ListQuery &query, Database &db, AppError *error);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text a grid cell shows for a stored value.
    static QString displayText(const QVariant &value);
    // The same for a field of a list: a message list shows its statuses in Greek. The exports
    // write what the grid shows, so they call this too.
    static QString cellText(int field, const QVariant &value, bool messages);

private:
    bool m_messages = true;
};

} // namespace orv::reports
