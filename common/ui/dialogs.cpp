/*
 * Shows the program's boxes through one replaceable service. A public call such as message() first
 * restores the parent's window, then calls the virtual method of the installed object; QtDialogs,
 * the default, turns the request into a Qt dialog, runs it and maps the result back to the
 * service's own types. showMessage() and askYesNo() build a Message and take the same path. The
 * functions of the unnamed namespace translate between the service's enums and Qt's.
 */
#include "common/ui/dialogs.h"

#include "common/ui/tray_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace orv {

namespace {

// Created on first use, so it is ready whatever the order of static initialisation. It returns the
// pointer itself by reference, which lets install() replace the object.
std::unique_ptr<Dialogs> &installed()
{
    static std::unique_ptr<Dialogs> dialogs = std::make_unique<QtDialogs>();
    return dialogs;
}

// Must stay the inverse of fromButton(): an answer added here without its case there would come
// back as Ok.
QMessageBox::StandardButton toButton(Dialogs::Answer answer)
{
    switch (answer) {
    case Dialogs::Answer::Ok: return QMessageBox::Ok;
    case Dialogs::Answer::Cancel: return QMessageBox::Cancel;
    case Dialogs::Answer::Yes: return QMessageBox::Yes;
    case Dialogs::Answer::No: return QMessageBox::No;
    case Dialogs::Answer::Retry: return QMessageBox::Retry;
    }
    return QMessageBox::Ok;
}

Dialogs::Answer fromButton(int button)
{
    switch (button) {
    case QMessageBox::Cancel: return Dialogs::Answer::Cancel;
    case QMessageBox::Yes: return Dialogs::Answer::Yes;
    case QMessageBox::No: return Dialogs::Answer::No;
    case QMessageBox::Retry: return Dialogs::Answer::Retry;
    default: return Dialogs::Answer::Ok;
    }
}

QMessageBox::StandardButtons toButtons(Dialogs::Buttons buttons)
{
    switch (buttons) {
    case Dialogs::Buttons::Ok: return QMessageBox::Ok;
    case Dialogs::Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Dialogs::Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Dialogs::Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Dialogs::Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon toIcon(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::None: return QMessageBox::NoIcon;
    case Dialogs::Icon::Information: return QMessageBox::Information;
    case Dialogs::Icon::Warning: return QMessageBox::Warning;
    case Dialogs::Icon::Critical: return QMessageBox::Critical;
    case Dialogs::Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QString titleOrAppName(const QString &title)
{
    return title.isEmpty() ? QApplication::applicationName() : title;
}

} // namespace

Dialogs &Dialogs::instance()
{
    return *installed();
}

void Dialogs::install(std::unique_ptr<Dialogs> dialogs)
{
    // The old service is destroyed here, so a reference from instance() must not be kept across
    // this call.
    installed() = dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>();
}

Dialogs::Answer Dialogs::message(const Message &box, QWidget *parent)
{
    // Done here and not in the virtual methods, so that each implementation gets it; a null parent
    // is left alone.
    restoreOwnerWindow(parent);
    return messageBox(box, parent);
}

std::optional<QString> Dialogs::input(const QString &prompt, const QString &title, const QString &initial,
                                      QWidget *parent)
{
    restoreOwnerWindow(parent);
    return inputBox(prompt, title, initial, parent);
}

QString Dialogs::file(const FileRequest &request, QWidget *parent)
{
    restoreOwnerWindow(parent);
    return fileDialog(request, parent);
}

std::optional<int> Dialogs::choice(const Choice &box, QWidget *parent)
{
    restoreOwnerWindow(parent);
    return choiceBox(box, parent);
}

Dialogs::Answer showMessage(const QString &text, Dialogs::Icon icon, const QString &title, QWidget *parent)
{
    return Dialogs::instance().message({text, title, icon, Dialogs::Buttons::Ok, {}}, parent);
}

bool askYesNo(const QString &text, const QString &title, QWidget *parent, Dialogs::Answer defaultAnswer)
{
    const Dialogs::Message box{text, title, Dialogs::Icon::Question, Dialogs::Buttons::YesNo, defaultAnswer};
    // Closing the box without choosing counts as No, since Qt takes the No button of a Yes/No box
    // as its escape button.
    return Dialogs::instance().message(box, parent) == Dialogs::Answer::Yes;
}

Dialogs::Answer QtDialogs::messageBox(const Message &box, QWidget *parent)
{
    QMessageBox dialog(toIcon(box.icon), titleOrAppName(box.title), box.text, toButtons(box.buttons), parent);
    if (box.defaultAnswer)
        dialog.setDefaultButton(toButton(*box.defaultAnswer));
    // Escape or the window's close button gives Cancel where the box has one, and Ok for a box
    // with OK alone.
    return fromButton(dialog.exec());
}

std::optional<QString> QtDialogs::inputBox(const QString &prompt, const QString &title, const QString &initial,
                                            QWidget *parent)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, titleOrAppName(title), prompt, QLineEdit::Normal, initial, &ok);
    // `ok` tells a cancelled box from an accepted empty text, which is returned as "".
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtDialogs::fileDialog(const FileRequest &request, QWidget *parent)
{
    switch (request.mode) {
    case FileRequest::Mode::Open:
        return QFileDialog::getOpenFileName(parent, request.caption, request.directory, request.filter);
    case FileRequest::Mode::Save:
        return QFileDialog::getSaveFileName(parent, request.caption, request.directory, request.filter);
    // Only directories can be picked here, so the filter is not used.
    case FileRequest::Mode::Directory:
        return QFileDialog::getExistingDirectory(parent, request.caption, request.directory);
    }
    return {};
}

std::optional<int> QtDialogs::choiceBox(const Choice &box, QWidget *parent)
{
    // The widgets belong to the dialog on the stack and go with it; the model in box.details is
    // only displayed and stays the caller's.
    QDialog dialog(parent);
    dialog.setWindowTitle(titleOrAppName(box.title));
    auto *layout = new QVBoxLayout(&dialog);
    auto *text = new QLabel(box.text, &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *options = new QButtonGroup(&dialog);
    for (int i = 0; i < box.options.size(); ++i) {
        auto *option = new QRadioButton(box.options[i], &dialog);
        option->setObjectName(QStringLiteral("option%1").arg(i));
        option->setChecked(i == box.defaultOption);
        // The option's index is its id in the group, so checkedId() below is already the answer:
        // the third button gives 2.
        options->addButton(option, i);
        layout->addWidget(option);
    }
    if (box.details) {
        auto *table = new QTableView(&dialog);
        table->setObjectName(QStringLiteral("details"));
        table->setModel(box.details);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
        table->setWordWrap(false);
        // Measures the model's cells, so it has to follow setModel().
        table->resizeColumnsToContents();
        layout->addWidget(table, 1);
        dialog.resize(640, 480);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    if (!box.acceptText.isEmpty())
        buttons->button(QDialogButtonBox::Ok)->setText(box.acceptText);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Άκυρο"));
    // The button box only emits signals; these connections are what end exec() with a result.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // checkedId() is -1 when no button is checked, as happens when defaultOption matches no index
    // and the user picks nothing; defaultOption is then returned.
    return options->checkedId() >= 0 ? options->checkedId() : box.defaultOption;
}

} // namespace orv
