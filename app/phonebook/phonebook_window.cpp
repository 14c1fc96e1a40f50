/*
 * Runs the modal phone-book dialog, which shows one customer at a time in boxes bound to the
 * fields of a record set. The constructor builds widgets and bindings, opens the database and
 * hands a record set to the bound form. From then on an action that leaves the record settles what
 * was typed, moves or changes the set, and redraws with showCurrent. That order matters because
 * the boxes belong to whichever record is current. A two-valued state decides which buttons work
 * while a new record is typed. The opt-out mark is looked up through a separate connection to the
 * default database.
 */
#include "app/phonebook/phonebook_window.h"

#include "app/phonebook/all_entries_window.h"
#include "app/phonebook/bound_form.h"
#include "app/phonebook/group_rules.h"
#include "app/phonebook/groups_window.h"
#include "app/phonebook/phonebook_database.h"
#include "app/phonebook/phonebook_importers.h"
#include "app/phonebook/opt_out_window.h"
#include "app/phonebook/search_results_window.h"
#include "app/storage/birth_date.h"
#include "app/storage/database.h"
#include "app/storage/number_warning.h"
#include "app/storage/opt_out_adding.h"
#include "app/storage/phone_number.h"
#include "app/storage/recordset.h"
#include "app/storage/schema.h"
#include "app/storage/settings.h"
#include "common/folders.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace orv {

namespace {

// The line breaks are part of the text: txtNote has a fixed width and does not wrap, so a longer
// line here would run out of view instead of folding.
const QString kNoteText =
    QStringList{
        QStringLiteral("Οι μεταβητές μπορούν να"),
        QStringLiteral("χρησιμοποιηθούν για την"),
        QStringLiteral("προσωποποίηση του"),
        QStringLiteral("απεσταλμένου"),
        QStringLiteral("μηνύματος."),
        QString(),
        QStringLiteral("Π.χ να πείτε"),
        QStringLiteral("Αγαπητ(έ) ή (ή)"),
        QString(),
        QStringLiteral(" ή ακόμη"),
        QStringLiteral(" "),
        QStringLiteral("(Κύριε) ή (Κυρία) κλπ."),
        QString(),
        QStringLiteral("Έχετε την δυνατότητα"),
        QStringLiteral("να επιλέξτε εκτός απο"),
        QStringLiteral("την μεταβλητή του"),
        QStringLiteral("ονόματος και 3 επιπλέον"),
        QStringLiteral("μεταβλητές"),
    }
        .join(QLatin1Char('\n'));

const QString kBirthDateWarning =
    QStringLiteral("Η ημερομηνία αυτή δεν υπάρχει: γράψτε ημέρα/μήνα/έτος (π.χ. 15/3/1985) ή ημέρα/μήνα");

// What the birth-date box stores: the date in its stored form, or a text that is no date as it was
// typed (the warning beside it says so; nothing is guessed).
QString birthDateToStored(const QString &typed)
{
    // Text that is not a valid date is only trimmed, so what the user typed survives in the record
    // and can be corrected later.
    const BirthDateReading reading = readBirthDate(typed);
    return reading.result == BirthDateReading::Result::Valid ? reading.date.stored() : typed.trimmed();
}

// Counterpart of birthDateToStored. A stored text that is no date comes back unchanged, so
// rejected input reappears in the box as it was typed and the warning can be raised for it again.
QString birthDateToShown(const QString &stored)
{
    const std::optional<BirthDate> date = storedBirthDate(stored);
    return date ? date->shown() : stored;
}

const QString kDeleteQuestion = QStringLiteral("Είστε σίγουροι οτι θέλετε να διαγραφεί;");

QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *created = new QPushButton(caption, parent);
    created->setObjectName(name);
    return created;
}

