#pragma once

#include "common/ui/dialogs.h"

#include <QList>
#include <QQueue>

namespace orv {

// Test double of the Dialogs service: records every box and answers from queues.
// With an empty queue a message box takes its default answer (or its first button),
// an input box is cancelled and a file dialog is cancelled.
class ScriptedDialogs final : public Dialogs
{
public:
    struct Shown
    {
        enum class Kind { Message, Input, File, Choice };
        Kind kind = Kind::Message;
        Message message;         // for Kind::Message; input prompt/title land in text/title
        FileRequest fileRequest; // for Kind::File
        QStringList options;     // for Kind::Choice; its text and title land in message
    };

    // Installs a fresh instance as the service and returns it (owned by the service).
    static ScriptedDialogs *install();

    void answer(Answer answer) { m_answers.enqueue(answer); }
    void answerInput(const std::optional<QString> &text) { m_inputs.enqueue(text); }
    void answerFile(const QString &path) { m_files.enqueue(path); }
    // With an empty queue a choice box takes its default option.
    void answerChoice(const std::optional<int> &option) { m_choices.enqueue(option); }

    const QList<Shown> &shown() const { return m_shown; }
    QStringList messageTexts() const;
    const Shown &last() const { return m_shown.last(); }
    void clear();

protected:
    Answer messageBox(const Message &box, QWidget *parent) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title, const QString &initial,
                                     QWidget *parent) override;
    QString fileDialog(const FileRequest &request, QWidget *parent) override;
    std::optional<int> choiceBox(const Choice &box, QWidget *parent) override;

private:
    QList<Shown> m_shown;
    QQueue<Answer> m_answers;
    QQueue<std::optional<QString>> m_inputs;
    QQueue<QString> m_files;
    QQueue<std::optional<int>> m_choices;
};

} // namespace orv
