/*
 * Stands in for the Qt dialogs without opening a window: each box is appended to m_shown, then
 * answered from the queue for its kind, first in, first out, or by a fallback when that queue is
 * empty.
 */
#include "common/ui/scripteddialogs.h"

namespace orv {

namespace {
// The fallback for a box that names no default answer, e.g. Yes for YesNoCancel.
Dialogs::Answer firstButton(Dialogs::Buttons buttons)
{
    switch (buttons) {
    case Dialogs::Buttons::Ok:
    case Dialogs::Buttons::OkCancel: return Dialogs::Answer::Ok;
    case Dialogs::Buttons::YesNo:
    case Dialogs::Buttons::YesNoCancel: return Dialogs::Answer::Yes;
    case Dialogs::Buttons::RetryCancel: return Dialogs::Answer::Retry;
    }
    return Dialogs::Answer::Ok;
}
} // namespace

ScriptedDialogs *ScriptedDialogs::install()
{
    auto dialogs = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs *raw = dialogs.get();
    // The service takes ownership, so the raw pointer is valid until the next Dialogs::install().
    Dialogs::install(std::move(dialogs));
    return raw;
}

QStringList ScriptedDialogs::messageTexts() const
{
    QStringList texts;
    for (const Shown &s : m_shown) {
        if (s.kind == Shown::Kind::Message)
            texts << s.message.text;
    }
    return texts;
}

void ScriptedDialogs::clear()
{
    // Drops unused answers as well, so they cannot reach a later box.
    m_shown.clear();
    m_answers.clear();
    m_inputs.clear();
    m_files.clear();
    m_choices.clear();
}

Dialogs::Answer ScriptedDialogs::messageBox(const Message &box, QWidget *)
{
    m_shown.append({Shown::Kind::Message, box, {}, {}});
    // A queued answer is returned as it is, even if the box has no such button.
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    return box.defaultAnswer.value_or(firstButton(box.buttons));
}

std::optional<QString> ScriptedDialogs::inputBox(const QString &prompt, const QString &title,
                                                  const QString &initial, QWidget *)
{
    Message asked{prompt, title, Icon::None, Buttons::OkCancel, {}};
    Q_UNUSED(initial);
    m_shown.append({Shown::Kind::Input, asked, {}, {}});
    // A queued nullopt also plays a cancel.
    return m_inputs.isEmpty() ? std::nullopt : m_inputs.dequeue();
}

QString ScriptedDialogs::fileDialog(const FileRequest &request, QWidget *)
{
    m_shown.append({Shown::Kind::File, {}, request, {}});
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

std::optional<int> ScriptedDialogs::choiceBox(const Choice &box, QWidget *)
{
    Shown shown{Shown::Kind::Choice, {box.text, box.title, Icon::Question, Buttons::OkCancel, {}}, {}, box.options};
    m_shown.append(shown);
    // Cancelling has to be queued as nullopt, as an empty queue accepts the default.
    return m_choices.isEmpty() ? std::optional<int>(box.defaultOption) : m_choices.dequeue();
}

} // namespace orv
