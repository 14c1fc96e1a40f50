// The phone book's three import buttons.
#include "app/phonebook/phonebook_importers.h"

#include "app/phonebook/import/csv_import_window.h"
#include "app/phonebook/import/excel_import_window.h"
#include "app/phonebook/import/outlook_window.h"
#include "app/phonebook/import/text_file_import.h"
#include "app/phonebook/import/vcard_import.h"
#include "app/phonebook/phonebook_window.h"

namespace orv {

// Every importer writes into the phone book's own database, where its groups are too.
void runOutlookImport(frmcust &phoneBook)
{
    frmOutlook window(phoneBook.database(), &phoneBook);
    window.exec();
}

void runTextFileImport(frmcust &phoneBook)
{
    importTextFile(phoneBook.database(), &phoneBook.customers(), &phoneBook);
}

void runExcelImport(frmcust &phoneBook)
{
    frmExcelImport window(phoneBook.database(), &phoneBook.customers(), &phoneBook);
    window.exec();
}

void runCsvImport(frmcust &phoneBook)
{
    frmCsvImport window(phoneBook.database(), &phoneBook.customers(), &phoneBook);
    window.exec();
}

void runVCardImport(frmcust &phoneBook)
{
    importVCardFile(phoneBook.database(), &phoneBook.customers(), &phoneBook);
}

} // namespace orv
