#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QAbstractItemModel;
class QWidget;

namespace orv {

// Every message box, question, input box and file dialog of the program goes through
// this service, so tests can answer them and read what was shown (ScriptedDialogs).
class Dialogs
{
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
    enum class Answer { Ok, Cancel, Yes, No, Retry };

    struct Message
    {
        QString text;
        QString title; // empty: the application's name
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        std::optional<Answer> defaultAnswer; // empty: the first button
    };

    struct FileRequest
    {
        enum class Mode { Open, Save, Directory };
        Mode mode = Mode::Open;
        QString caption;
        QString directory;
        QString filter; // Qt filter string, e.g. "*.mdb (*.mdb)"
    };

    // A box that offers one of several options (radio buttons) with an accept and a cancel
    // button; `details`, when given, is shown as a read-only table below the options.
    struct Choice
    {
        QString text;
        QString title; // empty: the application's name
        QStringList options;
        int defaultOption = 0;
        QString acceptText; // empty: OK
        QAbstractItemModel *details = nullptr;
    };

    virtual ~Dialogs() = default;

    // Each box first brings its parent's window back when it is minimised or hidden to the
    // notification area, so a box never opens over a window the user cannot see.
    Answer message(const Message &box, QWidget *parent = nullptr);
    // The text the user typed, or nothing when the box was cancelled.
    std::optional<QString> input(const QString &prompt, const QString &title, const QString &initial,
                                 QWidget *parent = nullptr);
    // The chosen path, or "" when the dialog was cancelled.
    QString file(const FileRequest &request, QWidget *parent = nullptr);
    // The index of the option taken, or nothing when the box was cancelled.
    std::optional<int> choice(const Choice &box, QWidget *parent = nullptr);

    // The service in force; real Qt dialogs until a test installs another.
    static Dialogs &instance();
    static void install(std::unique_ptr<Dialogs> dialogs);

protected:
    virtual Answer messageBox(const Message &box, QWidget *parent) = 0;
    virtual std::optional<QString> inputBox(const QString &prompt, const QString &title, const QString &initial,
                                             QWidget *parent) = 0;
    virtual QString fileDialog(const FileRequest &request, QWidget *parent) = 0;
    virtual std::optional<int> choiceBox(const Choice &box, QWidget *parent) = 0;
};

// Shorthands for the common forms.
Dialogs::Answer showMessage(const QString &text, Dialogs::Icon icon = Dialogs::Icon::None,
                            const QString &title = QString(), QWidget *parent = nullptr);
// A Yes/No question with the question icon; true for Yes.
bool askYesNo(const QString &text, const QString &title = QString(), QWidget *parent = nullptr,
              Dialogs::Answer defaultAnswer = Dialogs::Answer::Yes);

// The real dialogs, shown with Qt's standard boxes.
class QtDialogs final : public Dialogs
{
protected:
    Answer messageBox(const Message &box, QWidget *parent) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title, const QString &initial,
                                     QWidget *parent) override;
    QString fileDialog(const FileRequest &request, QWidget *parent) override;
    std::optional<int> choiceBox(const Choice &box, QWidget *parent) override;
};

} // namespace orv
