#include "app/sending/message_text_edit.h"

#include "app/sending/message_text.h"

#include <QTextBlock>

namespace orv {

MessageTextEdit::MessageTextEdit(QWidget *parent) : QPlainTextEdit(parent), m_maxLength(messagetext::MaxMessageLength)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    connect(document(), &QTextDocument::contentsChange, this, &MessageTextEdit::refuseExcess);
}

QString MessageTextEdit::text() const
{
    return messagetext::toStoredLineBreaks(toPlainText());
}

void MessageTextEdit::setText(const QString &storedText)
{
    // Setting the whole text bypasses the edit signal, so the limit is applied here; a cut
    // never splits a CR LF pair.
    QString text = storedText.left(m_maxLength);
    if (text.size() < storedText.size() && text.endsWith(u'\r'))
        text.chop(1);
    setPlainText(messagetext::toEditorLineBreaks(text));
}

int MessageTextEdit::caretPosition() const
{
    const QTextCursor cursor = textCursor();
    // Every line break before the caret is one more stored character.
    return cursor.position() + cursor.block().blockNumber();
}

int MessageTextEdit::editorPosition(int storedPosition) const
{
    const QString stored = text();
    const int limit = std::min(storedPosition, int(stored.size()));
    int breaks = 0;
    for (int i = 0; i < limit; ++i) {
        if (stored.at(i) == u'\r')
            ++breaks;
    }
    return limit - breaks;
}

void MessageTextEdit::select(int start, int length)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(editorPosition(start));
    cursor.setPosition(editorPosition(start + length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

bool MessageTextEdit::insertToken(const QString &token)
{
    const messagetext::Insertion done = messagetext::insertPlaceholder(text(), caretPosition(), token);
    if (done.text.size() > m_maxLength)
        return false;
    setText(done.text);
    select(done.selectionStart, done.selectionLength);
    return true;
}

void MessageTextEdit::moveCaretToEnd()
{
    moveCursor(QTextCursor::End);
}

void MessageTextEdit::refuseExcess(int position, int /*charsRemoved*/, int charsAdded)
{
    if (m_trimming || charsAdded <= 0)
        return;
    const int excess = int(text().size()) - m_maxLength;
    if (excess <= 0)
        return;
    // Remove the end of what was just added until the text fits again; a line break
    // weighs two, so removing one may free more than needed and that is fine. When the whole
    // document is replaced (a paste into an empty box or over all of it) the reported change
    // counts the final block end too, so it is held within the text.
    m_trimming = true;
    QTextCursor cursor(document());
    const QString plain = toPlainText();
    const int addedEnd = std::min(position + charsAdded, int(plain.size()));
    position = std::clamp(position, 0, addedEnd);
    int freed = 0;
    int cut = addedEnd;
    while (freed < excess && cut > position) {
        --cut;
        freed += plain.at(cut) == u'\n' ? 2 : 1;
    }
    cursor.setPosition(cut);
    cursor.setPosition(addedEnd, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_trimming = false;
}

} // namespace orv
