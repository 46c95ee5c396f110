#include "ui/app/startup_hooks.h"

#include "support/qt_print.h"
#include "ui/actions/actions.h"
#include "ui/editor_pane/rich_editor_slot.h"

#include <gtest/gtest.h>

namespace velumo {
namespace {

// The one install leaves no slot empty: every screen the actions and the editor pane reach is there.
TEST(InstallScreens, FillsEverySlot)
{
    const ScreenSlots savedScreens = screenSlots();
    const RichEditorSlot savedRichEditor = richEditorSlot();
    screenSlots() = {};
    richEditorSlot() = {};

    startup::installScreens();

    EXPECT_EQ(screenSlots().missing(), QStringList());
    EXPECT_EQ(richEditorSlot().missing(), QStringList());
    screenSlots() = savedScreens;
    richEditorSlot() = savedRichEditor;
}

// missing() names every empty slot (so the test above would see one left empty), and only the empty ones.
TEST(InstallScreens, MissingNamesTheEmptySlots)
{
    ScreenSlots screens;
    EXPECT_EQ(screens.missing(), (QStringList{"showViewDialog", "shareMenu", "runShareAction", "showImportDialog",
                                              "appearanceButtons"}));
    screens.shareMenu = [](QWidget*, WorkspaceController&, PageMeta, QPoint) -> QCoro::Task<> { co_return; };
    EXPECT_EQ(screens.missing(),
              (QStringList{"showViewDialog", "runShareAction", "showImportDialog", "appearanceButtons"}));

    RichEditorSlot richEditor;
    EXPECT_EQ(richEditor.missing(),
              (QStringList{"makeDocument", "setLocked", "hasEditor", "editorObject", "makeFind", "makeArea",
                           "setUndoAcross", "tidy", "jumpTo", "caretOffset", "placeCaret"}));
    richEditor.tidy = [](EditingDoc*) { return false; };
    EXPECT_EQ(richEditor.missing(),
              (QStringList{"makeDocument", "setLocked", "hasEditor", "editorObject", "makeFind", "makeArea",
                           "setUndoAcross", "jumpTo", "caretOffset", "placeCaret"}));
}

} // namespace
} // namespace velumo
