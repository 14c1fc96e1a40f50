#pragma once

#include <QPlainTextEdit>

namespace orv {

// The multi-line message box of the send windows: at most 306 characters, a line break
// kept as CR LF (two characters). Whatever way text comes in (typing, paste, drop, code), the
// part of it past the limit is refused.
class MessageTextEdit final : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit MessageTextEdit(QWidget *parent = nullptr);

    // The text with CR LF line breaks.
    QString text() const;
    void setText(const QString &storedText);

    // Number of characters before the caret, counting a line break as two.
    int caretPosition() const;
    void select(int start, int length);
    void moveCaretToEnd();

    // Puts `token` at the caret and selects it, so typing replaces it; false, with the text left
    // as it was, when the token does not fit in the box.
    bool insertToken(const QString &token);

    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length) { m_maxLength = length; }

private:
    void refuseExcess(int position, int charsRemoved, int charsAdded);
    // Editor position (line break = one character) of a stored position (line break = two).
    int editorPosition(int storedPosition) const;

    int m_maxLength;
    bool m_trimming = false;
};

} // namespace orv
