/*
 * Fills a modal window with contacts from Thunderbird's address book and imports the ticked ones,
 * although its texts speak of Outlook. Command1_Click turns the contacts into text lines in List1,
 * and Command4_Click turns the ticked lines back into entries for reviewAndStoreImport. List1 is
 * the only link between the two steps: no contact is kept beside its line, so whatever
 * contactListLine writes must stay readable for contactLineEntry. m_root serves only the reading
 * and m_db only the import.
 */
#include "app/phonebook/import/outlook_window.h"

#include "app/phonebook/group_chooser_window.h"
#include "app/phonebook/import/customer_import.h"
#include "app/phonebook/import/import_review.h"
#include "app/phonebook/import/import_rules.h"
#include "app/phonebook/import/thunderbird_contacts.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"
#include "common/ui/wait_cursor.h"

#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace orv {

namespace {

const QString kOutlookMissing = QStringLiteral(
    "Το Microsoft Outlook δείχνει ότι δεν είναι εγκατεστημένο ή αν πιστεύετε οτι το έχετε εγκαταστήσει σωστά, "
    "τότε η συγκεκριμένη έκδοση δεν υποστηρίζεται.");
const QString kChooseContacts = QStringLiteral("Επιλέξτε τις επαφές που θέλετε να εισάγετε στο Orvanta.");
const QString kContactsAdded = QStringLiteral("Οι επαφές προστέθηκαν");

} // namespace

frmOutlook::frmOutlook(Database &db, const QString &mailClientRoot, QWidget *parent)
    : QDialog(parent), m_db(db), m_root(mailClientRoot)
{
    buildWindow();
    // Runs after buildWindow, when the buttons and the list exist.
    keepEnterForObviousAction(this);
}

// The root is looked up once, here; each Command1_Click then reads the address book anew below
// that same root.
frmOutlook::frmOutlook(Database &db, QWidget *parent) : frmOutlook(db, ThunderbirdContacts::defaultRoot(), parent) {}

