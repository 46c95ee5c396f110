/*
 * Checks how captureTitle derives a title from a note: which line it takes, which marker it
 * removes and where it cuts.
 */
#include "quickpanel/capture_title.h"

#include "support/qt_print.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

using namespace velumo;

TEST(CaptureTitle, TakesTheFirstNonBlankLineWithoutOneHeadingOrListMarker)
{
    // A marker with no text after it is itself the title: a lone # stays #, and the search does
    // not go on to the next line.
    const struct {
        const char* note;
        const char* title;
    } cases[] = {
        {"# Title\nbody", "Title"},
        {"\n  \n  ## Deep  \n", "Deep"},
        {"- [x] done item", "done item"},
        {"* plain item", "plain item"},
        {"1. first", "1. first"},
        {"> quote", "> quote"},
        {"#\nlater", "#"},
        {"-", "-"},
        {"# \n- \nreal", "#"},
        {"\u3000\u00a0title\u3000", "title"},
        {"\n\n  \n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(captureTitle(q(c.note)), q(c.title)) << c.note;
}

TEST(CaptureTitle, CutsToSixtyCodePoints)
{
    const QString long70 = QString(70, QLatin1Char('a'));
    EXPECT_EQ(captureTitle(long70), QString(60, QLatin1Char('a')));
    // An emoji outside the BMP counts as one code point, and is never split.
    const QString emoji = q("😀");
    QString text;
    for (int i = 0; i < 70; ++i)
        text += emoji;
    const QString title = captureTitle(text);
    // Each emoji takes two UTF-16 units, so 60 code points make a size of 120.
    EXPECT_EQ(title.size(), 120);
    EXPECT_EQ(title.toUcs4().size(), 60);
}
