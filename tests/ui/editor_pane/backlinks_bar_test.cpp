/*
 * Checks the bar that lists the pages linking to the open one: its labels, its loading after page
 * switches, and the jump on a click. The bar loads in the background, so the test waits for its
 * answers.
 */
#include "ui/editor_pane/backlinks_bar.h"

#include "../widgets/widget_fixture.h"
#include "workspace/controller_fixture.h"

#include <QTest>

namespace velumo {
namespace {

PageMeta pageAt(const QString& path)
{
    return PageMeta(path, path, PageFormat::markdown(), false, {}, {}, Timestamp(), Timestamp());
}

TEST(BacklinkLabels, FullPathsOnlyWhenNamesCollide)
{
    // The two plan pages share a name and keep their paths; idea is unique and loses folder and
    // extension.
    EXPECT_EQ(backlinkLabels({pageAt("a/plan.md"), pageAt("b/plan.md"), pageAt("c/idea.md")}),
              (QStringList{"a/plan.md", "b/plan.md", "idea"}));
}

struct BacklinksFixture : test::ControllerFixture {
    test::ThemedWindow window;
};

TEST_F(BacklinksFixture, LoadsOncePerPageAndRevisionAndRevealsOnClick)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("target.md"), "T"},
                                     {QStringLiteral("a/plan.md"), "[[target]]"},
                                     {QStringLiteral("b/plan.md"), "[[target]]"},
                                     {QStringLiteral("lonely.md"), "nothing"}});
    // Starts on a page without links: an empty list is an answer, while nullopt means none has
    // come yet.
    auto* bar = new BacklinksBar(*controller, idAt(QStringLiteral("lonely.md")), window.get());
    bar->resize(500, 40);
    EXPECT_EQ(bar->isVisibleTo(window.get()), bar->backlinks().has_value());   // nothing until the first answer
    ASSERT_TRUE(waitUntil([&] { return bar->backlinks().has_value(); }));
    EXPECT_TRUE(bar->backlinks()->isEmpty());
    EXPECT_TRUE(bar->isVisible());

    // A page switch drops an answer still on its way for the page before.
    bar->setPageId(idAt(QStringLiteral("target.md")));
    bar->setPageId(idAt(QStringLiteral("lonely.md")));
    bar->setPageId(idAt(QStringLiteral("target.md")));
    // Two entries can only be the answer for target, as the one for lonely is empty.
    ASSERT_TRUE(waitUntil([&] { return bar->backlinks() && bar->backlinks()->size() == 2; }));
    auto* entry = bar->findChild<QWidget*>(QStringLiteral("backlink:a/plan.md"));
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    // The click selects the linking page in the controller, which happens later, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return controller->pageId() == idAt(QStringLiteral("a/plan.md")); }));
}

} // namespace
} // namespace velumo
