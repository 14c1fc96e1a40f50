/*
 * Shows the window in which the user picks the database the program works on, and writes the
 * choice to the settings. The radio buttons sit in m_options under their SelItem number; m_selItem
 * and m_databasePath carry the choice between loading and OK. The constructor builds the widgets,
 * then selects the stored choice, and toggling a preset or the default fills the path box. On OK a
 * file choice goes through dbchoice::choiceOnOk, while a server has to pass a connection test in
 * chooseServer, which the copy of the phone book to the server runs too. Restoring a daily copy is
 * scheduled here, not carried out.
 */
#include "app/storage/database_choice_window.h"

#include "app/storage/database_choice_presets.h"
#include "app/storage/database_copies.h"
#include "app/storage/schema.h"
#include "app/storage/server_choice_box.h"
#include "app/storage/server_move.h"
#include "app/storage/settings.h"
#include "common/folders.h"
#include "common/ui/dialogs.h"
#include "common/ui/wait_cursor.h"

#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace orv {

namespace {

QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The path choiceOnOk returns for 7, so the box shows what OK will store; for 7 the text of the
// box itself is not read.
QString defaultDatabasePath()
{
    return folders::localDatabase();
}

} // namespace

Form1::Form1(Hooks hooks, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_hooks(std::move(hooks))
{
    setWindowTitle(QStringLiteral("Βάση δεδομένων"));
    setFixedSize(377, 385);

    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    auto *picture = new QLabel(this);
    picture->setPixmap(QIcon::fromTheme(QStringLiteral("drive-harddisk"), style()->standardIcon(QStyle::SP_DriveHDIcon))
                           .pixmap(32, 32));
    auto *title = new QLabel(QStringLiteral("Orvanta"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 4);
    title->setFont(bold);
    header->addWidget(picture);
    header->addWidget(title, 1);
    layout->addLayout(header);
    layout->addWidget(rule(this));

    auto *grid = new QGridLayout;
    // Counts grid rows across the three groups below: seven presets take rows 0 to 6, the default
    // database 7, the other file 8, the server 9. A button beside an option shares its row, so row
    // goes up once per pair.
    int row = 0;
    for (const dbchoice::Preset &preset : dbchoice::presets()) {
        auto *button = new QRadioButton(preset.caption, this);
        button->setObjectName(QStringLiteral("Option%1").arg(preset.selItem));
        // toggled also fires for the option that loses the selection, hence the test of `on`. The
        // number is captured by value because the loop variable is gone when the signal arrives.
        connect(button, &QRadioButton::toggled, this, [this, item = preset.selItem](bool on) {
            if (on)
                presetClicked(item);
        });
        // The index is the SelItem value, not the row: Tillmark is in slot 9 but on row 6.
        // option() and selectedOption() rely on this.
        m_options[preset.selItem] = button;
        grid->addWidget(button, row++, 0);
    }
    auto *option7 = new QRadioButton(QStringLiteral("Προεπιλεγμένη βάση"), this);
    option7->setObjectName(QStringLiteral("Option7"));
    QFont boldOption = option7->font();
    boldOption.setBold(true);
    option7->setFont(boldOption);
    connect(option7, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            defaultClicked();
    });
    m_options[dbchoice::kDefaultDatabase] = option7;
    Command1 = new QPushButton(QStringLiteral("Επεξεργασία"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    grid->addWidget(option7, row, 0);
    grid->addWidget(Command1, row++, 1);
    auto *option8 = new QRadioButton(QStringLiteral("Άλλη βάση δεδομένων"), this);
    option8->setObjectName(QStringLiteral("Option8"));
    // This option has no toggled handler: its file is shown in Label2, which loadChoice and
    // Command2_Click set, and Text1 keeps its text.
    m_options[dbchoice::kOtherDatabase] = option8;
    Command2 = new QPushButton(QStringLiteral("Εύρεση"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    grid->addWidget(option8, row, 0);
    grid->addWidget(Command2, row++, 1);
    auto *option10 = new QRadioButton(QStringLiteral("Διακομιστής PostgreSQL"), this);
    option10->setObjectName(QStringLiteral("Option10"));
    m_options[dbchoice::kServerDatabase] = option10;
    grid->addWidget(option10, row++, 0);
    layout->addLayout(grid);
    m_serverBox = new ServerChoiceBox(this);
    // Hidden before the handler below is connected, in step with option 10, which starts
    // unchecked.
    m_serverBox->setVisible(false);
    layout->addWidget(m_serverBox);
    connect(m_serverBox, &ServerChoiceBox::moveRequested, this, &Form1::moveToServer);
    // The server's fields are shown while it is chosen; the window grows to hold them.
    connect(option10, &QRadioButton::toggled, this, [this](bool on) {
        m_serverBox->setVisible(on);
        // A fixed-size window does not grow with its layout, so the height is set by hand: a box
        // with a hint of 200 makes it 585, and leaving the option brings it back to 385.
        setFixedSize(377, on ? 385 + m_serverBox->sizeHint().height() : 385);
    });

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    layout->addWidget(Label2);
    layout->addWidget(Text1);
    layout->addStretch(1);
    layout->addWidget(rule(this));

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Orvanta"), this), 1);
    cmdRestore = new QPushButton(QStringLiteral("Επαναφορά αντιγράφου"), this);
    cmdRestore->setObjectName(QStringLiteral("cmdRestore"));
    bar->addWidget(cmdRestore);
    cmdNav = new QPushButton(QStringLiteral("OK"), this);
    cmdNav->setObjectName(QStringLiteral("cmdNav"));
    cmdNav->setDefault(true);
    bar->addWidget(cmdNav);
    layout->addLayout(bar);

    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(cmdNav, &QPushButton::clicked, this, &Form1::cmdNav_Click);
    connect(cmdRestore, &QPushButton::clicked, this, &Form1::cmdRestore_Click);

    // Has to stay last: selecting the stored option runs the toggled handlers, which use Text1,
    // Command1 and m_serverBox.
    loadChoice();
}

QRadioButton *Form1::option(int selItem) const
{
    // Null for a number outside 1 to 10, such as 0 or 11 from the settings, so m_options is never
    // indexed out of range here.
    return selItem >= 1 && selItem <= dbchoice::kServerDatabase ? m_options[selItem] : nullptr;
}

// The stored choice: its option is selected, which shows its path as a click would.
void Form1::loadChoice()
{
    m_databasePath = GetSetting(keys::StartUp, keys::Database);
    m_selItem = settingNumber(GetSetting(keys::StartUp, keys::SelItem));
    // Filled whatever the stored choice is, so the fields are ready if the server option is
    // selected later.
    m_serverBox->setLocation(serverlocation::stored());
    if (m_selItem == dbchoice::kOtherDatabase) {
        m_options[dbchoice::kOtherDatabase]->setChecked(true);
        // Set by hand, as selecting option 8 triggers no handler that would show the path.
        Label2->setText(m_databasePath);
    } else if (m_selItem == dbchoice::kDefaultDatabase) {
        // The default database opens as chosen with its path box empty, as it always has.
        const QSignalBlocker quiet(m_options[dbchoice::kDefaultDatabase]);
        m_options[dbchoice::kDefaultDatabase]->setChecked(true);
    } else if (QRadioButton *chosen = option(m_selItem)) {
        // Here the signal is wanted: a preset fills the path box through presetClicked, and 10
        // reveals the server's fields and enlarges the window.
        chosen->setChecked(true);
    }
    // Any other value is no choice in effect, and the window shows none.
}

void Form1::presetClicked(int selItem)
{
    // The button edits the phone book of the default database, so it is off for a preset;
    // defaultClicked turns it on again.
    Command1->setEnabled(false);
    Text1->setText(dbchoice::presetPath(selItem));
}

void Form1::defaultClicked()
{
    Command1->setEnabled(true);
    Text1->setText(defaultDatabasePath());
}

// "Επεξεργασία": the phone book of the default database.
void Form1::Command1_Click()
{
    if (m_hooks.editPhoneBook)
        m_hooks.editPhoneBook(this);
}

// "Εύρεση": picks the other database file; option 8 is not selected by this.
void Form1::Command2_Click()
{
    Dialogs::FileRequest request;
    request.mode = Dialogs::FileRequest::Mode::Open;
    request.filter = QStringLiteral("*.mdb (*.mdb)");
    const QString path = Dialogs::instance().file(request, this);
    // An empty path means no file was picked: the earlier path and label stay.
    if (path.isEmpty())
        return;
    // Held in memory until OK; choiceOnOk returns it as currentPath when option 8 is selected.
    m_databasePath = path;
    Label2->setText(path);
    // When the hook returns true the default database becomes the selected option, and if it was
    // not selected before, defaultClicked fills the path box. Without a hook the selection stays
    // as it is.
    if (m_hooks.offerPhoneBookCopy && m_hooks.offerPhoneBookCopy(path, this))
        m_options[dbchoice::kDefaultDatabase]->setChecked(true);
}

int Form1::selectedOption() const
{
    // Radio buttons with the same parent exclude each other, so at most one is checked and the
    // order of the search does not matter.
    for (int item = 1; item <= dbchoice::kServerDatabase; ++item) {
        if (m_options[item] && m_options[item]->isChecked())
            return item;
    }
    return 0;
}

void Form1::cmdNav_Click()
{
    // The server has its own way because it can fail: chooseServer writes the settings itself, and
    // on false the window stays open for another try.
    if (selectedOption() == dbchoice::kServerDatabase) {
        if (chooseServer())
            accept();
        return;
    }
    const dbchoice::Choice choice = dbchoice::choiceOnOk(selectedOption(), Text1->text(), m_selItem, m_databasePath);
    m_selItem = choice.selItem;
    m_databasePath = choice.databasePath;
    // accept() hides the window but does not leave this function, so a caller waiting in exec()
    // gets control after the settings are written. A slot connected directly to accepted() or
    // finished() runs before that.
    accept();
    SaveSetting(keys::StartUp, keys::Database, m_databasePath);
    SaveSetting(keys::StartUp, keys::SelItem, QString::number(m_selItem));
    // Called after both settings are written, as in chooseServer; keep that order when adding a
    // setting.
    schema::applyDatabaseChoice();
}

bool Form1::chooseServer()
{
    // The checks come before the first write: a missing field or a failed connection leaves the
    // stored choice and the members as they were.
    if (const auto missing = m_serverBox->missingField()) {
        showMessage(*missing, Dialogs::Icon::Warning, QString(), this);
        return false;
    }
    if (const auto failure = m_serverBox->tryConnection()) {
        showMessage(failure->text(), Dialogs::Icon::Critical, QString(), this);
        return false;
    }
    const ServerLocation server = m_serverBox->location();
    if (!serverlocation::store(server)) {
        showMessage(QStringLiteral("Δεν ήταν δυνατή η αποθήκευση των ρυθμίσεων στο «%1».").arg(settings::filePath()),
                    Dialogs::Icon::Critical, QString(), this);
        return false;
    }
    m_selItem = dbchoice::kServerDatabase;
    // The setting gets the server's text form, which has no password (database.h); the location as
    // a whole went to serverlocation::store above.
    m_databasePath = server.text();
    SaveSetting(keys::StartUp, keys::Database, m_databasePath);
    SaveSetting(keys::StartUp, keys::SelItem, QString::number(m_selItem));
    schema::applyDatabaseChoice();
    // A new, empty database gets the program's tables at once, as a new sms.mdb does at start.
    if (const auto problem = schema::ensureDefaultDatabase()) {
        // The server choice is already stored and applied here. Returning false keeps the window
        // open but does not take the choice back.
        showMessage(problem->text(), Dialogs::Icon::Critical, QString(), this);
        return false;
    }
    schema::runStartUpUpgrade();
    return true;
}

void Form1::moveToServer()
{
    // The question comes first, and || skips chooseServer when the answer is no. A yes makes the
    // server the stored choice even if the copy below then fails.
    if (!askYesNo(QStringLiteral("Να αντιγραφούν στον διακομιστή οι πελάτες, οι ομάδες, τα μηνύματα προς αποστολή, τα "
                                 "σταλμένα μηνύματα και οι αριθμοί που δεν δέχονται μηνύματα αυτού του υπολογιστή; "
                                 "Όσοι αριθμοί υπάρχουν ήδη στον διακομιστή δεν αντιγράφονται ξανά."),
                  QString(), this) ||
        !chooseServer())
        return;
    // Stays empty on failure, and `error` then holds the reason; the message at the end is chosen
    // by this alone.
    std::optional<servermove::Counts> counts;
    AppError error;
    {
        // The block ends the wait cursor and destroys both connections before a message box opens
        // and waits for the user.
        const WaitCursor busy;
        // The local file is named directly, since the choice in effect is the server by now.
        // Opening never creates a file, so a missing one ends up in lastError(). If both
        // connections fail, the file's error is the one shown.
        Database file(folders::localDatabase());
        Database server(folders::defaultDatabase());
        if (!file.isOpen())
            error = file.lastError();
        else if (!server.isOpen())
            error = server.lastError();
        else
            counts = servermove::copyPhoneBook(file, server, &error);
    }
    if (counts)
        showMessage(servermove::summary(*counts), Dialogs::Icon::Information, QString(), this);
    else
        showMessage(error.text() + QStringLiteral("\n\nΔεν μεταφέρθηκε τίποτα."), Dialogs::Icon::Critical, QString(),
                    this);
}

// One of the daily copies of the default database takes its place at the next start: the
// windows of the program hold the file open until then.
void Form1::cmdRestore_Click()
{
    const QString database = folders::defaultDatabase();
    const QList<dbcopies::Copy> copies = dbcopies::copiesOf(database);
    if (copies.isEmpty()) {
        showMessage(QStringLiteral("Δεν υπάρχει ακόμη αντίγραφο της βάσης δεδομένων. Το πρόγραμμα φτιάχνει ένα "
                                   "κάθε μέρα, όταν ξεκινά."),
                    Dialogs::Icon::Information, QString(), this);
        return;
    }
    // Built in the order of `copies`, so the index the dialog returns fits both lists.
    QStringList days;
    for (const dbcopies::Copy &copy : copies)
        days << dbcopies::dayText(copy.day);
    const std::optional<int> chosen = Dialogs::instance().choice(
        {QStringLiteral("Επιλέξτε το αντίγραφο της βάσης δεδομένων που θα επαναφερθεί:"), QString(), days, 0,
         QStringLiteral("Επαναφορά"), nullptr},
        this);
    // No value means the dialog was left without a choice; the range test protects the at() calls
    // below.
    if (!chosen || *chosen < 0 || *chosen >= copies.size())
        return;
    const dbcopies::Copy &copy = copies.at(*chosen);
    if (!askYesNo(QStringLiteral("Η βάση δεδομένων θα αντικατασταθεί από το αντίγραφο της %1 στην επόμενη "
                                 "εκκίνηση του προγράμματος· η βάση δεδομένων όπως είναι τότε θα φυλαχτεί με νέο "
                                 "όνομα. Θέλετε να συνεχίσετε;")
                      .arg(days.at(*chosen)),
                  QString(), this))
        return;
    // Nothing is replaced now: success means the restore is noted for the next start, which is why
    // the last message asks for a restart.
    if (!dbcopies::scheduleRestore(database, copy)) {
        showMessage(QStringLiteral("Η επαναφορά του αντιγράφου δεν μπορεί να οριστεί: ο φάκελος «%1» δεν "
                                   "επιτρέπει εγγραφή.")
                        .arg(QDir::toNativeSeparators(folders::dataDir())),
                    Dialogs::Icon::Critical, QString(), this);
        return;
    }
    showMessage(QStringLiteral("Κλείστε το πρόγραμμα και ανοίξτε το ξανά: το αντίγραφο της %1 θα επαναφερθεί "
                               "στην εκκίνηση.")
                    .arg(days.at(*chosen)),
                Dialogs::Icon::Information, QString(), this);
}

} // namespace orv
