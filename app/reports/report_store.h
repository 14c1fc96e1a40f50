#pragma once

#include "app/storage/database.h"
#include "common/apperror.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

namespace orv::reports {

// One statement of the list with its parameters (typed text never goes into the text itself).
struct ListQuery
{
    QString sql;
    QVariantList parameters;
    bool messages = true; // rows of MESSAGES (false: the HLR log)

    static ListQuery sentLog();
    static ListQuery bySender(const QString &sender);
    static ListQuery byStatus(const QString &status);
    static ListQuery hlrLog();
    // The sent messages of one send (send ids: app/storage/send_log.h).
    static ListQuery bySend(qint64 sendId);
};

// What the delivery-status check needs of one listed message.
struct StatusRecord
{
    qint64 messageId = 0;
    QString msgid;
    QString phone;
    QVariant status; // null when the field is empty
};

// The reports window's work on the database "SMS.MDB" in the data folder, whatever database
// the phone book uses.
class ReportStore final
{
public:
    ReportStore();
    ~ReportStore();
    Q_DISABLE_COPY_MOVE(ReportStore)

    Database &database() { return m_db; }

    // The distinct senders and statuses of all messages, ascending; null values as "".
    QStringList senders(AppError *error = nullptr);
    QStringList statuses(AppError *error = nullptr);

    // How many rows the query lists.
    std::optional<int> count(const ListQuery &query, AppError *error);
    // The listed messages with what the status check reads, in list order.
    std::optional<QList<StatusRecord>> statusRecords(const ListQuery &query, AppError *error);
    // Writes the status of one message, by its key.
    bool saveStatus(qint64 messageId, const QString &status, AppError *error);

    // Deletes the phone-book entries whose number belongs to a message with this status.
    // `visiting` is called with each message's phone before its entries go. Returns the number
    // of phone-book entries deleted.
    std::optional<int> deleteCustomersByStatus(const QString &status,
                                               const std::function<void(const QString &)> &visiting, AppError *error);
    // Deletes every sent message; queued ones stay.
    bool clearSentLog(AppError *error);

private:
    QStringList distinctValues(const QString &statement, AppError *error);

    Database m_db;
};

} // namespace orv::reports