// The icon comes from the desktop's icon theme. Where the theme has no icon of that name, or there
// is no theme, the style's own standard picture is used, so the button has a picture in both
// cases.
QToolButton *pictureButton(const QString &name, const QString &caption, const QString &icon,
                           QStyle::StandardPixmap fallback, QWidget *parent)
{
    auto *created = new QToolButton(parent);
    created->setObjectName(name);
    created->setText(caption);
    created->setIcon(QIcon::fromTheme(icon, parent->style()->standardIcon(fallback)));
    created->setIconSize(QSize(32, 32));
    created->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    created->setMinimumWidth(84);
    return created;
}

QLineEdit *lineEdit(const QString &name, QWidget *parent)
{
    auto *created = new QLineEdit(parent);
    created->setObjectName(name);
    return created;
}

void showError(const AppError &error, Dialogs::Icon icon, QWidget *parent)
{
    showMessage(error.text(QStringLiteral("-")), icon, QString(), parent);
}

} // namespace

// m_optOut holds on to *m_optOutDb, so the members must stay declared in the order m_optOutDb,
// m_optOut: members are initialised in declaration order, whatever this list says, and destroyed
// in reverse. For the same reason m_customers is declared after m_db and goes before it.
frmcust::frmcust(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_db(std::make_unique<Database>()),
      m_form(new BoundForm(this)), m_optOutDb(std::make_unique<Database>(folders::defaultDatabase())),
      m_optOut(std::make_unique<OptOutList>(*m_optOutDb))
{
    setWindowTitle(QStringLiteral("Βάση Δεδομένων Τηλεφώνων"));
    setModal(true);
    buildWindow();
    // Measured before bindBirthDate can hide the birth-date row, so the window is the same size
    // whether or not the opened file has that field.
    setFixedSize(sizeHint().expandedTo(QSize(560, 413)));

    m_db->open(phonebookfiles::phoneBookPath());
    // The result is not used: the window opens even without a database, and the steps below must
    // cope with a closed one.
    reportUnopened(*m_db, this);
    // The order of these calls counts. The birth-date box must be bound and the group combo filled
    // before openRecordSet, because that call already shows the first record in them.
    bindBirthDate();
    loadGroupList();
    openRecordSet(QStringLiteral("customers"), {});
    setState(State::Browsing);
    keepEnterForObviousAction(this);
}

// Defined here and not in the header, because the header only forward-declares the types its
// unique_ptr members hold and deleting them needs the full definitions.
frmcust::~frmcust() = default;

void frmcust::buildWindow()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *strip = new QWidget(this);
    // The style sheet below selects the strip by this object name; rename one and the other must
    // follow, or the grey background is lost.
    strip->setObjectName(QStringLiteral("titleStrip"));
    strip->setAutoFillBackground(true);
    strip->setStyleSheet(QStringLiteral("#titleStrip { background: #6d6d6d; } QLabel { color: white; }"));
    auto *stripLayout = new QHBoxLayout(strip);
    auto *title = new QLabel(QStringLiteral("Kαταχώριση τηλεφώνων"), strip);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    title->setFont(bold);
    auto *closeLabel = new QToolButton(strip);
    closeLabel->setObjectName(QStringLiteral("lblClose"));
    closeLabel->setText(QStringLiteral("X"));
    closeLabel->setFont(bold);
    closeLabel->setAutoRaise(true);
    closeLabel->setStyleSheet(QStringLiteral("QToolButton { border: none; color: white; }"));
    closeLabel->setCursor(Qt::PointingHandCursor);
    // close() ends in done() by way of QDialog's reject, so leaving with this X stores pending
    // typing just as Escape does.
    connect(closeLabel, &QToolButton::clicked, this, &frmcust::close);
    stripLayout->addWidget(title, 1);
    stripLayout->addWidget(closeLabel);
    layout->addWidget(strip);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(9, 9, 9, 0);
    auto *left = new QVBoxLayout;
    left->addWidget(buildFieldBlock());

    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Αναζήτηση τηλεφώνου ή ονόματος"), this));
    Text12 = lineEdit(QStringLiteral("Text12"), this);
    Command4 = button(QStringLiteral("Command4"), QStringLiteral("&Εύρεση"), this);
    search->addWidget(Text12, 1);
    search->addWidget(Command4);
    left->addLayout(search);
    left->addWidget(buildImportRow());
    left->addStretch(1);
    body->addLayout(left, 1);

    txtNote = new QPlainTextEdit(kNoteText, this);
    txtNote->setObjectName(QStringLiteral("txtNote"));
    txtNote->setFixedWidth(170);
    txtNote->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab leaves the box instead of putting a tab character into the note, which keeps the
    // keyboard path through the window open.
    txtNote->setTabChangesFocus(true);
    body->addWidget(txtNote);
    layout->addLayout(body, 1);
    layout->addWidget(buildNavigator());

    connect(Command1, &QPushButton::clicked, this, &frmcust::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmcust::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmcust::Command3_Click);
    connect(Command5, &QPushButton::clicked, this, &frmcust::Command5_Click);
    connect(Command4, &QPushButton::clicked, this, &frmcust::Command4_Click);
    // Enter in the search box obeys the same state as the button: while a new record is being
    // typed Command4 is disabled, and Enter then starts no search.
    connect(Text12, &QLineEdit::returnPressed, this, [this] {
        if (Command4->isEnabled())
            Command4_Click();
    });
    connect(Command6, &QToolButton::clicked, this, [this] { runImport(&runOutlookImport); });
    connect(Command7, &QToolButton::clicked, this, [this] { runImport(&runTextFileImport); });
    connect(Command13, &QToolButton::clicked, this, [this] { runImport(&runExcelImport); });
    connect(cmdCsvImport, &QToolButton::clicked, this, [this] { runImport(&runCsvImport); });
    connect(cmdVCardImport, &QToolButton::clicked, this, [this] { runImport(&runVCardImport); });
    connect(Command12, &QToolButton::clicked, this, &frmcust::Command12_Click);
    connect(chameleonbutton1, &QPushButton::clicked, this, &frmcust::chameleonbutton1_Click);
    connect(cmdOptOut, &QPushButton::clicked, this, &frmcust::cmdOptOut_Click);
    connect(cmdOptOutList, &QPushButton::clicked, this, &frmcust::cmdOptOutList_Click);
}

