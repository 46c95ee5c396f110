/*
 * Translates one key between its USB usage, Qt key, X11 key symbol, label and logical id by linear
 * search in a single static table. A key press enters through hotkeyFromEvent and a stored form
 * through readStored; both accept only keys that have a row, so the label and key symbol of their
 * results can be looked up again through rowOf. A Hotkey filled in elsewhere may have no row, and
 * then its label is "?" and its key symbol 0. The modifiers travel separately, as a list of names.
 */
#include "quickpanel/hotkey.h"

#include <QUuid>
#include <array>

namespace velumo {

namespace {

// One key the program can name: its USB HID usage, the Qt key it arrives as (on a US layout), the X11 key
// symbol the grab looks up, its label, and its logical key id (the character's code point, 0 for none).
struct KeyRow {
    qint64 usage;
    int qtKey;
    quint32 keysym;
    const char* label;
    qint64 keyId;
};

// The high 16 bits hold the HID usage page (7, keyboard) and the low bits the key's id, so
// hid(0x2C) is 0x0007002C, the value of kUsageSpace.
constexpr qint64 hid(int id)
{
    return 0x00070000 + id;
}

// The table is built on the first call and never changed afterwards, so the row pointers that the
// lookups below hand out stay valid and can be used from any thread.
const QList<KeyRow>& keyTable()
{
    static const QList<KeyRow> table = [] {
        QList<KeyRow> rows;
        static const char* const letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                              "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
        // The key symbol and the logical id are those of the lower-case letter while the label is
        // upper case: K has usage 0x0007000E, label "K" and id 107 ('k'), so a stored id of 75
        // ('K') finds no row.
        for (int i = 0; i < 26; ++i)
            rows.append({hid(0x04 + i), Qt::Key_A + i, quint32('a' + i), letters[i], 'a' + i});
        static const char* const digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
        // HID places 0 after 9, hence the special last step: i = 0 gives usage id 0x1E and '1', i
        // = 9 gives 0x27 and '0'.
        for (int i = 0; i < 10; ++i) {
            const char digit = i == 9 ? '0' : char('1' + i);
            rows.append({hid(0x1E + i), Qt::Key_0 + (digit - '0'), quint32(digit), digits[i], digit});
        }
        static const char* const fkeys[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                            "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                            "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
        // The HID ids of the function keys come in two runs: F1 to F12 are 0x3A to 0x45, and F13
        // (i = 12) starts again at 0x68. The Qt keys and X11 key symbols run on without a gap.
        for (int i = 0; i < 24; ++i)
            rows.append({hid(i < 12 ? 0x3A + i : 0x68 + i - 12), Qt::Key_F1 + i, quint32(0xFFBE + i), fkeys[i], 0});
        const QList<KeyRow> others = {
            {hid(0x28), Qt::Key_Return, 0xFF0D, "ENTER", 0},
            {hid(0x29), Qt::Key_Escape, 0xFF1B, "ESCAPE", 0},
            {hid(0x2A), Qt::Key_Backspace, 0xFF08, "BACKSPACE", 0},
            {hid(0x2B), Qt::Key_Tab, 0xFF09, "TAB", 0},
            {kUsageSpace, Qt::Key_Space, 0x20, "Space", ' '},
            {hid(0x2D), Qt::Key_Minus, '-', "-", '-'},
            {hid(0x2E), Qt::Key_Equal, '=', "=", '='},
            {hid(0x2F), Qt::Key_BracketLeft, '[', "[", '['},
            {hid(0x30), Qt::Key_BracketRight, ']', "]", ']'},
            {hid(0x31), Qt::Key_Backslash, '\\', "\\", '\\'},
            {hid(0x33), Qt::Key_Semicolon, ';', ";", ';'},
            {hid(0x34), Qt::Key_Apostrophe, '\'', "'", '\''},
            {hid(0x35), Qt::Key_QuoteLeft, '`', "`", '`'},
            {hid(0x36), Qt::Key_Comma, ',', ",", ','},
            {hid(0x37), Qt::Key_Period, '.', ".", '.'},
            {hid(0x38), Qt::Key_Slash, '/', "/", '/'},
            {hid(0x46), Qt::Key_Print, 0xFF61, "PRINT SCREEN", 0},
            {hid(0x47), Qt::Key_ScrollLock, 0xFF14, "SCROLL LOCK", 0},
            {hid(0x48), Qt::Key_Pause, 0xFF13, "PAUSE", 0},
            {hid(0x49), Qt::Key_Insert, 0xFF63, "INSERT", 0},
            {hid(0x4A), Qt::Key_Home, 0xFF50, "HOME", 0},
            {hid(0x4B), Qt::Key_PageUp, 0xFF55, "PAGE UP", 0},
            {hid(0x4C), Qt::Key_Delete, 0xFFFF, "DELETE", 0},
            {hid(0x4D), Qt::Key_End, 0xFF57, "END", 0},
            {hid(0x4E), Qt::Key_PageDown, 0xFF56, "PAGE DOWN", 0},
            {hid(0x4F), Qt::Key_Right, 0xFF53, "ARROW RIGHT", 0},
            {hid(0x50), Qt::Key_Left, 0xFF51, "ARROW LEFT", 0},
            {hid(0x51), Qt::Key_Down, 0xFF54, "ARROW DOWN", 0},
            {hid(0x52), Qt::Key_Up, 0xFF52, "ARROW UP", 0},
        };
        rows.append(others);
        return rows;
    }();
    return table;
}

// Qt reports the shifted symbol of a US layout's digit and punctuation keys; they are the same physical key.
int unshifted(int qtKey)
{
    static const std::array<std::pair<int, int>, 21> shifted = {{
        {Qt::Key_Exclam, Qt::Key_1},        {Qt::Key_At, Qt::Key_2},           {Qt::Key_NumberSign, Qt::Key_3},
        {Qt::Key_Dollar, Qt::Key_4},        {Qt::Key_Percent, Qt::Key_5},      {Qt::Key_AsciiCircum, Qt::Key_6},
        {Qt::Key_Ampersand, Qt::Key_7},     {Qt::Key_Asterisk, Qt::Key_8},     {Qt::Key_ParenLeft, Qt::Key_9},
        {Qt::Key_ParenRight, Qt::Key_0},    {Qt::Key_Underscore, Qt::Key_Minus}, {Qt::Key_Plus, Qt::Key_Equal},
        {Qt::Key_BraceLeft, Qt::Key_BracketLeft}, {Qt::Key_BraceRight, Qt::Key_BracketRight},
        {Qt::Key_Bar, Qt::Key_Backslash},   {Qt::Key_Colon, Qt::Key_Semicolon}, {Qt::Key_QuoteDbl, Qt::Key_Apostrophe},
        {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft}, {Qt::Key_Less, Qt::Key_Comma}, {Qt::Key_Greater, Qt::Key_Period},
        {Qt::Key_Question, Qt::Key_Slash},
    }};
    for (const auto& [from, to] : shifted)
        if (from == qtKey)
            return to;
    // Keypad Enter counts as the main Enter key, and Backtab, which Qt reports for Shift+Tab, as
    // Tab. Any other key passes through unchanged.
    return qtKey == Qt::Key_Enter ? int(Qt::Key_Return) : qtKey == Qt::Key_Backtab ? int(Qt::Key_Tab) : qtKey;
}

const KeyRow* rowOfUsage(qint64 usage)
{
    for (const KeyRow& row : keyTable())
        if (row.usage == usage)
            return &row;
    return nullptr;
}

const KeyRow* rowOfKeyId(qint64 keyId)
{
    // Rows without a character carry id 0, so 0 must never match; otherwise a stored id of 0 would
    // find F1, the first such row.
    for (const KeyRow& row : keyTable())
        if (row.keyId != 0 && row.keyId == keyId)
            return &row;
    return nullptr;
}

const KeyRow* rowOfQtKey(int qtKey)
{
    // The table lists unshifted keys only, so the key is mapped first: Shift+1 arrives as
    // Key_Exclam and finds the row of "1".
    const int key = unshifted(qtKey);
    for (const KeyRow& row : keyTable())
        if (row.qtKey == key)
            return &row;
    return nullptr;
}

const KeyRow* rowOf(const Hotkey& hotkey)
{
    // The meaning of the code depends on the kind, so a code must not be looked up without it.
    return hotkey.kind == Hotkey::KeyKind::physical ? rowOfUsage(hotkey.code) : rowOfKeyId(hotkey.code);
}

const QStringList& modifierOrder()
{
    // readStored uses this list as the set of names it accepts; a name missing here makes a stored
    // hotkey unreadable.
    static const QStringList order = {QStringLiteral("control"), QStringLiteral("alt"), QStringLiteral("shift"),
                                      QStringLiteral("meta"), QStringLiteral("capsLock"), QStringLiteral("fn")};
    return order;
}

QString freshIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::optional<qint64> integer(const kit::Json& object, const char* key)
{
    const auto it = object.find(key);
    // A fraction or a string counts as absent, so the caller can go on to the other kind of key.
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

// Checks the stored form field by field and gives up at the first one it cannot accept, so a
// half-read hotkey never gets out. The identifier is the exception: a missing or non-string one is
// replaced.
std::optional<Hotkey> readStored(const kit::Json& stored)
{
    if (!stored.is_object())
        return std::nullopt;
    Hotkey hotkey;
    const auto identifier = stored.find("identifier");
    if (identifier != stored.end() && identifier->is_string())
        hotkey.identifier = QString::fromStdString(identifier->get<std::string>());
    else
        hotkey.identifier = freshIdentifier();
    const auto key = stored.find("key");
    if (key == stored.end() || !key->is_object())
        return std::nullopt;
    // The logical id wins when both are present, but only if the table knows it: {"keyId": 5,
    // "usageCode": 458796} falls through to the usage and gives the physical Space key.
    if (const auto keyId = integer(*key, "keyId"); keyId && rowOfKeyId(*keyId)) {
        hotkey.kind = Hotkey::KeyKind::logical;
        hotkey.code = *keyId;
    } else if (const auto usage = integer(*key, "usageCode"); usage && rowOfUsage(*usage)) {
        hotkey.kind = Hotkey::KeyKind::physical;
        hotkey.code = *usage;
    } else {
        return std::nullopt;
    }
    const auto modifiers = stored.find("modifiers");
    // Without this field the hotkey has no modifiers. The names keep their stored order and any
    // repeats, which matters to operator== but not to modifiersLabel.
    if (modifiers != stored.end()) {
        if (!modifiers->is_array())
            return std::nullopt;
        for (const kit::Json& name : *modifiers) {
            if (!name.is_string())
                return std::nullopt;
            const QString text = QString::fromStdString(name.get<std::string>());
            if (!modifierOrder().contains(text))
                return std::nullopt;
            hotkey.modifiers.append(text);
        }
    }
    // A missing scope keeps the member's default, "system".
    const auto scope = stored.find("scope");
    if (scope != stored.end()) {
        if (!scope->is_string())
            return std::nullopt;
        hotkey.scope = QString::fromStdString(scope->get<std::string>());
        if (hotkey.scope != QLatin1String("system") && hotkey.scope != QLatin1String("inapp"))
            return std::nullopt;
    }
    return hotkey;
}

} // namespace

kit::Json Hotkey::toJson() const
{
    kit::Json json = kit::Json::object();
    json["identifier"] = identifier.toStdString();
    kit::Json key = kit::Json::object();
    // The kind is not written by itself; the name of this member carries it, and readStored
    // restores the kind from it.
    key[kind == KeyKind::logical ? "keyId" : "usageCode"] = code;
    json["key"] = key;
    // Created as an array so that a hotkey without modifiers is stored as an empty list;
    // readStored refuses a "modifiers" value that is not an array.
    kit::Json names = kit::Json::array();
    for (const QString& name : modifiers)
        names.push_back(name.toStdString());
    json["modifiers"] = names;
    json["scope"] = scope.toStdString();
    return json;
}

// The kind and scope come from the member defaults. Because each call makes a new identifier, two
// default hotkeys do not compare equal.
Hotkey defaultPanelHotkey()
{
    Hotkey hotkey;
    hotkey.code = kUsageSpace;
    // Alt+Space opens the window menu in GNOME, KDE, Xfce and openbox, which hold it before any application
    // can; Ctrl+Alt+Space is left free by all of them. Alt+Space can still be recorded.
    hotkey.modifiers = QStringList{QStringLiteral("control"), QStringLiteral("alt")};
    hotkey.identifier = freshIdentifier();
    return hotkey;
}

Hotkey panelHotkeyFromSettings(const std::optional<kit::Json>& stored)
{
    if (!stored)
        return defaultPanelHotkey();
    return readStored(*stored).value_or(defaultPanelHotkey());
}

// Walking the table instead of the argument fixes the order and drops repeats: "shift", "control"
// gives "Ctrl+Shift". The stored names "capsLock" and "fn" have no entry and do not show in the
// label.
QString modifiersLabel(const QStringList& modifiers)
{
    // The keys as they are written on Linux keyboards; "meta" is the Super (logo) key.
    static const std::array<std::pair<const char*, const char*>, 4> names = {{
        {"control", "Ctrl"}, {"alt", "Alt"}, {"shift", "Shift"}, {"meta", "Super"},
    }};
    QStringList held;
    for (const auto& [name, label] : names)
        if (modifiers.contains(QLatin1String(name)))
            held.append(QLatin1String(label));
    return held.join(QLatin1Char('+'));
}

QString hotkeyLabel(const Hotkey& hotkey)
{
    const KeyRow* row = rowOf(hotkey);
    const QString name = row ? QString::fromLatin1(row->label) : QStringLiteral("?");
    const QString modifiers = modifiersLabel(hotkey.modifiers);
    return modifiers.isEmpty() ? name : modifiers + QLatin1Char('+') + name;
}

// Flags other than these four, such as the keypad flag, are ignored.
QStringList modifierNames(Qt::KeyboardModifiers modifiers)
{
    QStringList names;
    if (modifiers & Qt::ControlModifier)
        names << QStringLiteral("control");
    if (modifiers & Qt::AltModifier)
        names << QStringLiteral("alt");
    if (modifiers & Qt::ShiftModifier)
        names << QStringLiteral("shift");
    if (modifiers & Qt::MetaModifier)
        names << QStringLiteral("meta");
    return names;
}

bool isModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

std::optional<Hotkey> hotkeyFromEvent(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Pressing a modifier produces a key event of its own, which must not end the recording as a
    // hotkey.
    if (isModifierKey(qtKey))
        return std::nullopt;
    const KeyRow* row = rowOfQtKey(qtKey);
    if (!row)
        return std::nullopt;
    // Relies on Qt numbering its function keys consecutively. F21 to F24 have rows too but fall
    // outside the range, so they need a modifier like any ordinary key.
    const bool functionKey = row->qtKey >= Qt::Key_F1 && row->qtKey <= Qt::Key_F20;
    // Shift is left out of the test because with most keys it merely types a character: Shift+A is
    // refused, while Ctrl+Shift+A and Shift+F5 pass.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !functionKey)
        return std::nullopt;
    Hotkey hotkey;
    // The kind stays at its default, physical, which is what makes a usage the right code here.
    hotkey.code = row->usage;
    hotkey.modifiers = modifierNames(modifiers);
    hotkey.identifier = freshIdentifier();
    return hotkey;
}

QString keyLabelOfQtKey(int qtKey, const QString& text)
{
    // The table comes first, so Shift+1 is shown as "1" and not as the "!" it types.
    if (const KeyRow* row = rowOfQtKey(qtKey))
        return QString::fromLatin1(row->label);
    const QString upper = text.trimmed().toUpper();
    // Some presses carry no text or only a control character, which could not be displayed.
    return upper.isEmpty() || !upper.at(0).isPrint() ? QStringLiteral("?") : upper;
}

quint32 hotkeyKeysym(const Hotkey& hotkey)
{
    const KeyRow* row = rowOf(hotkey);
    return row ? row->keysym : 0;
}

} // namespace velumo
