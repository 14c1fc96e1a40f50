/*
 * Takes the user from a file dialog to stored customers in one modal pass. The chosen file is read
 * into a VCardReading, its contacts become import entries, and reviewAndStoreImport reports what
 * became of them. A cancelled or failed stage returns at once, so the closing message appears only
 * after a stored import.
 */
#include "app/phonebook/import/vcard_import.h"

#include "app/phonebook/group_chooser_window.h"
#include "app/phonebook/import/import_review.h"
#include "app/phonebook/import/vcard_contacts.h"
#include "common/ui/dialogs.h"
#include "common/ui/wait_cursor.h"

#include <QFile>
#include <QFileInfo>

namespace orv {

void importVCardFile(Database &db, RecordSet *customers, QWidget *parent)
{
    Dialogs::FileRequest request;
    request.mode = Dialogs::FileRequest::Mode::Open;
    request.filter = QStringLiteral("Επαφές vCard (*.vcf *.VCF *.vcard)");
    const QString path = Dialogs::instance().file(request, parent);
    if (path.isEmpty())
        return;
    // Declared outside the block below, whose end destroys the wait cursor and closes the file
    // before a message or the review opens.
    VCardReading reading;
    {
        const WaitCursor busy;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            reading = readVCards(file, path);
        else
            reading.error = AppError{WorkbookError::CannotOpen, QStringLiteral("Δεν είναι δυνατό να ανοίξει το αρχείο «%1».")
                                                                      .arg(QFileInfo(path).fileName())};
    }
    if (reading.error) {
        showMessage(reading.error->text(), Dialogs::Icon::Critical, QString(), parent);
        return;
    }
    // The group chooser goes in as a callback, so it opens only if the called function asks for
    // it.
    const std::optional<ImportOutcome> outcome =
        reviewAndStoreImport(vcardEntries(reading.contacts),
                             [&] { return ChooseImportGroup(kImportCategoryPrompt, db, parent); }, db, customers, parent);
    // An empty outcome ends the import without a message, while one that was not stored carries an
    // error to show.
    if (!outcome)
        return;
    if (!outcome->stored) {
        showMessage(outcome->error.text(), Dialogs::Icon::Critical, QString(), parent);
        return;
    }
    showMessage(QStringLiteral("Η εισαγωγή τελείωσε"), Dialogs::Icon::Information, QString(), parent);
}

} // namespace orv