QWidget *frmcust::buildFieldBlock()
{
    auto *block = new QWidget(this);
    auto *layout = new QHBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new QGridLayout;
    lblCode = new QLabel(QStringLiteral("Κωδικός :"), block);
    Text2 = lineEdit(QStringLiteral("Text2"), block);
    // The customer code is kept for display only. It is not bound to the form, showCurrent fills
    // it, and both label and box are hidden.
    Text2->setReadOnly(true);
    lblCode->hide();
    Text2->hide();
    Text3 = lineEdit(QStringLiteral("Text3"), block);
    Text1 = lineEdit(QStringLiteral("Text1"), block);
    Text4 = lineEdit(QStringLiteral("Text4"), block);
    Text5 = lineEdit(QStringLiteral("Text5"), block);
    Text6 = lineEdit(QStringLiteral("Text6"), block);
    DBCombo1 = new QComboBox(block);
    DBCombo1->setObjectName(QStringLiteral("DBCombo1"));
    auto *hint = new QLabel(QStringLiteral("Εισάγετε τα τηλέφωνα στη μορφή +3069xxxxxxxx"), block);
    QFont small = hint->font();
    small.setPointSize(small.pointSize() - 1);
    hint->setFont(small);
    lblMobileWarning = new QLabel(MobileWarningText, block);
    lblMobileWarning->setObjectName(QStringLiteral("lblMobileWarning"));
    lblMobileWarning->setFont(small);
    lblMobileWarning->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblMobileWarning->setWordWrap(true);
    lblMobileWarning->hide();

    // A label is placed at row without advancing it, and its field then uses row++, so the two
    // share a line: lblCode and Text2 get row 0, the name row 1, the mobile row 2. Widgets without
    // a label, such as the hint in row 3, advance it themselves. A new pair must keep this pattern
    // or later rows overlap.
    int row = 0;
    grid->addWidget(lblCode, row, 0);
    grid->addWidget(Text2, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Ονομα :"), block), row, 0);
    grid->addWidget(Text3, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Κινητό :"), block), row, 0);
    grid->addWidget(Text1, row++, 1);
    grid->addWidget(hint, row++, 1);
    grid->addWidget(lblMobileWarning, row++, 1);
    lblOptedOut = new QLabel(QStringLiteral("Στη λίστα διαγραφής: δεν λαμβάνει μηνύματα"), block);
    lblOptedOut->setObjectName(QStringLiteral("lblOptedOut"));
    lblOptedOut->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    lblOptedOut->hide();
    grid->addWidget(lblOptedOut, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Μεταβλητή 1 :"), block), row, 0);
    grid->addWidget(Text4, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Μεταβλητή 2 :"), block), row, 0);
    grid->addWidget(Text5, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Μεταβλητή 3 :"), block), row, 0);
    grid->addWidget(Text6, row++, 1);
    lblBirthDate = new QLabel(BirthDateCaption + QStringLiteral(" :"), block);
    txtBirthDate = lineEdit(QStringLiteral("txtBirthDate"), block);
    txtBirthDate->setPlaceholderText(QStringLiteral("ηη/μμ/εεεε"));
    grid->addWidget(lblBirthDate, row, 0);
    grid->addWidget(txtBirthDate, row++, 1);
    lblBirthDateWarning = new QLabel(kBirthDateWarning, block);
    lblBirthDateWarning->setObjectName(QStringLiteral("lblBirthDateWarning"));
    lblBirthDateWarning->setFont(small);
    lblBirthDateWarning->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblBirthDateWarning->setWordWrap(true);
    lblBirthDateWarning->hide();
    grid->addWidget(lblBirthDateWarning, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Ομάδα :"), block), row, 0);
    grid->addWidget(DBCombo1, row++, 1);
    layout->addLayout(grid, 1);

    auto *buttons = new QVBoxLayout;
    Command1 = button(QStringLiteral("Command1"), QStringLiteral("&Προσθήκη"), block);
    Command2 = button(QStringLiteral("Command2"), QStringLiteral("&Αποθήκευση"), block);
    Command3 = button(QStringLiteral("Command3"), QStringLiteral("&Διαγραφή"), block);
    Command5 = button(QStringLiteral("Command5"), QStringLiteral("Προβολή - Επεξεργασία\nο&μάδων"), block);
    cmdOptOut = button(QStringLiteral("cmdOptOut"), QStringLiteral("Δεν επιθυμεί\nμηνύματα"), block);
    cmdOptOut->setToolTip(QStringLiteral("Ο πελάτης μπαίνει στη λίστα διαγραφής και δεν λαμβάνει πια μηνύματα"));
    for (QPushButton *each : {Command1, Command2, Command3, Command5, cmdOptOut})
        buttons->addWidget(each);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Each bind ties a box to a column name of the record set, so these names must exist in
    // whatever source openRecordSet is given. The birth date is bound separately in bindBirthDate,
    // once the database is open and its fields can be examined.
    m_form->bind(Text3, QStringLiteral("CUSTOMERNAME"));
    // A mobile is stored in the one normal form ("6912345678" as "+306912345678"); one that has
    // none is kept as typed, with a warning.
    m_form->bind(Text1, QStringLiteral("mobile"), normalisedOrTyped);
    // The binding above converts on storing; this connection makes the same conversion visible in
    // the box as soon as the user leaves it.
    connect(Text1, &QLineEdit::editingFinished, this, &frmcust::normaliseMobileBox);
    m_form->bind(Text4, QStringLiteral("variable1"));
    m_form->bind(Text5, QStringLiteral("variable2"));
    m_form->bind(Text6, QStringLiteral("variable3"));
    // The combo shows group names, while loadGroupList attaches each group's id as item data,
    // which is what corresponds to this column.
    m_form->bind(DBCombo1, QStringLiteral("groupID"));
    return block;
}

QWidget *frmcust::buildImportRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    Command6 = pictureButton(QStringLiteral("Command6"), QStringLiteral("Outlook Import"),
                             QStringLiteral("x-office-address-book"), QStyle::SP_DirHomeIcon, row);
    Command7 = pictureButton(QStringLiteral("Command7"), QStringLiteral("Text file Import"),
                             QStringLiteral("text-x-generic"), QStyle::SP_FileIcon, row);
    Command13 = pictureButton(QStringLiteral("Command13"), QStringLiteral("Excel file Import"),
                              QStringLiteral("x-office-spreadsheet"), QStyle::SP_FileDialogContentsView, row);
    cmdCsvImport = pictureButton(QStringLiteral("cmdCsvImport"), QStringLiteral("Εισαγωγή CSV"),
                                 QStringLiteral("text-csv"), QStyle::SP_FileIcon, row);
    cmdVCardImport = pictureButton(QStringLiteral("cmdVCardImport"), QStringLiteral("Επαφές κινητού"),
                                   QStringLiteral("contact-new"), QStyle::SP_DirHomeIcon, row);
    Command12 = pictureButton(QStringLiteral("Command12"), QStringLiteral("Εμφάνιση όλων"),
                              QStringLiteral("view-list-details"), QStyle::SP_FileDialogDetailedView, row);
    chameleonbutton1 = button(QStringLiteral("chameleonbutton1"), QStringLiteral("Δημιουργία πεδίων"), row);
    cmdOptOutList = button(QStringLiteral("cmdOptOutList"), QStringLiteral("Λίστα διαγραφής"), row);
    for (QToolButton *each : {Command6, Command7, Command13, cmdCsvImport, cmdVCardImport, Command12})
        layout->addWidget(each);
    auto *commands = new QVBoxLayout;
    commands->addWidget(chameleonbutton1);
    commands->addWidget(cmdOptOutList);
    layout->addLayout(commands);
    layout->addStretch(1);
    return row;
}

QWidget *frmcust::buildNavigator()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("navigator"));
    auto *layout = new QHBoxLayout(bar);
    // Builds one navigator button around a pointer to a RecordSet move method, so the four arrows
    // share moveBy and differ only in the move they pass.
    const auto arrow = [&](const QString &name, const QString &text, bool (RecordSet::*move)()) {
        auto *created = new QToolButton(bar);
        created->setObjectName(name);
        created->setText(text);
        // The inner lambda copies move instead of referring to it: it runs on a later click, when
        // the parameters of arrow no longer exist.
        connect(created, &QToolButton::clicked, this, [this, move] { moveBy(move); });
        return created;
    };
    layout->addWidget(arrow(QStringLiteral("Data1First"), QStringLiteral("|◀"), &RecordSet::moveFirst));
    layout->addWidget(arrow(QStringLiteral("Data1Previous"), QStringLiteral("◀"), &RecordSet::movePrevious));
    Data1 = new QLabel(QStringLiteral("Πελάτες"), bar);
    Data1->setObjectName(QStringLiteral("Data1"));
    Data1->setAlignment(Qt::AlignCenter);
    Data1->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(Data1, 1);
    layout->addWidget(arrow(QStringLiteral("Data1Next"), QStringLiteral("▶"), &RecordSet::moveNext));
    layout->addWidget(arrow(QStringLiteral("Data1Last"), QStringLiteral("▶|"), &RecordSet::moveLast));
    return bar;
}

// Expects a position counted from 1, while the record set counts from 0. showCurrent therefore
// adds one: position 2 of 120 records gives "Εγγραφή 3 απο 120".
QString frmcust::navigatorCaption(int position, int count)
{
    return QStringLiteral("Εγγραφή %1 απο %2").arg(position).arg(count);
}

// Clearing the combo also drops its selection, so a caller has to show the current record again
// afterwards; the constructor, refresh and Command5_Click all do. If the groups cannot be read the
// list stays empty and no message appears.
void frmcust::loadGroupList()
{
    DBCombo1->clear();
    if (const auto groups = loadGroups(*m_db, nullptr)) {
        for (const Group &group : *groups)
            DBCombo1->addItem(group.name, group.id);
    }
}

// The source may be a table name, as in the constructor, or a select statement with ? placeholders
// filled from params, as in showOnlyCustomer. The previous record set is destroyed here, so typing
// must be settled before the call.
void frmcust::openRecordSet(const QString &source, const QVariantList &params)
{
    // Only the record on screen is held: a phone book of any size opens at the same small cost.
    m_customers = std::make_unique<RecordSet>(*m_db, source, params, RecordSet::Rows::OnDemand);
    // The form still points at the set just replaced, so it must receive the new pointer before
    // anything else is asked of it.
    m_form->setRecordSet(m_customers.get());
    m_customers->moveFirst();
    showCurrent();
}

void frmcust::showOnlyCustomer(const QString &customerId)
{
    // Must come before openRecordSet, which destroys the set the typed text belongs to.
    m_form->storeOrDiscard();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The id is passed as a number through the placeholder. Afterwards the navigator runs over
    // this narrowed set, so a customer that is found reads as record 1 of 1.
    openRecordSet(QStringLiteral("select * from customers where customerid=?"), {customerId.toLongLong()});
    QApplication::restoreOverrideCursor();
}

void frmcust::moveToCustomer(const QString &customerId)
{
    m_form->storeOrDiscard();
    // When the current set does not hold the customer, the first record is shown, so the window
    // does not depend on where a failed search leaves the position.
    if (!m_customers->findFirst(QStringLiteral("CustomerID"), customerId.toLongLong()))
        m_customers->moveFirst();
    showCurrent();
}

void frmcust::refresh()
{
    // The groups come first, since the combo can only select a record's group once that group is
    // among its items.
    loadGroupList();
    showCurrent();
}

// "Προσθήκη": a new empty record at the end of the set.
void frmcust::Command1_Click()
{
    // On failure the method returns before setState, so the window stays in Browsing and
    // "Προσθήκη" remains available.
    if (!m_form->addNew()) {
        showError(m_customers->lastError(), Dialogs::Icon::None, this);
        return;
    }
    showCurrent();
    setState(State::Adding);
    Text3->setFocus(); // the disabled button's focus would otherwise pass to the next button
}

// "Αποθήκευση": stores the new record and shows it as the last one.
void frmcust::Command2_Click()
{
    // A failed store returns with the state still Adding, so "Αποθήκευση" stays enabled and the
    // user can correct the entry and try again.
    if (!m_form->store()) {
        showError(m_customers->lastError(), Dialogs::Icon::Critical, this);
        return;
    }
    m_customers->moveLast();
    showCurrent();
    setState(State::Browsing);
}

// "Διαγραφή": the current record, after a question; failures are ignored.
void frmcust::Command3_Click()
{
    Dialogs::Message question{kDeleteQuestion, QString(), Dialogs::Icon::Critical, Dialogs::Buttons::YesNo, {}};
    if (Dialogs::instance().message(question, this) != Dialogs::Answer::Yes)
        return;
    // Edits in progress are settled before the removal, so none are left pending against a record
    // that is gone.
    m_form->storeOrDiscard();
    if (m_customers->remove()) {
        // After a removal the next record takes the screen. Deleting the last one, say the fifth
        // of five, carries moveNext past the end, and moveLast then returns to the record that is
        // now last.
        m_customers->moveNext();
        if (m_customers->atEnd())
            m_customers->moveLast();
    }
    showCurrent();
}

void frmcust::Command5_Click()
{
    m_form->storeOrDiscard();
    frmGroups groups(this);
    groups.exec();
    // Groups may have been added, renamed or deleted in that window, so the combo is rebuilt and
    // the record's group selected again.
    loadGroupList();
    showCurrent();
}

// "Εύρεση": customers whose number or name contains the text, listed in the results window.
void frmcust::Command4_Click()
{
    m_form->storeOrDiscard();
    AppError error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // An empty list and a missing one differ here: no hits still opens the results window with
    // nothing in it, while a failed query returns no value and leads to the error message.
    const auto matches = searchCustomers(*m_db, Text12->text(), &error);
    // Restored before the test below, so both the error box and the results window appear with the
    // normal cursor.
    QApplication::restoreOverrideCursor();
    if (!matches) {
        showError(error, Dialogs::Icon::Critical, this);
        return;
    }
    SearchResults results(*matches, this);
    // The results window is modal but its signals act at once: a customerClicked narrows the phone
    // book behind it to one customer, a customerChosen moves within the set as it then stands.
    connect(&results, &SearchResults::customerClicked, this, &frmcust::showOnlyCustomer);
    connect(&results, &SearchResults::customerChosen, this, &frmcust::moveToCustomer);
    results.exec();
}

void frmcust::Command12_Click()
{
    // The list is given no database of this window and opens the file itself, so typed changes
    // have to be written before it reads.
    m_form->storeOrDiscard();
    frmAll all(this);
    all.exec();
}

// "Δημιουργία πεδίων": brings the default database's tables up to date.
void frmcust::chameleonbutton1_Click()
{
    // The first twelve steps of the start-up upgrade, always on the default database.
    schema::runUpgradeSteps(1, 12);
    SaveSetting(QStringLiteral("startup"), keys::Update64, QStringLiteral("True"));
    showMessage(QStringLiteral("Τα πεδία δημιουργήθηκαν"), Dialogs::Icon::Information, QString(), this);
}

// "Δεν επιθυμεί μηνύματα": the current customer's number goes on the opt-out list, the entry kept
// or deleted as the user answers.
void frmcust::cmdOptOut_Click()
{
    m_form->storeOrDiscard();
    // There must be a stored customer to act on: an empty set or a record still being added ends
    // the action without a question.
    if (!m_form->hasCurrent() || m_form->isAdding())
        return;
    // Noted before the question, because the entry may be deleted there and its place could no
    // longer be asked for.
    const int position = m_customers->position();
    if (optout::askAndAdd({Text1->text()}, Text3->text().trimmed(), this, m_db.get()))
        reopenNear(position);
}

void frmcust::cmdOptOutList_Click()
{
    m_form->storeOrDiscard();
    const int position = m_customers->position();
    frmOptOut window(this, m_db.get());
    window.exec();
    // Done each time the window closes, as nothing tells this method whether entries were deleted
    // there.
    reopenNear(position);
}

// Reads the set again, then steps forward at most position times and stops at the last record.
// Example: at position 4 of five records one is deleted; of the four left, three steps reach
// position 3, where the second condition ends the loop. With no records the bound is -1 and no
// step is made.
void frmcust::reopenNear(int position)
{
    m_customers->requery();
    for (int step = 0; step < position && m_customers->position() < m_customers->recordCount() - 1; ++step)
        m_customers->moveNext();
    showCurrent();
}

// An importer appends through the window's record set; what was typed here is stored first.
void frmcust::runImport(void (*importer)(frmcust &))
{
    m_form->storeOrDiscard();
    importer(*this);
    refresh();
}

// The move arrives as a pointer to one of RecordSet's four move methods. Its result is ignored;
// the position afterwards is checked instead. Pressing "▶" on record 120 of 120 goes past the end
// and is brought back to 120.
void frmcust::moveBy(bool (RecordSet::*move)())
{
    m_form->storeOrDiscard();
    ((*m_customers).*move)();
    // The navigator never leaves the set: stepping past either end stays on the end record.
    if (m_customers->atEnd())
        m_customers->moveLast();
    else if (m_customers->position() < 0)
        m_customers->moveFirst();
    showCurrent();
}

void frmcust::showCurrent()
{
    // Has to be first: the opt-out mark and both warnings below read the boxes, so they would
    // otherwise judge the previous record's number and date.
    m_form->show();
    // A new record has no code to show yet, so the box is emptied instead of keeping the last
    // customer's.
    Text2->setText(m_form->hasCurrent() && !m_form->isAdding()
                       ? m_customers->value(QStringLiteral("CustomerID")).toString()
                       : QString());
    if (m_form->hasCurrent())
        Data1->setText(navigatorCaption(m_customers->position() + 1, m_customers->recordCount()));
    // The tests run from left to right, so the opt-out list is consulted only for an existing,
    // stored customer. The list belongs to the default database, whichever file the phone book
    // shows.
    lblOptedOut->setVisible(m_form->hasCurrent() && !m_form->isAdding() && m_optOut->contains(Text1->text()));
    showMobileWarning();
    showBirthDateWarning();
}

// The typed mobile takes its normal form when the user leaves the box.
void frmcust::normaliseMobileBox()
{
    const QString stored = normalisedOrTyped(Text1->text());
    // Only a box the user has edited is rewritten; passing through it with Tab leaves an older
    // number as stored. setText clears the modified flag, so it is set again to keep the box
    // counted as edited.
    if (Text1->isModified() && stored != Text1->text()) {
        Text1->setText(stored);
        Text1->setModified(true);
    }
    showMobileWarning();
}

void frmcust::showMobileWarning()
{
    const QString warning = mobileWarningText(Text1->text());
    lblMobileWarning->setText(warning);
    lblMobileWarning->setVisible(!warning.isEmpty());
}

// A phone book in another file may have no birth-date field: the box is left out there.
void frmcust::bindBirthDate()
{
    // The field is looked for only in an open database. Without it the box stays unbound and
    // hidden, and storing a record never touches that column.
    const bool present = m_db->isOpen() && hasBirthDateField(*m_db);
    lblBirthDate->setVisible(present);
    txtBirthDate->setVisible(present);
    if (!present)
        return;
    m_form->bind(txtBirthDate, BirthDateField, birthDateToStored, birthDateToShown);
    connect(txtBirthDate, &QLineEdit::editingFinished, this, &frmcust::showBirthDateWarning);
}

void frmcust::showBirthDateWarning()
{
    // A hidden box belongs to a file without the field, so its text is not judged. Of the
    // reading's results only Rejected raises the warning.
    lblBirthDateWarning->setVisible(txtBirthDate->isVisible() &&
                                    readBirthDate(txtBirthDate->text()).result == BirthDateReading::Result::Rejected);
}

// While adding, "Αποθήκευση" is the only one of these five that works; while browsing it is the
// only one that does not. The search box's Enter key follows Command4. Imports, groups and the
// navigator are not switched here, which is why their handlers settle the typing themselves.
void frmcust::setState(State state)
{
    const bool browsing = state == State::Browsing;
    Command1->setEnabled(browsing);
    Command2->setEnabled(!browsing);
    Command3->setEnabled(browsing);
    Command4->setEnabled(browsing);
    cmdOptOut->setEnabled(browsing);
}

// The common exit of the dialog: the X, Escape and a close from the system come through here, so
// the last edits are settled while the record set still exists.
void frmcust::done(int result)
{
    m_form->storeOrDiscard();
    QDialog::done(result);
}

// A press on the window's own surface moves the window, as its title bar would.
void frmcust::mousePressEvent(QMouseEvent *event)
{
    // The frameless window has no title bar to drag. windowHandle() is null until the native
    // window exists, hence the test. Labels and the strip pass their presses up to the dialog, so
    // dragging the title works too.
    if (event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        return;
    }
    QDialog::mousePressEvent(event);
}

} // namespace orv
