/*
 * Checks that themeBaseId() strips a trailing -dark, maps moye to xuan and yehang to sujian, and
 * leaves the other ids unchanged.
 */
#include "domain/theme_ids.h"

#include <gtest/gtest.h>

using namespace velumo;

TEST(ThemeIds, BaseId)
{
    const std::pair<const char*, const char*> cases[] = {
        {"moye", "xuan"},   {"yehang", "sujian"}, {"gaozhi-dark", "gaozhi"}, {"xuan", "xuan"},
        {"-dark", ""},      {"foo-dark", "foo"},  {"dark", "dark"},           {"", ""},
    };
    for (const auto& [id, base] : cases)
        EXPECT_EQ(themeBaseId(QString::fromLatin1(id)), QString::fromLatin1(base)) << id;
}
