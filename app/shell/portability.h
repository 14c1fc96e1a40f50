#pragma once

#include "common/apperror.h"

#include <QString>

#include <optional>

namespace orv::portability {

struct Deleted
{
    int count = 0;
    std::optional<AppError> error;
};

// Deletes the phone-book entries whose mobile is exactly `mobile` (as typed, "+" included)
// from the database file and counts them.
Deleted deleteCustomers(const QString &databasePath, const QString &mobile);

} // namespace orv::portability
