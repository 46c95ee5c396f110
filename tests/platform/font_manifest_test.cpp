/*
 * Builds small JSON documents and checks what the font manifest parser keeps of them. A document
 * with no usable font list throws, while a broken entry or file is left out and its neighbours
 * survive. The helpers file() and entry() make values that pass, and the tests spoil parts of
 * them. The rule table calls FontFile::parse directly, so a failure names a single value.
 */
#include "platform/font_manifest.h"

#include "domain/library_model.h"
#include "platform/font_library.h"

#include <gtest/gtest.h>

namespace velumo {
namespace {

const std::string kHash(64, 'a');

// The size is a Json value, not an integer, so that the rule table can pass a string or a
// floating-point number.
kit::Json file(const std::string& path, kit::Json size = 10, const std::string& hash = kHash)
{
    return kit::Json{{"path", path}, {"size", size}, {"sha256", hash}};
}

// File paths have to start with the entry's own id, here serif; a path under other/ is dropped
// even when its form is right.
kit::Json entry(kit::Json files)
{
    return kit::Json{{"id", "serif"},
                     {"version", "1.0"},
                     {"names", {{"en", "Serif"}, {"zh", "衬线"}}},
                     {"languages", {"en", "zh-Hans"}},
                     {"files", std::move(files)},
                     {"preview", file("serif/1.0/preview.ttf")}};
}

TEST(FontManifest, DocumentWithoutFontsListFails)
{
    for (const char* text : {"{}", "[]", "{\"fonts\": {}}"}) {
        try {
            parseFontManifest(QString::fromUtf8(text));
            FAIL() << text;
        } catch (const FormatError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("字体清单格式不对"));
        }
    }
    EXPECT_THROW(parseFontManifest(QStringLiteral("{")), kit::JsonSyntaxError);
}

TEST(FontManifest, EntriesBreakingARuleAreLeftOut)
{
    kit::Json noPreview = entry(kit::Json::array({file("serif/1.0/a.ttf")}));
    noPreview.erase("preview");
    kit::Json badPreview = entry(kit::Json::array({file("serif/1.0/a.ttf")}));
    badPreview["preview"] = file("other/1.0/preview.ttf");
    kit::Json textNamesOnly = entry(kit::Json::array({file("serif/1.0/a.ttf")}));
    // Values that are not strings go one by one: fr and 7 disappear, the rest of the entry stays.
    textNamesOnly["names"] = {{"en", "Serif"}, {"fr", 3}};
    textNamesOnly["languages"] = {"en", 7, "code"};
    textNamesOnly["weight"] = 400;
    kit::Json namesNotObject = entry(kit::Json::array({file("serif/1.0/a.ttf")}));
    namesNotObject["names"] = "Serif";

    const kit::Json document = {{"fonts",
                                 {noPreview, badPreview, textNamesOnly, namesNotObject,
                                  entry(kit::Json::array({file("serif/1.0/a.ttf"), file("serif/1.0/b.ttf", 0)})),
                                  entry(kit::Json::array({file("other/1.0/a.ttf")})), "not an object"}}};
    // Seven entries go in; the third and fifth come out, in that order. The sixth is lost because
    // its only file lies outside serif/.
    const QList<FontInfo> fonts = parseFontManifest(QString::fromUtf8(kit::encodeJsonCompact(document)));
    ASSERT_EQ(fonts.size(), 2);
    EXPECT_EQ(fonts[0].names, (QMap<QString, QString>{{"en", "Serif"}}));
    EXPECT_EQ(fonts[0].languages, (QStringList{"en", "code"}));
    ASSERT_EQ(fonts[1].files.size(), 1); // the invalid file entry is dropped, the font stays
    EXPECT_EQ(fonts[1].files[0].path, QStringLiteral("serif/1.0/a.ttf"));
    EXPECT_EQ(fonts[1].preview.path, QStringLiteral("serif/1.0/preview.ttf"));
}

TEST(FontManifest, FileRules)
{
    struct Case {
        kit::Json value;
        bool valid;
    };
    // The largest size is 67108864 (64 * 1024 * 1024); one more byte fails, and so does 10.0,
    // which JSON holds as a floating-point number. Two dots are refused even inside a name such as
    // a..ttf. The trailing newline would slip past a pattern whose $ also matches before a final
    // line feed.
    const Case cases[] = {
        {file("serif/1.0/a.ttf"), true},
        {file("serif/1.0/a.ttf", 67108864), true},
        {file("serif/1.0/a.ttf", 67108865), false},
        {file("serif/1.0/a.ttf", 0), false},
        {file("serif/1.0/a.ttf", 10.0), false},
        {file("serif/1.0/a.ttf", "10"), false},
        {file("serif/1.0/a.ttf", 10, std::string(64, 'A')), false},
        {file("serif/1.0/a.ttf", 10, std::string(63, 'a')), false},
        {file("serif/1.0/a..ttf"), false},
        {file("serif/../a.ttf"), false},
        {file("serif/./a.ttf"), false},
        {file("serif/1.0/."), false},
        {file("serif/1.0/a.ttf\n"), false},
        {file("Serif/1.0/a.ttf"), false},
        {file("serif/1.0/sub/a.ttf"), false},
        {kit::Json{{"path", "serif/1.0/a.ttf"}, {"size", 10}}, false},
        {kit::Json::array(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontFile::parse(c.value).has_value(), c.valid) << c.value.dump();
    EXPECT_EQ(FontFile::parse(file("serif/1.0/a.ttf", 67108864))->size, 67108864);
}

TEST(FontManifest, NamesAndTotalSize)
{
    FontInfo info = *FontInfo::parse(entry(kit::Json::array({file("serif/1.0/a.ttf", 10), file("serif/1.0/b.ttf", 32)})));
    EXPECT_EQ(info.name(QStringLiteral("zh")), QStringLiteral("衬线"));
    EXPECT_EQ(info.totalSize(), 42);
    // Lookup order: the wanted language, then en, then the id, which is the lower-case serif left
    // once the map is cleared.
    info.names = {{QStringLiteral("en"), QStringLiteral("Serif")}};
    EXPECT_EQ(info.name(QStringLiteral("zh")), QStringLiteral("Serif"));
    info.names.clear();
    EXPECT_EQ(info.name(QStringLiteral("zh")), QStringLiteral("serif"));
}

TEST(FontManifest, DownloadableSettings)
{
    for (const char* setting : {"system", "theme", "jetbrains-mono"})
        EXPECT_FALSE(FontLibrary::isDownloadable(QString::fromUtf8(setting))) << setting;
    // The comparison is exact: System differs from system only by case and still counts as
    // downloadable.
    for (const char* setting : {"", "lxgw-wenkai", "System"})
        EXPECT_TRUE(FontLibrary::isDownloadable(QString::fromUtf8(setting))) << setting;
    EXPECT_EQ(FontLibrary::family(QStringLiteral("x")), QStringLiteral("velumo-font-x"));
    EXPECT_EQ(FontLibrary::previewFamily(QStringLiteral("x")), QStringLiteral("velumo-preview-x"));
}

} // namespace
} // namespace velumo
