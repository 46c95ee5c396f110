// The code editor's keys: which it takes before the window's shortcuts, and what each does.
#include "kit/codeedit/code_editor.h"

#include <QKeyEvent>

namespace velumo::kit::codeedit {

namespace {

// Tells typed text from the control characters that some keys carry, such as Escape or Ctrl with a
// letter. One control character is enough to refuse the whole text; a tab is the exception, and
// empty text is refused.
bool isPrintable(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        // A character beyond the 16-bit range arrives as two surrogates, and neither half is
        // printable by itself. Without this skip an emoji would be refused.
        if (c.isSurrogate())
            continue;
        if (!c.isPrint() && c != QLatin1Char('\t'))
            return false;
    }
    return true;
}

} // namespace

bool CodeEditor::isWindowKey(const QKeyEvent* event) const
{
    // The keypad flag is dropped so that a key on the keypad compares equal to the same key
    // elsewhere on the keyboard.
    const QKeySequence pressed(int(event->modifiers() & ~Qt::KeypadModifier) | event->key());
    return m_windowKeys.contains(pressed);
}

// Answers whether the editor claims a key, without acting on it. The keys named here are acted on
// in handleKey, so a key added to one of the two usually needs adding to the other. Keys in
// m_windowKeys are refused first in both, even where they match a standard editing key.
bool CodeEditor::isHandledShortcut(QKeyEvent* event) const
{
    if (isWindowKey(event))
        return false;
    static const QKeySequence::StandardKey handled[] = {
        QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Find, QKeySequence::Copy, QKeySequence::Cut,
        QKeySequence::Paste, QKeySequence::SelectAll, QKeySequence::MoveToNextChar,
        QKeySequence::MoveToPreviousChar, QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToNextLine, QKeySequence::MoveToPreviousLine, QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine, QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
        QKeySequence::MoveToNextPage, QKeySequence::MoveToPreviousPage, QKeySequence::SelectNextChar,
        QKeySequence::SelectPreviousChar, QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord,
        QKeySequence::SelectNextLine, QKeySequence::SelectPreviousLine, QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine, QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
        QKeySequence::SelectNextPage, QKeySequence::SelectPreviousPage, QKeySequence::Delete,
        QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
    };
    for (const QKeySequence::StandardKey key : handled) {
        if (event->matches(key))
            return true;
    }
    // Shift is left out of the test because it belongs to ordinary typing and to Shift+Tab. With
    // Ctrl, Alt or Meta held, a key is claimed only if it matched a standard key above.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return mods == Qt::NoModifier;
    default:
        break;
    }
    return mods == Qt::NoModifier && isPrintable(event->text());
}

// Acts on a key and answers whether it was used; false leaves it to the caller. The order matters:
// window keys come first, then commands that need no controller, then the standard keys, and last
// the plain keys and typed text, which would otherwise get no modifier check.
bool CodeEditor::handleKey(QKeyEvent* event)
{
    if (isWindowKey(event))
        return false;
    // The comma drops the command's own result, so the key counts as used even when there is
    // nothing to undo. Escape, Tab and Backtab below pass the result on instead.
    if (event->matches(QKeySequence::Undo))
        return runCommand(Command::undo), true;
    if (event->matches(QKeySequence::Redo))
        return runCommand(Command::redo), true;
    if (event->matches(QKeySequence::Find))
        return runCommand(Command::find), true;
    // Escape is used up only if the command reports that it did something; otherwise the caller
    // still gets it.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        return runCommand(Command::escape);
    if (!m_controller)
        return false;

    struct MoveKey {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        Move where;
    };
    // Each row pairs a plain movement with its selecting twin; both lead to the same Move, and the
    // second argument of moveCaret tells them apart. The key bindings come from the platform
    // through matches.
    static const MoveKey moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Move::right},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Move::left},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Move::wordRight},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Move::wordLeft},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Move::down},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Move::up},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Move::rowStart},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Move::rowEnd},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Move::documentStart},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Move::documentEnd},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Move::pageDown},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Move::pageUp},
    };
    for (const MoveKey& key : moves) {
        if (event->matches(key.move)) {
            moveCaret(key.where, false);
            return true;
        }
        if (event->matches(key.select)) {
            moveCaret(key.where, true);
            return true;
        }
    }
    if (event->matches(QKeySequence::SelectAll))
        return selectAll(), true;
    if (event->matches(QKeySequence::Copy))
        return copy(), true;
    if (event->matches(QKeySequence::Cut))
        return cut(), true;
    if (event->matches(QKeySequence::Paste))
        return paste(), true;
    // The word deletions usually come with a modifier held, so they have to be matched before the
    // modifier check below, which turns such keys away.
    if (event->matches(QKeySequence::DeleteStartOfWord))
        return deleteBackward(true), true;
    if (event->matches(QKeySequence::DeleteEndOfWord))
        return deleteForward(true), true;
    if (event->matches(QKeySequence::Delete))
        return deleteForward(false), true;

    // From here on only Shift and the keypad flag may be held. Any other combination is not
    // typing, even if the event carries text.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Backspace:
        deleteBackward(false);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        newLine();
        return true;
    case Qt::Key_Tab:
        // Shift+Tab can arrive as Tab with Shift or as Backtab, depending on the platform; both
        // outdent. Tab returns here, so it does not reach insertTyped as a character.
        return runCommand(event->modifiers() & Qt::ShiftModifier ? Command::outdent : Command::indent);
    case Qt::Key_Backtab:
        return runCommand(Command::outdent);
    default:
        break;
    }
    if (isPrintable(event->text())) {
        insertTyped(event->text());
        return true;
    }
    return false;
}

} // namespace velumo::kit::codeedit
