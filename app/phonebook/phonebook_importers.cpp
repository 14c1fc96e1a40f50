#include "app/phonebook/phonebook_importers.h"

// Placeholders until the importers are in place.

namespace orv {

void runOutlookImport(frmcust &) {}
void runTextFileImport(frmcust &) {}
void runExcelImport(frmcust &) {}

} // namespace orv
