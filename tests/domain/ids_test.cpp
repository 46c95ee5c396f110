/*
 * Checks that new ids are lowercase version 7 UUIDs led by their time, and that relative paths
 * refuse backslashes, outer slashes and empty, . or .. segments.
 */
#include "domain/ids.h"

#include <gtest/gtest.h>

using namespace velumo;

TEST(Ids, UuidV7LayoutAndValidity)
{
    const QString id = newUuidV7(Timestamp::fromMillis(1));
    // Millisecond 1 fills the 48 time bits as 00000000-0001; the version digit 7 follows.
    EXPECT_TRUE(id.startsWith(QStringLiteral("00000000-0001-7"))) << id.toStdString();
    // Position 19 holds the UUID variant, binary 10xx, hence 8 to b.
    EXPECT_TRUE(QStringLiteral("89ab").contains(id.at(19)));
    EXPECT_TRUE(isValidId(id));
    EXPECT_NE(newUuidV7(), newUuidV7());
    EXPECT_FALSE(isValidId(id.toUpper()));
    EXPECT_FALSE(isValidId(id + QLatin1Char('0')));
    EXPECT_FALSE(isValidId(id + QLatin1Char('\n')));
}

TEST(Ids, RelativePaths)
{
    const std::pair<const char*, bool> cases[] = {
        {"", false},         {"/a", false},      {"a\\b", false}, {"a//b", false}, {"a/", false},
        {"./a", false},      {"a/../b", false},  {"..", false},   {"a/b.md", true}, {".notes/a.md", true},
    };
    for (const auto& [path, valid] : cases)
        EXPECT_EQ(isValidRelativePath(QString::fromUtf8(path)), valid) << path;
}
