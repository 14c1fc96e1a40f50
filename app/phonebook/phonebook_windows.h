#pragma once

#include "app/storage/database_choice_window.h"

class QWidget;

// Where the rest of the program opens the phone book's windows, each modally.
namespace orv::phonebook {

// "Επεξεργασία Βάσης δεδομένων": the phone book frmcust.
void openPhoneBook(QWidget *parent);

// "Λίστα διαγραφής": the opt-out list frmOptOut.
void openOptOutList(QWidget *parent);

// "Επιλογή παραληπτών" of the task panel: the recipient tree when SelItem is 7 or 8, the
// preset list Form3 otherwise.
void openRecipientsFromTaskPanel(QWidget *parent);

// The send window's recipients button: the recipient tree when SelItem is greater than 6, the
// preset list otherwise. The caller reloads its queue afterwards.
void openRecipientsFromSendWindow(QWidget *parent);

// What the database choice window Form1 reaches here: "Επεξεργασία" opens the phone book and a
// file found with "Εύρεση" that is an old Access phone book is offered for copying.
Form1::Hooks databaseChoiceHooks();

} // namespace orv::phonebook
