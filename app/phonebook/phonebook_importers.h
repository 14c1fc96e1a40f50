#pragma once

namespace orv {

class frmcust;

// The importers reached from the phone book's picture buttons. Each runs modally over the
// phone book; the text-file and Excel importers append through phoneBook.customers(), so their
// rows appear at the end of the window's record set. Defined in import/phonebook_importers.cpp.
void runOutlookImport(frmcust &phoneBook);  // "Outlook Import" (Command6)
void runTextFileImport(frmcust &phoneBook); // "Text file Import" (Command7)
void runExcelImport(frmcust &phoneBook);    // "Excel file Import" (Command13)
void runCsvImport(frmcust &phoneBook);      // "Εισαγωγή CSV"
void runVCardImport(frmcust &phoneBook);    // "Επαφές κινητού" (.vcf)

} // namespace orv
