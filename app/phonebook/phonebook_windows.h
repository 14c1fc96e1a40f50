#pragma once

#include <QString>

#include <optional>

class QWidget;

// Where the rest of the program opens the phone book's windows, each modally.
namespace orv::phonebook {

// "Επεξεργασία Βάσης δεδομένων": the phone book frmcust.
void openPhoneBook(QWidget *parent);

// "Επιλογή παραληπτών" of the task panel: the recipient tree when SelItem is 7 or 8, the
// preset list Form3 otherwise.
void openRecipientsFromTaskPanel(QWidget *parent);

// The send window's recipients button: the recipient tree when SelItem is greater than 6, the
// preset list otherwise. The caller reloads its queue afterwards.
void openRecipientsFromSendWindow(QWidget *parent);

// "Επιλογή Βάσης δεδομένων": the database choice window Form1, whose "Επεξεργασία" opens the
// phone book and whose "Εύρεση" offers to copy an old Access phone book. The DatabasePath stored
// by OK, or nothing when the window was closed otherwise.
std::optional<QString> openDatabaseChoice(QWidget *parent);

} // namespace orv::phonebook
