/*
 * Opens the phone book's windows modally for the rest of the program, and picks between recipient
 * tree and preset list from the setting SelItem.
 */
#include "app/phonebook/phonebook_windows.h"

#include "app/phonebook/old_phonebook_copy.h"
#include "app/phonebook/opt_out_window.h"
#include "app/phonebook/phonebook_window.h"
#include "app/phonebook/preset_list_window.h"
#include "app/phonebook/recipient_tree_window.h"
#include "app/storage/settings.h"

namespace orv::phonebook {

namespace {

int selItem()
{
    // Read at each call, so a changed choice takes effect without a restart.
    return settingNumber(GetSetting(keys::StartUp, keys::SelItem));
}

void openRecipients(bool tree, QWidget *parent)
{
    if (tree) {
        frmTREE window(parent);
        window.exec();
    } else {
        Form3 window(parent);
        window.exec();
    }
}

} // namespace

void openPhoneBook(QWidget *parent)
{
    frmcust window(parent);
    window.exec();
}

void openOptOutList(QWidget *parent)
{
    frmOptOut window(parent);
    window.exec();
}

void openRecipientsFromTaskPanel(QWidget *parent)
{
    const int item = selItem();
    // Narrower than the send window's test: a value of 9 gives the preset list here but the tree
    // there.
    openRecipients(item == 7 || item == 8, parent);
}

void openRecipientsFromSendWindow(QWidget *parent)
{
    openRecipients(selItem() > 6, parent);
}

Form1::Hooks databaseChoiceHooks()
{
    // Plain function pointers, so the hooks own nothing.
    return {&openPhoneBook, &offerOldPhoneBookCopy};
}

} // namespace orv::phonebook
