/*
 * Checks the tag bar in two layers: first the functions that work out its content and clean typed
 * text, then the real widget in a themed window. The widget test finds chips and buttons by object
 * name, clicks them, and reads the result from the callbacks in the config. The callbacks only
 * record what they are given, so the bar keeps working from the tags it was configured with.
 */
#include "ui/editor_pane/tag_bar.h"

#include "../widgets/widget_fixture.h"

#include <QMouseEvent>
#include <QTest>

namespace velumo {
namespace {

using test::ThemedWindow;

TEST(TagBarContent, InlineTagsAndWhenTheBarDisappears)
{
    const QStringList none;
    EXPECT_TRUE(tagBarContent(none, none, false).hidden);
    EXPECT_FALSE(tagBarContent(none, none, true).hidden);   // only "＋ Tag"
    // "plan" is already among the page's tags, so it drops out of the inline ones, and the doubled
    // "idea" shrinks to one entry.
    const TagBarContent both = tagBarContent({"work", "plan"}, {"plan", "idea", "idea"}, false);
    EXPECT_FALSE(both.hidden);
    EXPECT_EQ(both.inlineTags, QStringList{"idea"});   // a tag written in both places is one tag chip
    EXPECT_FALSE(both.editable);
    // Only the first match goes: of the two "a" entries, the one after "b" stays.
    EXPECT_EQ(withoutTag({"a", "b", "a"}, "a"), (QStringList{"b", "a"}));
}

TEST(TagBarContent, MatchesAndCleaning)
{
    QStringList candidates;
    for (int i = 0; i < 20; ++i)
        candidates.append(QStringLiteral("Topic%1").arg(i));
    candidates.prepend(QStringLiteral("other"));
    // The query loses its spaces and leading # marks and matches regardless of case. "other" does
    // not contain "to" and is left out; the 20 topics match, and the list is cut at 12, which
    // gives Topic0 to Topic11 in their given order.
    const QStringList matches = tagMatches(candidates, QStringLiteral("  ##TO"));
    EXPECT_EQ(matches.size(), 12);
    EXPECT_EQ(matches.first(), QStringLiteral("Topic0"));
    EXPECT_EQ(matches.last(), QStringLiteral("Topic11"));
    EXPECT_EQ(tagMatches({"b", "a"}, QString()), (QStringList{"b", "a"}));

    // Marks and spaces are stripped at the edges while an inner slash stays. If nothing is left,
    // the result is nullopt, not an empty tag.
    const QList<std::pair<QString, std::optional<QString>>> cases = {
        {"##work ", QStringLiteral("work")},
        {" # a/b", QStringLiteral("a/b")},
        {"#", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& [typed, clean] : cases)
        EXPECT_EQ(cleanTag(typed), clean) << typed.toStdString();
}

void click(QWidget* widget)
{
    // ASSERT leaves only this helper, so the calling test carries on after a missing widget.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    QApplication::processEvents();
}

TEST(TagBarWidget, RemovesAddsAndRemovesInlineTags)
{
    ThemedWindow window;
    QList<QStringList> changes;
    QStringList removedInline;
    TagBar::Config config;
    config.tags = QStringList{"work", "plan"};
    config.inlineTags = QStringList{"idea"};
    config.onChange = [&](const QStringList& tags) { changes.append(tags); };
    config.onRemoveInline = [&](const QString& tag) { removedInline.append(tag); };
    config.suggestions = QStringList{"plan", "project", "private"};
    auto* bar = new TagBar(config, window.get());
    bar->resize(400, 60);
    bar->show();
    QApplication::processEvents();

    click(bar->findChild<QWidget*>(QStringLiteral("removeTag:work")));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.last(), QStringList{"plan"});
    click(bar->findChild<QWidget*>(QStringLiteral("removeInlineTag:idea")));
    EXPECT_EQ(removedInline, QStringList{"idea"});

    // The dialog offers the suggestions that are not tags yet; a typed "##new " is added as "new".
    test::Started<bool> adding([](TagBar* bar) -> QCoro::Task<bool> {
        // The bar comes in as a parameter because a capture would live in the temporary lambda,
        // which is gone while the coroutine is still suspended.
        co_await bar->addTag();
        co_return true;
    }(bar));
    // addTag() is suspended on its dialog here, so the question has to be answered before
    // adding.wait(), which would otherwise have nothing to wake it.
    const QuestionInfo asked = test::waitForQuestion(window.dialogs());
    EXPECT_EQ(asked.title, QStringLiteral("Add tag"));
    EXPECT_EQ(asked.choices, (QStringList{"project", "private"}));
    window.dialogs().answer(QStringLiteral("##new "));
    adding.wait();
    // "work" is back although its chip was removed above: that removal was only reported, and the
    // configured tags still hold it.
    EXPECT_EQ(changes.last(), (QStringList{"work", "plan", "new"}));

    // Only "#": nothing is added.
    const int before = changes.size();
    test::Started<bool> nothing([](TagBar* bar) -> QCoro::Task<bool> {
        co_await bar->addTag();
        co_return true;
    }(bar));
    test::waitForQuestion(window.dialogs());
    window.dialogs().answer(QStringLiteral("#"));
    nothing.wait();
    EXPECT_EQ(changes.size(), before);

    // Read-only: chips without ×, no add button.
    config.onChange = {};
    config.onRemoveInline = {};
    // The tags in the config are unchanged; clearing the two callbacks is all that makes the bar
    // read-only.
    bar->setConfig(config);
    QApplication::processEvents();
    EXPECT_NE(bar->findChild<QWidget*>(QStringLiteral("tag:work")), nullptr);
    EXPECT_EQ(bar->findChild<QWidget*>(QStringLiteral("removeTag:work")), nullptr);
    EXPECT_EQ(bar->findChild<QWidget*>(QStringLiteral("addTag")), nullptr);
}

} // namespace
} // namespace velumo
