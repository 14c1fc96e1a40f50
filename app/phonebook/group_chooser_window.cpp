#include "app/phonebook/group_chooser_window.h"

#include "app/phonebook/group_rules.h"
#include "app/phonebook/phonebook_database.h"
#include "app/storage/database.h"
#include "common/ui/dialogs.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace orv {

frmSelectGroup::frmSelectGroup(Database &db, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("Επιλογή Ομάδας"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *icon = new QLabel(this);
    icon->setPixmap(
        QIcon::fromTheme(QStringLiteral("folder-new"), style()->standardIcon(QStyle::SP_FileDialogNewFolder))
            .pixmap(32, 32));
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    optNew = new QRadioButton(QStringLiteral("Νέα Ομάδα"), this);
    optNew->setObjectName(QStringLiteral("optNew"));
    optNew->setChecked(true);
    optExisting = new QRadioButton(QStringLiteral("Υπάρχουσα Ομάδα"), this);
    optExisting->setObjectName(QStringLiteral("optExisting"));
    cboGroups = new QComboBox(this);
    cboGroups->setObjectName(QStringLiteral("cboGroups"));
    cboGroups->setMinimumWidth(220);
    if (const auto groups = loadGroups(db, nullptr)) {
        for (const Group &group : *groups)
            cboGroups->addItem(group.name, group.id);
    }
    cboGroups->setCurrentIndex(-1);
    layout->addWidget(optNew);
    layout->addWidget(optExisting);
    layout->addWidget(cboGroups);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto *buttons = new QHBoxLayout;
    cmdOK = new QPushButton(QStringLiteral("ΟΚ"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Άκυρο"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(optExisting, &QRadioButton::toggled, this, &frmSelectGroup::showGroupList);
    connect(cmdOK, &QPushButton::clicked, this, &frmSelectGroup::okClicked);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSelectGroup::reject);
    showGroupList();
}

void frmSelectGroup::showGroupList()
{
    cboGroups->setVisible(optExisting->isChecked());
}

void frmSelectGroup::okClicked()
{
    if (optNew->isChecked()) {
        m_choice = {GroupChoice::Kind::NewGroup, 0};
    } else {
        const QVariant id = cboGroups->currentData();
        m_choice = {GroupChoice::Kind::ExistingGroup, id.isValid() ? id.toInt() : 0};
    }
    accept();
}

void frmSelectGroup::reject()
{
    m_choice = {GroupChoice::Kind::Cancelled, 0};
    QDialog::reject();
}

std::optional<int> ChooseImportGroup(const QString &prompt, Database &db, QWidget *parent)
{
    const auto cancelled = [parent]() -> std::optional<int> {
        showMessage(kImportCancelled, Dialogs::Icon::Question, QString(), parent);
        return std::nullopt;
    };
    frmSelectGroup chooser(db, parent);
    chooser.exec();
    const GroupChoice choice = chooser.choice();
    if (choice.kind == GroupChoice::Kind::Cancelled)
        return cancelled();
    if (choice.kind == GroupChoice::Kind::ExistingGroup)
        return choice.groupId;

    const std::optional<QString> name = Dialogs::instance().input(prompt, QString(), QString(), parent);
    if (!name || name->isEmpty())
        return cancelled();
    AppError error;
    const std::optional<int> id = appendGroup(db, *name, &error);
    if (!id)
        showMessage(error.text(QStringLiteral("-")), Dialogs::Icon::Critical, QString(), parent);
    return id;
}

std::optional<int> ChooseImportGroup(const QString &prompt, QWidget *parent)
{
    Database db(phonebookfiles::chooserPath());
    return ChooseImportGroup(prompt, db, parent);
}

} // namespace orv
