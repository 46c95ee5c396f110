/*
 * Checks how a widget finds its palette and fonts through the widgets around it. A theme is
 * applied to a window, zones between the window and a child replace the palette for what they
 * hold, and the lookup from the child returns the combined result. The tests change the theme or
 * the selection on live widgets and expect the new palette at once, without running the event
 * loop.
 */
#include "ui/theme/apply_theme.h"
#include "ui/theme/palette_zone.h"

#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace velumo;

namespace {

// An unknown id gives xuan instead of an error, so take care with the spelling in new tests.
PalettePtr palette(const char* id)
{
    return Palette::byId(QString::fromLatin1(id));
}

// The mapping given to the sidebar zone. It receives the surrounding palette and returns it
// unchanged if the theme has no sidebar palette.
PalettePtr sidebarOf(const PalettePtr& p)
{
    return p->sidebar ? p->sidebar : p;
}

// A window holding a sidebar zone, inside it a selected row (SelInk) with a label.
struct Window {
    // The window is held by value and takes the sidebar as its child, so the pointers below are
    // valid as long as this struct lives and must not be deleted by a test.
    QWidget window;
    PaletteZone* sidebar;
    SelInk* row;
    QLabel* label;

    explicit Window(const char* themeId)
    {
        applyTheme(&window, buildTheme(palette(themeId)));
        auto* layout = new QVBoxLayout(&window);
        label = new QLabel(QStringLiteral("row"));
        row = new SelInk(true, label);
        sidebar = new PaletteZone(sidebarOf, row);
        // Adding the sidebar to the layout makes the window its parent. Until then the theme set
        // above cannot be reached from the label.
        layout->addWidget(sidebar);
    }
};

} // namespace

TEST(PaletteZoneTest, SelInkTakesTheSelectionInk)
{
    Window w("bauhaus-dark");
    const PalettePtr theme = palette("bauhaus-dark");
    EXPECT_EQ(Palette::of(&w.window), theme);
    EXPECT_EQ(Palette::of(w.sidebar), theme);   // no sidebar palette: the zone changes nothing
    const PalettePtr inked = Palette::of(w.label);
    EXPECT_NE(inked, theme);
    EXPECT_FALSE(inked->isDark);
    EXPECT_EQ(inked->text, *theme->selInk);
    // A stable record lets callers compare palettes by pointer to see whether anything changed.
    EXPECT_EQ(Palette::of(w.label), inked);       // the same record on every call
    // The widget's own QPalette is updated too, so a plain QLabel is drawn in the ink without
    // asking for the theme.
    EXPECT_EQ(w.label->palette().color(QPalette::WindowText), *theme->selInk);

    w.row->setSelected(false);
    EXPECT_EQ(Palette::of(w.label), theme);
    EXPECT_EQ(w.label->palette().color(QPalette::WindowText), theme->text);
}

TEST(PaletteZoneTest, ZonesNestAndFollowTheTheme)
{
    Window w("leather");
    const PalettePtr leather = palette("leather");
    EXPECT_EQ(Palette::of(w.label), leather->sidebar);   // no selection ink: SelInk adds nothing
    EXPECT_EQ(w.label->palette().color(QPalette::WindowText), leather->sidebar->text);
    EXPECT_EQ(Deco::of(w.label).sidebarTexture, PaperTexture::leather);

    // The same widgets are kept, so the zones have to work out their palettes again from the new
    // theme.
    applyTheme(&w.window, buildTheme(palette("azulejo")));
    EXPECT_EQ(Palette::of(w.label), palette("azulejo")->sidebar);
    EXPECT_EQ(w.label->palette().color(QPalette::WindowText), palette("azulejo")->sidebar->text);

    applyTheme(&w.window, buildTheme(palette("xuan")));
    EXPECT_EQ(Palette::of(w.label), palette("xuan"));
}

TEST(PaletteZoneTest, OuterLeavesEveryZone)
{
    Window w("bauhaus-dark");
    EXPECT_EQ(PaletteZone::outer(w.label), &w.window);
    // A selected row counts as a zone as well, so the search passes both the row and the sidebar.
    EXPECT_EQ(PaletteZone::outer(w.row), &w.window);
    EXPECT_EQ(PaletteZone::outer(&w.window), &w.window);
}

TEST(PaletteZoneTest, ThemeLookups)
{
    QWidget window;
    BuildThemeOptions options;
    options.bodyFont = QStringLiteral("lora");
    options.sourceFont = QStringLiteral("fira-code");
    applyTheme(&window, buildTheme(palette("typo"), options));
    // Declared after the window, so it is destroyed first and leaves its parent's list of
    // children; the other way round it would be deleted twice.
    QLabel child(&window);
    EXPECT_EQ(BodyFont::of(&child).family(), QStringLiteral("velumo-font-lora"));
    EXPECT_EQ(Fonts::mono(&child), QStringLiteral("velumo-font-fira-code"));
    EXPECT_EQ(Theme::of(&child)->palette, palette("typo"));

    QWidget unthemed;
    EXPECT_FALSE(BodyFont::of(&unthemed).family());
}
