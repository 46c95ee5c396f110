/*
 * Turns a view into a draft, edits the draft's fields directly and merges it back into the view
 * with savedView, which takes both. The main result is compared as dumped JSON text, so the order
 * of keys and list entries counts as much as their values. The choices for the day window are
 * checked alone, without a view.
 */
#include "ui/views/view_draft.h"

#include <gtest/gtest.h>

using namespace velumo;
using kit::Json;

namespace {

SmartView viewFrom(const char* json)
{
    return SmartView::fromJson(Json::parse(json));
}

const char* const kStored = R"({"icon":"star","id":"018f2a4e-1c2b-7a3d-8e4f-0123456789ab","name":"Work",
    "query":{"color":[1],"text":"x","formats":["code:python","json"],"folders":["b","a"],"modifiedWithinDays":14},
    "sort":{"by":"name","order":"asc"}})";

} // namespace

// Saving keeps the view's id, its unknown keys and those of its query; the name and keywords are trimmed,
// the formats follow the chips' order, the folders the order they were chosen in.
TEST(ViewDraft, SavedViewKeepsWhatTheDialogDoesNotShow)
{
    const SmartView view = viewFrom(kStored);
    ViewDraft draft = ViewDraft::of(view);
    EXPECT_EQ(draft.days, 14);
    EXPECT_EQ(draft.sortBy, ViewSortBy::name);
    EXPECT_FALSE(draft.descending);
    draft.name = QStringLiteral("  Renamed \t");
    draft.text = QStringLiteral("  two words ");
    draft.formats = toggled(draft.formats, QStringLiteral("code"));
    draft.formats = toggled(draft.formats, QStringLiteral("markdown"));
    // This toggle takes "json" out again, as the stored view already had it, while the two before
    // it add a format.
    draft.formats = toggled(draft.formats, QStringLiteral("json"));
    draft.folders = toggled(draft.folders, QStringLiteral("c"));
    // The folders go from b, a to b, a, c and then, with b toggled off, to a, c.
    draft.folders = toggled(draft.folders, QStringLiteral("b"));
    draft.tagsAny = QStringList{QStringLiteral("t")};
    // No day window means that the saved query has no modifiedWithinDays key at all, rather than a
    // null.
    draft.days = std::nullopt;
    draft.descending = true;
    EXPECT_EQ(savedView(view, draft, QStringLiteral("Untitled view")).toJson().dump(),
              R"({"icon":"star","id":"018f2a4e-1c2b-7a3d-8e4f-0123456789ab","name":"Renamed",)"
              R"("query":{"color":[1],"text":"two words","tagsAny":["t"],"formats":["markdown","code","code:python"],"folders":["a","c"]},)"
              R"("sort":{"by":"name","order":"desc"}})");
}

TEST(ViewDraft, BlankNamesAndKeywords)
{
    const SmartView view = SmartView::create(QStringLiteral("N"), ViewQuery());
    for (const char* name : {"", "   ", "\t\n"}) {
        ViewDraft draft = ViewDraft::of(view);
        draft.name = QString::fromUtf8(name);
        draft.text = QStringLiteral("  ");
        const SmartView saved = savedView(view, draft, QStringLiteral("未命名视图"));
        EXPECT_EQ(saved.name(), QStringLiteral("未命名视图")) << name;
        EXPECT_EQ(saved.query().text, QString());
        EXPECT_EQ(saved.id(), view.id());
    }
}

TEST(ViewDraft, DayChoices)
{
    using Days = QList<std::optional<qint64>>;
    const Days standard{std::nullopt, 1, 7, 30, 90, 365};
    EXPECT_EQ(dayChoices(std::nullopt), standard);
    EXPECT_EQ(dayChoices(30), standard);
    // A value outside the standard list goes at its end, unsorted: 14 follows 365.
    EXPECT_EQ(dayChoices(14), Days(standard) << 14);
}
