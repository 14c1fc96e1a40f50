/*
 * Runs a modal dialog that reads one preset's table through a RowSource, shows its customers as
 * tickable lines and hands the ticked ones to recipientqueue as unsent rows. Both constructors
 * build the widgets before loading anything. Opening, a typed search and the two radio buttons all
 * end in fill(), which replaces the list and the m_entries behind it together. Each list item
 * carries its index into m_entries, so the queue gets the full entry rather than the text on
 * screen. With a null m_source, loading, searching and switching lists do nothing.
 */
#include "app/phonebook/preset_list_window.h"

#include "app/phonebook/recipient_queue.h"
#include "app/phonebook/wine_paths.h"
#include "app/storage/database.h"
#include "app/storage/opt_out_list.h"
#include "app/storage/settings.h"
#include "common/folders.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

using presets::PresetEntry;
using presets::PresetList;

namespace {

// Item data slot holding the entry's index in m_entries; fill() writes it and Command1_Click()
// reads it back.
constexpr int kEntryRole = Qt::UserRole;

void showError(const QString &text, QWidget *parent)
{
    showMessage(text, Dialogs::Icon::Critical, QString(), parent);
}

// The list lines are padded with blanks, so their parts line up only if every character is equally
// wide. QFontInfo reports the font actually matched, which catches a proportional substitute when
// Courier New is not installed.
QFont recipientFont()
{
    QFont font(QStringLiteral("Courier New"), 9);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    if (!QFontInfo(font).fixedPitch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return font;
}

QLabel *boldLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

Form3::Form3(QWidget *parent) : QDialog(parent)
{
    // Has to come first: lblPath and the widgets that load() fills are uninitialised pointers
    // until it has run.
    buildWindow();
    const QString database = GetSetting(keys::StartUp, keys::Database);
    // Without a configured database m_source stays null. The message waits for showEvent(),
    // because the window is not on screen during construction.
    if (database.isEmpty()) {
        m_noDatabase = true;
        return;
    }
    m_selItem = settingNumber(GetSetting(keys::StartUp, keys::SelItem));
    m_shownPath = wine::resolveWindowsPath(database);
    lblPath->setText(m_shownPath);
    // The source is built as a non-const local so that it can be checked here; the move below
    // leaves it empty, so the open check has to come before it.
    auto source = std::make_shared<MdbRowSource>(m_shownPath);
    if (!source->isOpen())
        showError(source->openError().text(), this);
    m_source = std::move(source);
    load();
}

// Takes a ready source and preset number instead of reading the settings; lblPath stays empty on
// this way in.
Form3::Form3(std::shared_ptr<const RowSource> source, int selItem, QWidget *parent)
    : QDialog(parent), m_source(std::move(source)), m_selItem(selItem)
{
    buildWindow();
    load();
}

void Form3::buildWindow()
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Επιλογή παραληπτών"));
    setModal(true);
    setFixedSize(520, 500);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *searchColumn = new QVBoxLayout;
    searchColumn->addWidget(boldLabel(QStringLiteral("lblTitle"), QStringLiteral("Eπιλέξτε τους παραλήπτες"), this));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setToolTip(QStringLiteral("Αναζήτηση στο πεδίο όνομα"));
    searchColumn->addWidget(Text1);
    top->addLayout(searchColumn, 1);
    auto *rightColumn = new QVBoxLayout;
    rightColumn->addWidget(new QLabel(QStringLiteral("Εισάγετε κριτήρια"), this));
    Command2 = new QPushButton(QStringLiteral("Επιλογή όλων"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    rightColumn->addWidget(Command2);
    top->addLayout(rightColumn);
    layout->addLayout(top);

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(recipientFont());
    // Lets the view measure one line and reuse its height, which suits a list of single lines in
    // one font.
    List1->setUniformItemSizes(true);
    layout->addWidget(List1, 1);

    auto *options = new QHBoxLayout;
    Option5 = new QRadioButton(QStringLiteral("Μέλη"), this);
    Option5->setObjectName(QStringLiteral("Option5"));
    Option5->setChecked(true);
    Option6 = new QRadioButton(QStringLiteral("Αθλητές"), this);
    Option6->setObjectName(QStringLiteral("Option6"));
    // Both stay hidden until load() knows whether the preset has two lists.
    Option5->hide();
    Option6->hide();
    Label5 = boldLabel(QStringLiteral("Label5"), QStringLiteral("0"), this);
    options->addWidget(Option5);
    options->addWidget(Option6);
    options->addStretch(1);
    options->addWidget(Label5);
    layout->addLayout(options);

    lblPath = new QLabel(this);
    lblPath->setObjectName(QStringLiteral("lblPath"));
    lblPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblPath);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Αριθμός παραληπτών"), this));
    Label3 = boldLabel(QStringLiteral("Label3"), QStringLiteral("0"), this);
    Label3->setAlignment(Qt::AlignCenter);
    bar->addWidget(Label3, 1);
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    bar->addWidget(Command1);
    layout->addLayout(bar);

    // Connected last, when every widget exists. The radio buttons use clicked, which setChecked()
    // does not emit, so the preset's first list comes from load() alone.
    connect(Text1, &QLineEdit::textChanged, this, &Form3::Text1_Change);
    connect(Option5, &QRadioButton::clicked, this, [this] { listChosen(PresetList::Members); });
    connect(Option6, &QRadioButton::clicked, this, [this] { listChosen(PresetList::Athletes); });
    connect(Command2, &QPushButton::clicked, this, &Form3::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(List1, &QListWidget::itemChanged, this, &Form3::showTicked);
    keepEnterForObviousAction(this, Command1);
}

// Opening: the preset's list; Sportello also offers its athletes.
void Form3::load()
{
    if (!m_source)
        return;
    AppError error;
    // A preset number without a table yields an empty listing, not an error, so the list is then
    // simply empty. Label5 keeps its "0" here; a search or a list choice sets it later.
    if (const auto listing = presets::listPreset(*m_source, m_selItem, PresetList::Members, &error))
        fill(listing->entries);
    else
        showError(error.text(), this);
    // Set whether or not the members could be read, so after a failure the athletes can still be
    // chosen.
    const bool sportello = m_selItem == 2;
    Option5->setVisible(sportello);
    Option6->setVisible(sportello);
}

void Form3::Text1_Change()
{
    if (!m_source)
        return;
    AppError error;
    // Runs on every change of the text and reads the table anew each time. On failure the previous
    // list and count stay as they were.
    const auto listing = presets::searchPreset(*m_source, m_selItem, Text1->text(), &error);
    if (!listing) {
        showError(error.text() + SearchNeedsCustomersText, this);
        return;
    }
    fill(listing->entries);
    // rowsRead counts the matches before rows without a phone are dropped: with 12 matches, 3 of
    // them without a phone, this shows 12 above a list of 9 lines.
    Label5->setText(QStringLiteral("Εγγραφές : %1").arg(listing->rowsRead));
}

// "Μέλη" / "Αθλητές": the chosen list of the Sportello database.
void Form3::listChosen(PresetList list)
{
    if (!m_source)
        return;
    AppError error;
    const auto listing = presets::listPreset(*m_source, m_selItem, list, &error);
    // Leaving before fill() keeps the old lines together with the old caption.
    if (!listing) {
        showError(error.text(), this);
        return;
    }
    fill(listing->entries);
    const QString caption = list == PresetList::Members ? QStringLiteral("Μέλη : ") : QStringLiteral("Αθλητές : ");
    Label5->setText(caption + QString::number(listing->rowsRead));
}

void Form3::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_noDatabase)
        return;
    // Cleared first so that showing the window again does not repeat the message. The zero timer
    // fires once the event loop runs again, and with `this` as its context it is dropped if the
    // dialog is destroyed before then.
    m_noDatabase = false;
    QTimer::singleShot(0, this, [this] { showError(NoDatabaseText, this); });
}

void Form3::fill(const QList<PresetEntry> &entries)
{
    // Each setCheckState() below could emit itemChanged and make showTicked() recount the whole
    // list per row. Signals are held back and one recount follows at the end. New lines start
    // unticked, so a search or list change loses earlier ticks.
    List1->blockSignals(true);
    List1->clear();
    m_entries = entries;
    // If the opt-out list cannot be read, nothing is greyed here; queueRecipients() reads it again
    // and refuses to queue anything in that case.
    const OptOutKeys optedOut = OptOutList::currentKeys().value_or(OptOutKeys());
    for (int i = 0; i < m_entries.size(); ++i) {
        // Passing List1 appends the item and gives the list its ownership; clear() deletes it on
        // the next fill.
        auto *item = new QListWidgetItem(presets::recipientLine(m_entries.at(i)), List1);
        item->setCheckState(Qt::Unchecked);
        item->setData(kEntryRole, i);
        // A listed customer is shown greyed and cannot be ticked.
        if (optedOut.isListed(m_entries.at(i).phone)) {
            // A new QListWidgetItem is user-checkable by default, so the flag has to be taken
            // away.
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            item->setForeground(List1->palette().color(QPalette::Disabled, QPalette::Text));
            item->setToolTip(OptOutList::ListedTip);
        } else {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        }
    }
    List1->blockSignals(false);
    showTicked();
}

void Form3::showTicked()
{
    // Counted afresh from the items, so no running total has to survive refills.
    int ticked = 0;
    for (int row = 0; row < List1->count(); ++row)
        ticked += List1->item(row)->checkState() == Qt::Checked;
    Label3->setText(QString::number(ticked));
}

void Form3::Command2_Click()
{
    List1->blockSignals(true);
    for (int row = 0; row < List1->count(); ++row) {
        // The flag stops only the user's clicks, not setCheckState(), so listed customers have to
        // be skipped explicitly. After a search only the lines then in the list are ticked.
        if (List1->item(row)->flags() & Qt::ItemIsUserCheckable)
            List1->item(row)->setCheckState(Qt::Checked);
    }
    List1->blockSignals(false);
    showTicked();
}

// "OK": the ticked entries become unsent rows of the queue in the program's own database.
void Form3::Command1_Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Database queue(folders::defaultDatabase());
    bool deleteUnsent = false;
    // unsentCount() gives -1 on failure; that skips the question and leaves deleteUnsent false.
    // The wait cursor is lifted while the question is open, and since override cursors stack, each
    // one set here is paired with a restore.
    if (recipientqueue::unsentCount(queue) > 0) {
        QApplication::restoreOverrideCursor();
        const Dialogs::Message question{recipientqueue::UnsentQuestion, QString(), Dialogs::Icon::Question,
                                        Dialogs::Buttons::YesNo, Dialogs::Answer::Yes};
        deleteUnsent = Dialogs::instance().message(question, this) == Dialogs::Answer::Yes;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    QList<recipientqueue::QueueRow> rows;
    for (int row = 0; row < List1->count(); ++row) {
        const QListWidgetItem *item = List1->item(row);
        if (item->checkState() != Qt::Checked)
            continue;
        const presets::QueueRecipient recipient = presets::queueRecipient(m_entries.at(item->data(kEntryRole).toInt()));
        // queueRecipient() trims the phone, so an entry holding only blanks is dropped here
        // although it was listed. The last member is empty because presets supply no variables.
        if (!recipient.phone.isEmpty())
            rows.append({recipient.customerId, recipient.name, recipient.phone, std::nullopt});
    }
    AppError error;
    // With nothing ticked and nothing to delete there is no work, and the dialog closes as
    // accepted. With nothing ticked but deletion agreed, the call is still needed to delete the
    // old rows.
    const bool queued =
        rows.isEmpty() && !deleteUnsent ? true : recipientqueue::queueRecipients(queue, rows, deleteUnsent, &error);
    QApplication::restoreOverrideCursor();
    // A queue that could not be written is said so, rather than closing as if it had been.
    if (!queued) {
        showError(error.text(), this);
        return;
    }
    accept();
}

} // namespace orv
