/*
 * Checks the title bar of the workspace page: the breadcrumb text, which buttons a page brings up,
 * what they do, and where the breadcrumb starts. The breadcrumb is built by a plain function that
 * is tested on its own, then again through the bar once a page is revealed. The other tests open a
 * library, show the page, select through the controller and call refresh() before they read the
 * bar.
 */
#include "ui/workspace_window/title_bar.h"

#include "ui/actions/actions.h"
#include "ui/widgets/segment_toggle.h"
#include "workspace_fixture.h"

namespace velumo {
namespace {

// Only the path varies; the other values are fixed fillers on which the breadcrumb cases do not
// depend.
PageMeta pageAt(const char* path)
{
    return PageMeta(QStringLiteral("018f2a4e-1c2b-7a3d-8e4f-0123456789ab"), QString::fromUtf8(path), PageFormat::markdown(), false,
                    {}, QString(), Timestamp(), Timestamp());
}

// The trail ends with its separator when a title follows. The title loses just its last suffix, so
// c.tar.gz becomes c.tar.
TEST(BreadcrumbTest, TrailAndTitle)
{
    const struct {
        const char* name;
        std::optional<PageMeta> page;
        Breadcrumb crumbs;
    } cases[] = {
        {"no page: the name alone", std::nullopt, {QStringLiteral("Lib"), QString()}},
        {"page in the root", pageAt("plan.md"), {QStringLiteral("Lib  /  "), QStringLiteral("plan")}},
        {"nested", pageAt("a/b/c.tar.gz"), {QStringLiteral("Lib  /  a  /  b  /  "), QStringLiteral("c.tar")}},
    };
    for (const auto& row : cases)
        EXPECT_EQ(breadcrumbOf(QStringLiteral("Lib"), row.page), row.crumbs) << row.name;
    EXPECT_EQ(breadcrumbOf(QString(), std::nullopt).trail, QString());
}

struct TitleBarTest : test::WorkspaceFixture {
    TitleBar* bar() const { return page->titleBar(); }
    bool shown(const char* key) const
    {
        auto* widget = bar()->findChild<QWidget*>(QString::fromLatin1(key));
        // Visibility is asked relative to the bar, so the answer does not depend on the window
        // being on screen. A widget that does not exist counts as not shown.
        return widget && widget->isVisibleTo(bar());
    }
    QWidget* crumbs() const { return bar()->findChild<QWidget*>(QStringLiteral("breadcrumb")); }
};

TEST_F(TitleBarTest, ButtonsFollowTheSelectedPage)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("notes/plan.md"), "p"}, {QStringLiteral("data.json"), "{}"}});
    show();
    EXPECT_EQ(bar()->breadcrumb(), (Breadcrumb{QStringLiteral("Lib"), QString()}));
    EXPECT_FALSE(shown("shareButton") || shown("lockButton") || shown("mode"));

    controller->revealPage(idAt(QStringLiteral("notes/plan.md")));
    refresh();
    EXPECT_EQ(bar()->breadcrumb(), (Breadcrumb{QStringLiteral("Lib  /  notes  /  "), QStringLiteral("plan")}));
    EXPECT_TRUE(shown("shareButton") && shown("lockButton") && shown("mode"));

    controller->revealPage(idAt(QStringLiteral("data.json")));
    refresh();
    EXPECT_TRUE(shown("shareButton") && shown("lockButton"));
    // A JSON page can be shared and locked, but it has no choice of view modes.
    EXPECT_FALSE(shown("mode"));
}

TEST_F(TitleBarTest, LockModeAndShare)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("plan.md"), "p"}});
    show();
    controller->revealPage(idAt(QStringLiteral("plan.md")));
    refresh();

    clickWidget(QStringLiteral("lockButton"));
    EXPECT_TRUE(controller->locked());
    EXPECT_TRUE(bar()->findChild<HoverRow*>(QStringLiteral("lockButton"))->isSelected());
    EXPECT_EQ(bar()->findChild<HoverRow*>(QStringLiteral("lockButton"))->toolTip(),
              QStringLiteral("Read-only: view without accidental edits (Ctrl+Shift+L)"));

    auto* mode = bar()->findChild<SegmentToggle*>(QStringLiteral("mode"));
    // The click lands at three quarters of the width, in the right half of the toggle: a width of
    // 80 gives x = 60.
    QTest::mouseClick(mode, Qt::LeftButton, {}, QPoint(mode->width() * 3 / 4, mode->height() / 2));
    EXPECT_EQ(controller->mode(), ViewMode::source);

    std::optional<PageMeta> shared;
    QPoint at;
    // Stands in for the real share menu and records what it is handed. The co_return makes the
    // lambda a coroutine, as its return type demands.
    screenSlots().shareMenu = [&](QWidget*, WorkspaceController&, PageMeta page, QPoint position) -> QCoro::Task<> {
        shared = page;
        at = position;
        co_return;
    };
    clickWidget(QStringLiteral("shareButton"));
    // The lambda refers to local variables of this test, so it must not stay in the slot after
    // they are gone.
    screenSlots().shareMenu = nullptr;
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->path(), QStringLiteral("plan.md"));
    auto* button = bar()->findChild<QWidget*>(QStringLiteral("shareButton"));
    // The menu opens at the button's left edge, 4 px below it, in screen coordinates: a height of
    // 28 gives y = 32 within the button.
    EXPECT_EQ(at, button->mapToGlobal(QPoint(0, button->height() + 4)));
}

TEST_F(TitleBarTest, TheBreadcrumbStarts22PixelsRightOfTheSidebar)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("plan.md"), "p"}});
    for (const char* theme : {"xuan", "paper3d", "leather"}) {
        show(theme);
        const int x = crumbs()->mapTo(page, QPoint(0, 0)).x();
        // Measured from the page's left edge: 208 is the sidebar's width and 22 the gap, so x is
        // 230 in each theme.
        EXPECT_EQ(x, 208 + 22) << theme;
        // The window manager's frame draws the window buttons: the bar keeps no room for them.
        EXPECT_EQ(crumbs()->parentWidget()->layout()->contentsMargins().left(), 0) << theme;
    }
}

} // namespace
} // namespace velumo
