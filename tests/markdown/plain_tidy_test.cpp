#include "markdown/plain_tidy.h"

#include "support/qt_print.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

using namespace velumo;

TEST(PlainTidy, Lines)
{
    const std::pair<const char*, const char*> cases[] = {
        {"\n\na  \n\n\n\t b\t\n\n", "a\n\n\t b\n"},
        {"x\r\n\r\n\r\ny \r\n", "x\r\n\r\ny\r\n"},
        {" \n\t\n", ""},
        {"", ""},
        {"one", "one\n"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(tidyPlain(q(text), PageFormat::text()), q(expected)) << text;
    // Markdown-like text on a code page is tidied as lines too.
    EXPECT_EQ(tidyPlain(q("fn main() {}   \n\n\n"), PageFormat::code(q("rust"))), q("fn main() {}\n"));
}

TEST(PlainTidy, Json)
{
    // Values stay as written: big integers, exponents, escapes, duplicate keys and member order.
    EXPECT_EQ(tidyPlain(q("{\"b\":12345678901234567890123,\"a\":1e2,\"a\":\"\\u00e9\\/\",\"e\":{},\"l\":[ ]}"),
                        PageFormat::json()),
              q("{\n  \"b\": 12345678901234567890123,\n  \"a\": 1e2,\n  \"a\": \"\\u00e9\\/\",\n  \"e\": {},\n"
                "  \"l\": []\n}\n"));
    EXPECT_EQ(tidyPlain(q("[1,\r\n[true,null]]"), PageFormat::json()), q("[\r\n  1,\r\n  [\r\n    true,\r\n    null\r\n  ]\r\n]\r\n"));
    // Invalid JSON is tidied as lines, without an error.
    EXPECT_EQ(tidyPlain(q("{\"a\": 1,}  \n\n"), PageFormat::json()), q("{\"a\": 1,}\n"));
    EXPECT_EQ(tidyPlain(q("  \n"), PageFormat::json()), q(""));
    // JSON nested too deep to indent is tidied as lines.
    const QString deep = QString(10000, QLatin1Char('[')) + QString(10000, QLatin1Char(']'));
    EXPECT_EQ(tidyPlain(deep + QStringLiteral("  \n\n"), PageFormat::json()), deep + QLatin1Char('\n'));
}
