/*
 * Follows a panel hotkey through its forms: the default, the label shown to the user, the JSON
 * kept in the settings and the key press it is recorded from. A key is held either as a physical
 * usage code or as a logical key id, and the kind says which of the two the code field contains.
 * Settings that cannot be read give the default hotkey.
 */
#include "quickpanel/hotkey.h"

#include "support/qt_print.h"
#include "support/utf8.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace velumo;

namespace {

// USB HID usage codes: page 7 for keyboards in the upper half, the key in the lower. 0x0007000E is
// 458752 + 14 = 458766, the number found in the stored JSON below.
constexpr qint64 kUsageK = 0x0007000E;
constexpr qint64 kUsageF5 = 0x0007003E;

// The fixed identifier makes hotkeys comparable and their JSON predictable; kind and scope keep
// the defaults of Hotkey.
Hotkey physical(qint64 usage, QStringList modifiers)
{
    Hotkey hotkey;
    hotkey.code = usage;
    hotkey.modifiers = std::move(modifiers);
    hotkey.identifier = QStringLiteral("id");
    return hotkey;
}

} // namespace

// Alt+Space is the window menu of the Linux desktops; the default leaves it to them.
TEST(Hotkey, DefaultIsCtrlAltSpaceWithAFreshIdentifierEachTime)
{
    const Hotkey a = defaultPanelHotkey();
    const Hotkey b = defaultPanelHotkey();
    EXPECT_EQ(a.kind, Hotkey::KeyKind::physical);
    EXPECT_EQ(a.code, 458796);
    EXPECT_EQ(a.modifiers, (QStringList{QStringLiteral("control"), QStringLiteral("alt")}));
    EXPECT_EQ(a.scope, QStringLiteral("system"));
    EXPECT_FALSE(QUuid::fromString(a.identifier).isNull());
    // Because the identifier is fresh each time, two defaults do not compare equal; the tests for
    // unreadable settings compare labels instead.
    EXPECT_NE(a.identifier, b.identifier);
    EXPECT_EQ(hotkeyLabel(a), q("Ctrl+Alt+Space"));
}

