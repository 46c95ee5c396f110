/*
 * Translates binding texts such as "cmd+shift+z" into key combinations, compares them with key
 * events and builds the kit's default shortcut lists. Texts and events are both brought to one
 * form, a key with a set of modifiers, so that matching is a plain comparison. Small factories
 * wrap editor calls and editing functions into commands whose handlers answer whether they handled
 * the key. The character shortcuts join the Markdown forms with the plain new line and the slash
 * menu.
 */
#include "kit/richtext/view/shortcuts.h"

#include "kit/richtext/view/editing.h"
#include "kit/richtext/view/editor_widget.h"
#include "kit/richtext/view/markdown_shortcuts.h"

#include <QHash>

namespace velumo::kit::richtext {

namespace {

// Expects a lower-case name, as parseKeyCombination() passes it. An unknown name gives 0, which
// bindings() takes as no key and drops.
int keyOfName(const QString& name)
{
    static const QHash<QString, int> keys{
        {QStringLiteral("escape"), Qt::Key_Escape},       {QStringLiteral("enter"), Qt::Key_Return},
        {QStringLiteral("tab"), Qt::Key_Tab},             {QStringLiteral("backspace"), Qt::Key_Backspace},
        {QStringLiteral("delete"), Qt::Key_Delete},       {QStringLiteral("space"), Qt::Key_Space},
        {QStringLiteral("arrow left"), Qt::Key_Left},     {QStringLiteral("arrow right"), Qt::Key_Right},
        {QStringLiteral("arrow up"), Qt::Key_Up},         {QStringLiteral("arrow down"), Qt::Key_Down},
        {QStringLiteral("home"), Qt::Key_Home},           {QStringLiteral("end"), Qt::Key_End},
        {QStringLiteral("page up"), Qt::Key_PageUp},      {QStringLiteral("page down"), Qt::Key_PageDown},
    };
    if (auto it = keys.find(name); it != keys.end())
        return *it;
    // A single character is read by QKeySequence in its upper-case form, so "z" becomes Qt::Key_Z
    // and "+" becomes Qt::Key_Plus.
    if (name.size() == 1)
        return QKeySequence(name.toUpper())[0];
    return 0;
}

// Carries the yes or no of an editing function over to the shortcut's answer, so a command that
// did nothing is reported as ignored.
ShortcutResult when(bool handled)
{
    return handled ? ShortcutResult::handled : ShortcutResult::ignored;
}

// The key serves as the description too. Only macBindings is filled in; bindings() falls back on
// it as long as otherBindings is empty, so these texts hold on every platform.
CommandShortcut command(const char* key, const char* bindings, std::function<ShortcutResult(EditorWidget&)> handler)
{
    CommandShortcut shortcut;
    shortcut.key = QString::fromLatin1(key);
    shortcut.description = shortcut.key;
    shortcut.macBindings = QString::fromLatin1(bindings);
    shortcut.handler = std::move(handler);
    return shortcut;
}

// Without a selection there is no caret to move and the key is ignored. With one it counts as
// handled even where the caret can go no further, as at the end of the document. The "select"
// entries pass true for extend, the "move cursor" ones false.
CommandShortcut move(const char* key, const char* bindings, EditorWidget::Move move, bool extend)
{
    return command(key, bindings, [move, extend](EditorWidget& editor) {
        if (!editor.state().selection())
            return ShortcutResult::ignored;
        editor.moveCaret(move, extend);
        return ShortcutResult::handled;
    });
}

CommandShortcut mark(const char* key, const char* bindings, const char* attribute)
{
    // The handler captures its own QString and so doesn't depend on the pointer passed in.
    const QString name = QString::fromLatin1(attribute);
    return command(key, bindings,
                   [name](EditorWidget& editor) { return when(editing::toggleMark(editor.state(), name)); });
}

} // namespace

// The last part names the key and the parts before it are modifiers: "cmd+shift+z" gives Control
// and Shift with Qt::Key_Z. An unknown modifier discards the whole combination rather than binding
// the key with fewer modifiers than written.
KeyCombination parseKeyCombination(const QString& text)
{
    KeyCombination combination;
    QStringList parts = text.trimmed().toLower().split(QLatin1Char('+'));
    // "cmd++" names the plus key.
    if (text.endsWith(QLatin1String("++"))) {
        // "cmd++" splits into "cmd" and two empty parts. Dropping one and turning the other into
        // "+" leaves "cmd" and "+", which the loop reads as usual.
        parts.removeLast();
        parts.last() = QStringLiteral("+");
    }
    for (int i = 0; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        if (i + 1 < parts.size()) {
            // The three names mean the same modifier. Qt reports the Command key as
            // ControlModifier on macOS by default, so "cmd" is Command there and Ctrl elsewhere.
            if (part == QLatin1String("ctrl") || part == QLatin1String("cmd") || part == QLatin1String("meta"))
                combination.modifiers |= Qt::ControlModifier;
            else if (part == QLatin1String("shift"))
                combination.modifiers |= Qt::ShiftModifier;
            else if (part == QLatin1String("alt"))
                combination.modifiers |= Qt::AltModifier;
            else
                return {};
        } else {
            combination.key = keyOfName(part);
        }
    }
    return combination;
}

// Brings an event to the form that parseKeyCombination() produces; a key that Qt reports in two
// ways must end up as one here, or its binding won't match.
KeyCombination combinationOf(const QKeyEvent& event)
{
    KeyCombination combination;
    // The keypad flag is left out, so it can't keep a key from matching. Meta is kept although no
    // parsed binding carries it: a press with Meta held therefore differs from all of them.
    combination.modifiers =
        event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    combination.key = event.key();
    // The keypad's Enter has a key code of its own, while the name "enter" stands for
    // Qt::Key_Return.
    if (combination.key == Qt::Key_Enter)
        combination.key = Qt::Key_Return;
    // Qt usually reports Shift+Tab as Backtab. Without this step the "shift+tab" binding would not
    // be met.
    if (combination.key == Qt::Key_Backtab) {
        combination.key = Qt::Key_Tab;
        combination.modifiers |= Qt::ShiftModifier;
    }
    return combination;
}

// otherBindings, once set, replaces macBindings as a whole; the two are not merged. The comma
// separates alternatives, so "cmd+shift+z,cmd+y" gives two combinations. One that can't be parsed
// is left out and the rest stay in force.
QList<KeyCombination> CommandShortcut::bindings() const
{
    QList<KeyCombination> combinations;
    const QString& text = otherBindings.isEmpty() ? macBindings : otherBindings;
    for (const QString& binding : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const KeyCombination combination = parseKeyCombination(binding);
        if (combination.key != 0)
            combinations.append(combination);
    }
    return combinations;
}

bool CommandShortcut::matches(const QKeyEvent& event) const
{
    // The texts are parsed anew at each call, so a changed binding takes effect with the next key
    // press.
    const KeyCombination pressed = combinationOf(event);
    for (const KeyCombination& binding : bindings()) {
        if (binding == pressed)
            return true;
    }
    return false;
}

// Undo, redo, copy, cut and paste count as handled whatever they achieve, while the entries built
// with when() pass on the answer of the function they call. A new entry should choose between the
// two by whether the key may go on to other handling when there is nothing to do.
QList<CommandShortcut> standardCommandShortcuts()
{
    using M = EditorWidget::Move;
    return {
        command("undo", "cmd+z", [](EditorWidget& e) { e.state().undo(); return ShortcutResult::handled; }),
        command("redo", "cmd+shift+z,cmd+y", [](EditorWidget& e) { e.state().redo(); return ShortcutResult::handled; }),
        command("select all", "cmd+a", [](EditorWidget& e) { return when(editing::selectAll(e.state())); }),
        command("copy", "cmd+c", [](EditorWidget& e) { e.copy(); return ShortcutResult::handled; }),
        command("cut", "cmd+x", [](EditorWidget& e) { e.cut(); return ShortcutResult::handled; }),
        command("paste", "cmd+v", [](EditorWidget& e) { e.paste(); return ShortcutResult::handled; }),
        mark("toggle bold", "cmd+b", "bold"),
        mark("toggle italic", "cmd+i", "italic"),
        mark("toggle underline", "cmd+u", "underline"),
        mark("toggle strikethrough", "cmd+shift+s", "strikethrough"),
        mark("toggle code", "cmd+e", "code"),
        command("backspace", "backspace,shift+backspace", [](EditorWidget& e) {
            return when(editing::deleteBackward(e.state(), editing::Unit::character, e.lineBlockTypes()));
        }),
        command("delete word backward", "cmd+backspace,alt+backspace", [](EditorWidget& e) {
            return when(editing::deleteBackward(e.state(), editing::Unit::word, e.lineBlockTypes()));
        }),
        command("delete", "delete", [](EditorWidget& e) {
            return when(editing::deleteForward(e.state(), editing::Unit::character, e.lineBlockTypes()));
        }),
        command("delete word forward", "cmd+delete,alt+delete", [](EditorWidget& e) {
            return when(editing::deleteForward(e.state(), editing::Unit::word, e.lineBlockTypes()));
        }),
        command("insert a soft line break", "shift+enter",
                [](EditorWidget& e) { return when(editing::insertSoftBreak(e.state())); }),
        command("tab", "tab", [](EditorWidget& e) { return when(e.tab(false)); }),
        command("shift tab", "shift+tab", [](EditorWidget& e) { return when(e.tab(true)); }),
        command("escape", "escape", [](EditorWidget& e) {
            // A copy of the selection, so its end can still be read while updateSelection()
            // replaces it. Escape collapses a range to its end; with a bare caret or no selection
            // it is ignored and left to others.
            const auto selection = e.state().selection();
            if (!selection || selection->isCollapsed())
                return ShortcutResult::ignored;
            e.updateSelection(Selection::collapsed(selection->end));
            return ShortcutResult::handled;
        }),
        move("move cursor left", "arrow left", M::left, false),
        move("move cursor right", "arrow right", M::right, false),
        move("move cursor up", "arrow up", M::up, false),
        move("move cursor down", "arrow down", M::down, false),
        move("move cursor word left", "cmd+arrow left,alt+arrow left", M::wordLeft, false),
        move("move cursor word right", "cmd+arrow right,alt+arrow right", M::wordRight, false),
        move("move cursor to line start", "home", M::lineStart, false),
        move("move cursor to line end", "end", M::lineEnd, false),
        move("move cursor to document start", "cmd+home,cmd+arrow up", M::documentStart, false),
        move("move cursor to document end", "cmd+end,cmd+arrow down", M::documentEnd, false),
        move("move cursor page up", "page up", M::pageUp, false),
        move("move cursor page down", "page down", M::pageDown, false),
        move("select left", "shift+arrow left", M::left, true),
        move("select right", "shift+arrow right", M::right, true),
        move("select up", "shift+arrow up", M::up, true),
        move("select down", "shift+arrow down", M::down, true),
        move("select word left", "cmd+shift+arrow left,alt+shift+arrow left", M::wordLeft, true),
        move("select word right", "cmd+shift+arrow right,alt+shift+arrow right", M::wordRight, true),
        move("select to line start", "shift+home", M::lineStart, true),
        move("select to line end", "shift+end", M::lineEnd, true),
        move("select to document start", "cmd+shift+home,cmd+shift+arrow up", M::documentStart, true),
        move("select to document end", "cmd+shift+end,cmd+shift+arrow down", M::documentEnd, true),
        move("select page up", "shift+page up", M::pageUp, true),
        move("select page down", "shift+page down", M::pageDown, true),
    };
}

QList<CharacterShortcut> standardCharacterShortcuts(const QString& codeBlockType)
{
    // The order matters to a caller that stops at the first handler answering true. The code fence
    // and the divider share the new-line character with the plain split, so they must come first:
    // after "---" and Enter, splitBlock() would otherwise split the paragraph before the divider
    // was tried. Their handlers answer false when the text isn't theirs, which lets the split
    // follow.
    return markdownShortcuts(codeBlockType) + QList<CharacterShortcut>{
        {QStringLiteral("insert a new line"), QLatin1Char('\n'),
         [](EditorWidget& editor) { return editing::splitBlock(editor.state()); }},
        {QStringLiteral("show the slash menu"), QLatin1Char('/'),
         [](EditorWidget& editor) { return editor.openSlashMenu(EditorWidget::standardSlashItems()); }},
    };
}

} // namespace velumo::kit::richtext