void frmOutlook::buildWindow()
{
    setObjectName(QStringLiteral("frmOutlook"));
    setWindowTitle(QStringLiteral("Outlook Import Contacts"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QIcon::fromTheme(QStringLiteral("x-office-address-book"),
                                       style()->standardIcon(QStyle::SP_FileDialogContentsView))
                          .pixmap(32, 32));
    Label2 = new QLabel(QStringLiteral("Outlook Import"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont titleFont(QStringLiteral("Tahoma"), 12, QFont::Bold);
    titleFont.setStyleHint(QFont::SansSerif);
    Label2->setFont(titleFont);
    Label1 =
        new QLabel(QStringLiteral("Η ενέργεια θα προσθέσει στη βάση δεδομένων τις Επαφές σας από το Outlook "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));

    Command3 = new QPushButton(QStringLiteral("Επιλογή όλων"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command1 = new QPushButton(QStringLiteral("Προβολή"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    QFont listFont(QStringLiteral("Courier New"), 9);
    // Where Courier New is not installed, the hint makes Qt look for another fixed-pitch font.
    listFont.setStyleHint(QFont::TypeWriter);
    List1->setFont(listFont);
    Command2 = new QPushButton(QStringLiteral("Άκυρο"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command4 = new QPushButton(QStringLiteral("Εισαγωγή"), this);
    Command4->setObjectName(QStringLiteral("Command4"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press one
    // of them even with the focus in the list.
    for (QPushButton *button : {Command3, Command1, Command2, Command4})
        button->setAutoDefault(false);

    auto *heading = new QHBoxLayout;
    heading->addWidget(Image1);
    heading->addWidget(Label2, 1);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(Command3);
    listButtons->addStretch();
    listButtons->addWidget(Command1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(Command2);
    bottom->addWidget(Command4);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addWidget(Label1);
    layout->addWidget(Label3);
    layout->addLayout(listButtons);
    layout->addWidget(List1, 1);
    layout->addLayout(bottom);
    // At 96 dpi a pixel is 1440 / 96 = 15 twips, so 5760 / 15 = 384 and 8280 / 15 = 552.
    setFixedSize(384, 552); // 5760 x 8280 twips

    connect(Command3, &QPushButton::clicked, this, &frmOutlook::Command3_Click);
    connect(Command1, &QPushButton::clicked, this, &frmOutlook::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmOutlook::Command2_Click);
    connect(Command4, &QPushButton::clicked, this, &frmOutlook::Command4_Click);
}

// Ticks the lines present now; those a later Command1_Click adds come unticked.
void frmOutlook::Command3_Click()
{
    for (int i = 0; i < List1->count(); ++i)
        List1->item(i)->setCheckState(Qt::Checked);
}

// "Προβολή": adds a line for every contact with a mobile number (the list is not cleared first).
void frmOutlook::Command1_Click()
{
    ThunderbirdContacts::Result book;
    {
        // The block ends the wait cursor before a message box can open.
        const WaitCursor busy;
        book = ThunderbirdContacts::read(m_root);
    }
    if (book.outcome == ThunderbirdContacts::Outcome::NotInstalled) {
        showMessage(kOutlookMissing, Dialogs::Icon::Critical, QString(), this);
        return;
    }
    if (book.outcome == ThunderbirdContacts::Outcome::Failed)
        showMessage(book.error.text(), Dialogs::Icon::Critical, QString(), this);
    {
        const WaitCursor busy;
        const int count = int(book.contacts.size());
        UpdatePacer pacer;
        for (int i = 1; i <= count; ++i) {
            // The last contact is shown whatever the pacer says, so that with 250 contacts the
            // label ends at 250 and not at some earlier number.
            if (i == count || pacer.due()) {
                Label3->setText(QStringLiteral("Εισαγωγή %1 από %2").arg(i).arg(count));
                // The loop keeps the window's event loop from running, so without this call the
                // label would not be repainted until the end.
                UpdatePacer::letEventsRun();
            }
            const MailContact &contact = book.contacts[i - 1];
            // i counts contacts, not lines: when the second of three has no line, the calls still
            // get 1, 2 and 3 and the list grows by two.
            if (const auto line = contactListLine(i, contact.firstName, contact.lastName, contact.mobile)) {
                // With List1 as its parent the item is appended at once and belongs to the list.
                auto *item = new QListWidgetItem(*line, List1);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                // The flag alone shows no check box; an item gets one only when it has a check
                // state.
                item->setCheckState(Qt::Unchecked);
            }
        }
    }
    showMessage(kChooseContacts, Dialogs::Icon::Information, QString(), this);
}

void frmOutlook::Command2_Click()
{
    reject();
}

// "Εισαγωγή": the ticked lines, in list order, into the chosen group.
void frmOutlook::Command4_Click()
{
    QList<ImportEntry> entries;
    for (int i = 0; i < List1->count(); ++i) {
        if (List1->item(i)->checkState() != Qt::Checked)
            continue;
        // A ticked line that gives no entry is left out without a message.
        if (const auto entry = contactLineEntry(List1->item(i)->text()))
            entries << *entry;
    }
    // The group chooser goes in as a callback, which leaves it to reviewAndStoreImport when to
    // ask.
    const std::optional<ImportOutcome> outcome = reviewAndStoreImport(
        entries, [this] { return ChooseImportGroup(kImportCategoryPrompt, m_db, this); }, m_db, nullptr, this);
    // Without an outcome the window stays open with its ticks, so the user can go on from there.
    if (!outcome)
        return;
    if (!outcome->stored) {
        showMessage(outcome->error.text(), Dialogs::Icon::Critical, QString(), this);
        return;
    }
    showMessage(kContactsAdded, Dialogs::Icon::Information, QString(), this);
    accept();
}

} // namespace orv