TEST(Hotkey, LabelsNameTheModifiersAsLinuxDoesInTheirOrderBeforeTheKeyName)
{
    // The code of k, 107, is a logical key id here; without the change of kind it would be read as
    // a usage code.
    Hotkey logical = physical('k', {QStringLiteral("alt")});
    logical.kind = Hotkey::KeyKind::logical;
    // The label order is Ctrl, Alt, Shift, Super whatever the order in the list, and a usage code
    // without a known name shows as a question mark.
    const struct {
        Hotkey hotkey;
        const char* label;
    } cases[] = {
        {physical(kUsageK, {QStringLiteral("meta"), QStringLiteral("control")}), "Ctrl+Super+K"},
        {physical(kUsageF5, {}), "F5"},
        {physical(kUsageF5, {QStringLiteral("shift"), QStringLiteral("alt"), QStringLiteral("control"), QStringLiteral("meta")}),
         "Ctrl+Alt+Shift+Super+F5"},
        {physical(0x00070099, {QStringLiteral("alt")}), "Alt+?"},
        {logical, "Alt+K"},
        {physical(kUsageSpace, {QStringLiteral("alt")}), "Alt+Space"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hotkeyLabel(c.hotkey), q(c.label)) << c.label;
}

TEST(Hotkey, StoredFormRoundTripsAndUnreadableFormsGiveTheDefault)
{
    const Hotkey recorded = physical(kUsageK, {QStringLiteral("control"), QStringLiteral("meta")});
    const kit::Json stored = recorded.toJson();
    EXPECT_EQ(stored.dump(), R"({"identifier":"id","key":{"usageCode":458766},"modifiers":["control","meta"],"scope":"system"})");
    EXPECT_EQ(panelHotkeyFromSettings(stored), recorded);

    // With both numbers present the key id wins: 107 is k, and usage code 1 is ignored.
    const Hotkey fromLogical = panelHotkeyFromSettings(kit::Json::parse(R"({"key":{"keyId":107,"usageCode":1}})"));
    EXPECT_EQ(fromLogical.kind, Hotkey::KeyKind::logical);
    EXPECT_EQ(hotkeyLabel(fromLogical), QStringLiteral("K"));
    EXPECT_FALSE(fromLogical.identifier.isEmpty()) << "a missing identifier gets a fresh one";
    EXPECT_EQ(fromLogical.scope, QStringLiteral("system"));
    // An unknown key id falls back to the usage code.
    EXPECT_EQ(panelHotkeyFromSettings(kit::Json::parse(R"({"key":{"keyId":99999999,"usageCode":458766}})")).code, kUsageK);

    // One bad value discards the whole hotkey: with hyper the result is the default, not a bare K.
    const char* unreadable[] = {
        R"({"key":{"keyId":99999999}})",
        R"({"key":{"usageCode":458766},"modifiers":["hyper"]})",
        R"({"key":{"usageCode":458766},"scope":"global"})",
        R"({"key":458766})",
        R"({"modifiers":["alt"]})",
        R"([1,2])",
    };
    for (const char* text : unreadable) {
        const Hotkey read = panelHotkeyFromSettings(kit::Json::parse(text));
        EXPECT_EQ(hotkeyLabel(read), q("Ctrl+Alt+Space")) << text;
    }
    EXPECT_EQ(hotkeyLabel(panelHotkeyFromSettings(std::nullopt)), q("Ctrl+Alt+Space"));
}

TEST(Hotkey, KeyPressesRecordOnlyWithControlAltMetaOrAFunctionKey)
{
    // Shift alone is not enough for K but is for F5, and F21 is refused. Shift+1 arrives as
    // Key_Exclam but is stored as the physical key, so the label shows 1. Modifier keys pressed by
    // themselves are refused.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* label; // nullptr: refused
    } cases[] = {
        {Qt::Key_K, Qt::ControlModifier | Qt::MetaModifier, "Ctrl+Super+K"},
        {Qt::Key_K, Qt::NoModifier, nullptr},
        {Qt::Key_K, Qt::ShiftModifier, nullptr},
        {Qt::Key_F5, Qt::NoModifier, "F5"},
        {Qt::Key_F5, Qt::ShiftModifier, "Shift+F5"},
        {Qt::Key_F21, Qt::NoModifier, nullptr},
        {Qt::Key_Space, Qt::AltModifier, "Alt+Space"},
        {Qt::Key_Exclam, Qt::AltModifier | Qt::ShiftModifier, "Alt+Shift+1"},
        {Qt::Key_Alt, Qt::AltModifier, nullptr},
        {Qt::Key_Control, Qt::ControlModifier | Qt::AltModifier, nullptr},
        {Qt::Key_Escape, Qt::ControlModifier, "Ctrl+ESCAPE"},
    };
    for (const auto& c : cases) {
        const std::optional<Hotkey> hotkey = hotkeyFromEvent(c.key, c.modifiers);
        if (!c.label) {
            EXPECT_FALSE(hotkey) << c.key;
            continue;
        }
        ASSERT_TRUE(hotkey) << c.label;
        EXPECT_EQ(hotkeyLabel(*hotkey), q(c.label));
        EXPECT_EQ(hotkey->kind, Hotkey::KeyKind::physical);
        EXPECT_EQ(hotkey->scope, QStringLiteral("system"));
    }
    EXPECT_EQ(keyLabelOfQtKey(Qt::Key_K, QStringLiteral("k")), QStringLiteral("K"));
    EXPECT_EQ(keyLabelOfQtKey(Qt::Key_unknown, QString()), QStringLiteral("?"));
    // Here the label comes from the typed text, put in upper case.
    EXPECT_EQ(keyLabelOfQtKey(0x00e9, q("é")), q("É"));
}
