#pragma once

#include "app/phonebook/recipient_list_model.h"
#include "common/apperror.h"

#include <QList>
#include <QString>

#include <optional>

namespace orv {

class Database;

// A row of the table groups.
struct Group
{
    int id = 0;
    QString name;
};

// Every group in name order ("select * from groups order by groupname").
std::optional<QList<Group>> loadGroups(Database &db, AppError *error);

// Appends a group with the name exactly as given (no trimming, no check for a namesake) and
// returns its GroupID.
std::optional<int> appendGroup(Database &db, const QString &name, AppError *error);

// Deletes a group's row, and its members first when `withMembers` (otherwise they stay, with a
// groupID that names no group). One transaction.
bool deleteGroup(Database &db, int groupId, bool withMembers, AppError *error);

// The members of a group (every customer when `groupId` is empty), whose name contains
// `nameFilter` when one is given, in the database's order.
std::optional<QList<Recipient>> loadMembers(Database &db, std::optional<int> groupId,
                                            const std::optional<QString> &nameFilter, AppError *error);

// Copying or moving every member of one group into another.
struct MemberTransfer
{
    enum class Result { Done, SameGroup, Failed };
    Result result = Result::Done;
    int copied = 0;
    AppError error;
};

// Appends for every member of `sourceGroupId` a new customer with the same name, mobile and
// variables in `targetGroupId`; a move then deletes the source group's own members. All or
// nothing, in one transaction. A target equal to the source changes nothing (SameGroup): a move
// onto itself would otherwise copy the members and then delete them together with their copies.
MemberTransfer transferMembers(Database &db, int sourceGroupId, std::optional<int> targetGroupId, bool move);

} // namespace orv
