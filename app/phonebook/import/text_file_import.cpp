/*
 * Imports a text file as a chain of steps: group, file dialog, reading, parsing by textFileImport,
 * then review and storing by reviewAndStoreImport. A cancelled step ends the chain silently, while
 * a failed one ends it with a message from showFailure. The database gets entries only in the last
 * step.
 */
#include "app/phonebook/import/text_file_import.h"

#include "app/phonebook/group_chooser_window.h"
#include "app/phonebook/import/import_review.h"
#include "app/phonebook/import/import_rules.h"
#include "common/ui/dialogs.h"
#include "common/ui/wait_cursor.h"

#include <QFile>
#include <QFileInfo>

namespace orv {

namespace {

// Failures of this import are shown "number-description".
const QString kSeparator = QStringLiteral("-");

void showFailure(const AppError &error, QWidget *parent)
{
    showMessage(error.text(kSeparator), Dialogs::Icon::Critical, QString(), parent);
}

// Shows its own message on failure, so the caller just returns on nullopt. An empty file is no
// failure: it gives an empty array.
std::optional<QByteArray> readFile(const QString &path, QWidget *parent)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showFailure({ErrorNumber::FileNotFound,
                     QStringLiteral("Δεν είναι δυνατό να ανοίξει το αρχείο «%1».").arg(QFileInfo(path).fileName())},
                    parent);
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace

void importTextFile(Database &db, RecordSet *customers, QWidget *parent)
{
    // A new group is created here, before the file is chosen, and stays even if no file is.
    const std::optional<int> group = ChooseImportGroup(kImportCategoryPrompt, db, parent);
    if (!group)
        return;
    Dialogs::FileRequest request;
    request.mode = Dialogs::FileRequest::Mode::Open;
    request.filter = QStringLiteral("*.txt (*.txt *.TXT)");
    const QString path = Dialogs::instance().file(request, parent);
    if (path.isEmpty())
        return;

    const std::optional<QByteArray> bytes = readFile(path, parent);
    if (!bytes)
        return;
    TextImport lines;
    {
        // The block ends the wait cursor before a message or the review can open.
        const WaitCursor busy;
        lines = textFileImport(*bytes);
    }
    if (lines.error) {
        showFailure(*lines.error, parent);
        return;
    }
    // The group was chosen at the start, so the callback just hands it over instead of asking
    // again.
    const std::optional<ImportOutcome> outcome =
        reviewAndStoreImport(lines.entries, [&] { return group; }, db, customers, parent);
    if (!outcome)
        return;
    if (!outcome->stored) {
        showFailure(outcome->error, parent);
        return;
    }
    showMessage(QStringLiteral("Η εισαγωγή τελείωσε"), Dialogs::Icon::Information, QString(), parent);
}

} // namespace orv
