#pragma once

#include "app/storage/database.h"

#include <optional>

namespace orv::servermove {

// What one move brought to the server: rows new there (rows the server had already are not counted).
struct Counts
{
    int customers = 0;
    int groups = 0;
    int variables = 0; // customers among them that carry at least one variable
    int queued = 0;    // queue rows (not sent)
    int sent = 0;      // rows of the sent log, with the sends they belong to
    int optOut = 0;
};

// Copies the program's phone book from a database file to the database on the server, in one
// transaction there: groups (matched by name), customers with their variables (one number, one
// customer: a number the server has already is left out), the queue and the sent log (a row the
// server has already, same moment, number, text and message id, is left out) and the opt-out list.
// Run again it adds nothing. Nothing (with the error) when it fails; the server is then as before.
std::optional<Counts> copyPhoneBook(Database &from, Database &to, AppError *error = nullptr);

// "Μεταφέρθηκαν στον διακομιστή: ..." with each count.
QString summary(const Counts &counts);

} // namespace orv::servermove
