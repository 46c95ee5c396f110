#pragma once
// The quick panel's global hotkey as a value: its key (a physical key named by its USB HID usage, or a
// logical key named by its key id), its modifiers, scope and identifier; the stored form kept in the
// settings, the default (Ctrl+Alt+Space), the label shown in menus and dialogs, and the hotkey that a key press
// records. Pure functions, any thread; none of them throws.

#include "kit/json/json.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace velumo {

struct Hotkey {
    enum class KeyKind { physical, logical };

    KeyKind kind = KeyKind::physical;
    // The USB HID usage (physical) or the logical key id (for printable keys, the character's code point).
    qint64 code = 0;
    // "control", "alt", "shift", "meta", and from storage also "capsLock" and "fn".
    QStringList modifiers;
    // "system" or "inapp".
    QString scope = QStringLiteral("system");
    QString identifier;

    bool operator==(const Hotkey&) const = default;

    // The stored form: {"identifier", "key": {"usageCode"} or {"keyId"}, "modifiers", "scope"}.
    kit::Json toJson() const;
};

// USB HID usages of the keys the program names.
inline constexpr qint64 kUsageSpace = 0x0007002C;

// Ctrl+Alt+Space on the physical Space key, scope "system", a fresh identifier.
Hotkey defaultPanelHotkey();

// The hotkey of the stored form; none, or a form that cannot be read, gives the default. A missing
// identifier gets a fresh one; "key" must be an object whose "keyId" names a known logical key or else
// whose "usageCode" names a known physical key; an unknown modifier name or a scope other than "system" or
// "inapp" makes the form unreadable.
Hotkey panelHotkeyFromSettings(const std::optional<kit::Json>& stored);

// The modifiers as Linux names them, in the order control, alt, shift, meta, joined by "+": "Ctrl+Alt",
// "Shift+Super" (meta is the Super key).
QString modifiersLabel(const QStringList& modifiers);
// The modifiers' names and the key's name joined by "+": "Space" for the Space key, else the key's label in
// upper case, or "?" for a key without one ("Ctrl+Alt+Space", "Ctrl+Super+K", "F5").
QString hotkeyLabel(const Hotkey& hotkey);

// The modifier names of Qt modifier flags, in the order control, alt, shift, meta. Ctrl is "control" and
// the Super (Meta) key is "meta".
QStringList modifierNames(Qt::KeyboardModifiers modifiers);

// Whether a Qt key is one of the modifier keys (Alt, Control, Shift, Meta, Caps Lock, Fn and the like).
bool isModifierKey(int qtKey);

// The hotkey a key press records, or none: none for a modifier key and for a key this program cannot
// name physically; otherwise the physical key with the held modifiers when Control, Alt or Meta is held
// or the key is one of F1 to F20 (so Shift alone qualifies only with those).
std::optional<Hotkey> hotkeyFromEvent(int qtKey, Qt::KeyboardModifiers modifiers);

// The label a key press shows when it is refused: the key's name in upper case, "?" when it has none.
QString keyLabelOfQtKey(int qtKey, const QString& text);

// The X11 key symbol of a hotkey's key (0 when it has none), for the key grab.
quint32 hotkeyKeysym(const Hotkey& hotkey);

} // namespace velumo
