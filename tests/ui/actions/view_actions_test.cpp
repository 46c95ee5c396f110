/*
 * Covers how a smart view is proposed from the controller's current state, edited in a dialog,
 * saved and deleted. proposedView turns the search, tag or folder in effect into a name and a
 * query. newViewDialog passes such a proposal to a replaceable dialog slot and saves what comes
 * back, while the view menu asks before it deletes.
 */
#include "ui/actions/actions.h"

#include "actions_fixture.h"

namespace velumo {
namespace {

using test::readFile;
using test::writeFile;

struct ViewActions : test::ActionsFixture {};

TEST_F(ViewActions, TheProposedViewFollowsSearchTagOrFolder)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("work/a.md"), "#work recipes"}, {QStringLiteral("b.md"), "b"}});
    const QString untitled = QStringLiteral("Untitled view");

    // The spaces are trimmed, so "  recipes " yields "recipes" as both the name and the query
    // text.
    kit::waitFor(controller->setQuery(QStringLiteral("  recipes ")));
    SmartView view = proposedView(*controller, untitled);
    EXPECT_EQ(view.name(), QStringLiteral("recipes"));
    EXPECT_EQ(view.query().text, QStringLiteral("recipes"));
    EXPECT_TRUE(view.query().folders.isEmpty());

    // Choosing a tag takes the place of the search: the proposal carries the tag and no text.
    kit::waitFor(controller->selectTag(QStringLiteral("work")));
    view = proposedView(*controller, untitled);
    EXPECT_EQ(view.name(), QStringLiteral("#work"));
    EXPECT_EQ(view.query().tagsAll, QStringList{QStringLiteral("work")});
    EXPECT_TRUE(view.query().text.isEmpty());

    controller->selectFolder(QStringLiteral("work"));
    view = proposedView(*controller, untitled);
    // A folder goes into the query but does not name the view, so the fallback name is used.
    EXPECT_EQ(view.name(), untitled);
    EXPECT_EQ(view.query().folders, QStringList{QStringLiteral("work")});

    controller->selectFolder(QString());
    view = proposedView(*controller, untitled);
    EXPECT_EQ(view.name(), untitled);
    EXPECT_TRUE(view.query().folders.isEmpty() && view.query().tagsAll.isEmpty() && view.query().text.isEmpty());
    // Two proposals from the same state still get different ids, so each is a view of its own.
    EXPECT_NE(view.id(), proposedView(*controller, untitled).id());
}

TEST_F(ViewActions, NewViewGoesThroughTheViewDialogAndIsSaved)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("a.md"), "#zeta #alpha text"}});
    bool offeredNew = false;
    QStringList offeredTags;
    // Takes the dialog's place: it notes what was offered and returns the view renamed. It
    // captures locals by reference, so the action has to finish while they are in scope.
    screenSlots().showViewDialog = [&](QWidget*, QStringList, SmartView view, QStringList tags,
                                       bool isNew) -> QCoro::Task<std::optional<SmartView>> {
        offeredNew = isNew;
        offeredTags = tags;
        co_return view.copyWith(view.descending(), QStringLiteral("Mine"), view.query(), view.sortBy());
    };
    finish(newViewDialog(page, *controller));
    // The slot outlasts this call, so it is cleared before the captured locals go. The empty slot
    // also serves the last check.
    screenSlots().showViewDialog = nullptr;
    EXPECT_TRUE(offeredNew);
    // The page has #zeta before #alpha, so this order shows that the tags are offered sorted.
    EXPECT_EQ(offeredTags, (QStringList{QStringLiteral("alpha"), QStringLiteral("zeta")}));
    ASSERT_EQ(controller->views().size(), 1);
    EXPECT_EQ(controller->views().first().name(), QStringLiteral("Mine"));

    // Without a view dialog nothing happens.
    finish(newViewDialog(page, *controller));
    EXPECT_EQ(controller->views().size(), 1);
}

TEST_F(ViewActions, TheViewMenuDeletesAfterConfirmation)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("a.md"), "a"}});
    ASSERT_TRUE(kit::waitFor(controller->saveView(SmartView::create(QStringLiteral("Reading"), ViewQuery{}))));
    // Read back from the controller, so the menu works on the view as it was saved.
    const SmartView view = controller->views().first();
    auto action = viewMenu(page, *controller, view, QPoint(5, 5));
    EXPECT_EQ(reply(QStringLiteral("delete")).choices, (QStringList{QStringLiteral("edit"), QStringLiteral("delete")}));
    EXPECT_EQ(reply(QStringLiteral("yes")).text, QStringLiteral("“Reading” will be deleted. Its pages are not affected."));
    finish(std::move(action));
    EXPECT_TRUE(controller->views().isEmpty());
}

} // namespace
} // namespace velumo
