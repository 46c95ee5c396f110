#pragma once
// Keyboard shortcut tables of the block editor.
//
// Command shortcuts bind key combinations to handlers: a key (the command's name), a description, the
// bindings on macOS and elsewhere ("cmd+shift+z", several separated by ","; "cmd" is Ctrl elsewhere when
// no other binding is given), and a handler that answers whether it handled the key. The first matching
// command that handles the key wins; an ignored key goes on to the next match and finally to the widget's
// parents, so keys the workspace owns pass through.
//
// Character shortcuts run when a character is typed (Enter types "\n"): a key, the character and a handler
// that answers whether it handled the character; when none does, the character is inserted. None runs
// while the editor is not editable.
//
// standardCommandShortcuts/standardCharacterShortcuts are the kit's lists; callers filter and extend them.
// The standard character shortcuts are the Markdown shortcuts (markdown_shortcuts.h), then Enter's split
// of the block and the slash menu.

#include <QKeyEvent>
#include <QList>
#include <QString>
#include <functional>

namespace velumo::kit::richtext {

class EditorWidget;

enum class ShortcutResult { handled, ignored };

struct KeyCombination {
    Qt::KeyboardModifiers modifiers;
    int key = 0;

    bool operator==(const KeyCombination& other) const { return modifiers == other.modifiers && key == other.key; }
};

// Parses "ctrl+shift+z", "escape", "shift+enter", "cmd+f" (cmd: Ctrl on this platform); invalid gives key 0.
KeyCombination parseKeyCombination(const QString& text);
// The combination of a key press (keypad Enter counts as Enter, Backtab as Shift+Tab).
KeyCombination combinationOf(const QKeyEvent& event);

struct CommandShortcut {
    QString key;
    QString description;
    QString macBindings;
    QString otherBindings;
    std::function<ShortcutResult(EditorWidget&)> handler;

    // The bindings that apply on this platform.
    QList<KeyCombination> bindings() const;
    bool matches(const QKeyEvent& event) const;
};

struct CharacterShortcut {
    QString key;
    QChar character;
    std::function<bool(EditorWidget&)> handler;
};

QList<CommandShortcut> standardCommandShortcuts();
// Code fences typed in the editor make blocks of codeBlockType.
QList<CharacterShortcut> standardCharacterShortcuts(const QString& codeBlockType = QStringLiteral("code"));

} // namespace velumo::kit::richtext
