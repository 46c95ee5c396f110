/*
 * Checks how format ids are parsed and how a file name leads to its extension, format and kind.
 * One table runs each name through all three functions, since their answers can differ for the
 * same name.
 */
#include "domain/page_format.h"

#include <gtest/gtest.h>

using namespace velumo;

TEST(PageFormat, FromId)
{
    EXPECT_EQ(PageFormat::fromId(QStringLiteral("markdown")), PageFormat::markdown());
    EXPECT_EQ(PageFormat::fromId(QStringLiteral("code:rust"))->id(), QStringLiteral("code:rust"));
    // A language must follow the colon, and ids are case-sensitive, unlike extensions.
    EXPECT_FALSE(PageFormat::fromId(QStringLiteral("code:")));
    EXPECT_FALSE(PageFormat::fromId(QStringLiteral("Markdown")));
}

TEST(PageFormat, ExtensionsFormatsAndKinds)
{
    struct Case {
        const char* name;
        const char* extension;
        const char* format; // null: none
        FileKind kind;
    };
    // Only the last dot counts, and a leading dot starts no extension: .env has none. A hidden
    // name is ignored even when its format is known, as .hidden.md shows.
    const Case cases[] = {
        {"Notes.MD", "md", "markdown", FileKind::page},
        {"a.markdown", "markdown", "markdown", FileKind::page},
        {"archive.tar.gz", "gz", nullptr, FileKind::ignored},
        {".env", "", nullptr, FileKind::ignored},
        {".hidden.md", "md", "markdown", FileKind::ignored},
        {"trailing.", "", nullptr, FileKind::ignored},
        {"Makefile", "", nullptr, FileKind::ignored},
        {"x.h", "h", "code:c", FileKind::page},
        {"x.yml", "yml", "yaml", FileKind::page},
        {"x.tsx", "tsx", "code:typescript", FileKind::page},
        {"x.applescript", "applescript", "code:applescript", FileKind::page},
        {"pic.PNG", "png", nullptr, FileKind::attachment},
        {"doc.pdf", "pdf", nullptr, FileKind::attachment},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(fileExtension(name), QLatin1String(c.extension)) << c.name;
        const auto format = formatForFileName(name);
        // A missing format compares as an empty string, so the check fails without reading an
        // empty optional.
        if (c.format)
            EXPECT_EQ(format ? format->id() : QString(), QLatin1String(c.format)) << c.name;
        else
            EXPECT_FALSE(format) << c.name;
        EXPECT_EQ(classifyFileName(name), c.kind) << c.name;
    }
}
