#include "markdown/wysiwyg/block_merge.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace velumo;

TEST(MergeEdit, TheEditLandsInTheSourceAndTheRestKeepsItsForm)
{
    const struct {
        const char* source;
        const char* before;
        const char* after;
        const char* merged;
    } cases[] = {
        // Lines the edit did not touch keep their form; a changed line keeps its own around the change.
        {"An _em_ word\nsecond line", "An *em* word\nsecond line", "An *em* word\nsecond line velumo",
         "An _em_ word\nsecond line velumo"},
        {"An _em_ word", "An *em* word", "An *em velumo* word", "An _em velumo_ word"},
        {"Title\n=====\n", "# Title", "# Title velumo", "Title velumo\n=====\n"},
        {"| a   | b |\n|:----|---|\n| one | 1 |", "| a | b |\n| :--- | --- |\n| one | 1 |",
         "| a | b |\n| :--- | --- |\n| one velumo | 1 |", "| a   | b |\n|:----|---|\n| one velumo | 1 |"},
        {"- one\n\n- two\n    - nested", "- one\n\n- two\n  - nested", "- one\n\n- two\n  - nested velumo",
         "- one\n\n- two\n    - nested velumo"},
        // New items take the indentation their list has in the source, so that they join it.
        {"* alpha\n    * beta\n    * gamma\n* delta", "* alpha\n  * beta\n  * gamma\n* delta",
         "* alpha\n  * beta\n  * gamma\n  * new\n* delta", "* alpha\n    * beta\n    * gamma\n    * new\n* delta"},
        {"- a\n\t- b", "- a\n  - b", "- a\n  - b\n  - new", "- a\n\t- b\n\t- new"},
        {"1) a\n1) b", "1) a\n2) b", "1) a\n2) b\n3) new", "1) a\n1) b\n3) new"},
        // Where the source writes a character in another form (an entity), the change goes where the line
        // then reads as the edited one.
        {"a\n&copy;", "a\n\u00a9", "a\n\u00a9 b", "a\n&copy; b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mergeEdit(QString::fromUtf8(c.source), QString::fromUtf8(c.before), QString::fromUtf8(c.after)),
                  QString::fromUtf8(c.merged))
            << c.source;
}
