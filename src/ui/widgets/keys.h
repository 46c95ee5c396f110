#pragma once
// Keyboard helpers shared by every screen: the Command shortcuts (Ctrl on Linux), their labels, and
// whether an input method is composing text in a field. UI thread only.

#include <QKeySequence>
#include <QList>
#include <QString>

class QWidget;

namespace velumo {

// The shortcut of `key` with exactly the Command modifier (Ctrl here), plus Shift when `shift` is true.
// The menus and the screens' shortcuts build their Command shortcuts with it.
QKeySequence primaryKey(Qt::Key key, bool shift = false);

// The window's shortcuts that an editor leaves to the window, whatever the platform's key bindings make of
// them in text (Qt's X11 bindings make Ctrl+E the end of the line): Ctrl+N, Ctrl+Shift+N, Ctrl+O, Ctrl+K, Ctrl+E,
// Ctrl+G, Ctrl+Shift+G, Ctrl+Shift+L and Ctrl+P. Ctrl+F and Esc are not among them: the editors' own find
// does with them what the window would.
QList<QKeySequence> windowKeys();

// The text a menu or a hint shows for a shortcut ("Ctrl+N", "Ctrl+Shift+N").
QString shortcutLabel(const QKeySequence& sequence);

// Starts following the input method's composition in a text field (QLineEdit, QTextEdit, …): Qt keeps the
// pre-edit text out of the field's text, so it is tracked from the input-method events the field gets.
// Calling it again for the same field does nothing.
void trackComposing(QWidget* field);

// True while an input method is composing text in a tracked field: the pre-edit range is valid and not
// empty. False for a field that is not tracked.
bool isComposing(const QWidget* field);

} // namespace velumo
