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

    virtual Answer message(const Message &box, QWidget *parent = nullptr) = 0;
    // The text the user typed, or nothing when the box was cancelled.
    virtual std::optional<QString> input(const QString &prompt, const QString &title, const QString &initial,
                                         QWidget *parent = nullptr) = 0;
    // The chosen path, or "" when the dialog was cancelled.
    virtual QString file(const FileRequest &request, QWidget *parent = nullptr) = 0;
    // The index of the option taken, or nothing when the box was cancelled.
    virtual std::optional<int> choice(const Choice &box, QWidget *parent = nullptr) = 0;

    // The service in force; real Qt dialogs until a test installs another.
    static Dialogs &instance();
    static void install(std::unique_ptr<Dialogs> dialogs);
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
public:
    Answer message(const Message &box, QWidget *parent) override;
    std::optional<QString> input(const QString &prompt, const QString &title, const QString &initial,
                                 QWidget *parent) override;
    QString file(const FileRequest &request, QWidget *parent) override;
    std::optional<int> choice(const Choice &box, QWidget *parent) override;
};

} // namespace orv
