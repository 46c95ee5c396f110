/*
 * Checks that the collector hands one licence entry per font to a callback, in a fixed order, for
 * as long as the callback returns true. The first test uses a temporary assets folder, the second
 * the program's own.
 */
#include "ui/app/licences.h"

#include "support/test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;

TEST(Licences, OneEntryPerBuiltInFontInOrderWithItsTextAndTheCollectorStopsWhenAsked)
{
    QTemporaryDir assets;
    test::writeFile(assets.filePath(QStringLiteral("fonts/JetBrainsMono-OFL.txt")), "Mono licence\nline two\n");
    test::writeFile(assets.filePath(QStringLiteral("fonts/theme/Lora-OFL.txt")), "Lora licence\n");
    QList<LicenceEntry> entries;
    collectFontLicences(assets.path(), [&](const LicenceEntry& entry) {
        entries << entry;
        return true;
    });
    // Two licence files exist here, yet 11 entries come: a font without its file still gets one.
    ASSERT_EQ(entries.size(), 11);
    EXPECT_EQ(entries[0].package, QStringLiteral("JetBrains Mono"));
    EXPECT_EQ(entries[0].text, QStringLiteral("Mono licence\nline two\n")) << "line breaks kept";
    EXPECT_EQ(entries[1].package, QStringLiteral("Inter"));
    EXPECT_EQ(entries[6].package, QStringLiteral("Lora"));
    EXPECT_EQ(entries[6].text, QStringLiteral("Lora licence\n"));
    EXPECT_EQ(entries[10].package, QStringLiteral("Libre Baskerville"));

    // The callback returns true twice and false on its third call; a count of 3 shows that no call
    // followed.
    int asked = 0;
    collectFontLicences(assets.path(), [&](const LicenceEntry&) { return ++asked < 3; });
    EXPECT_EQ(asked, 3);
}

TEST(Licences, TheShippedAssetsHoldTheInstalledFontsLicences)
{
    for (const QString& path : {QStringLiteral("fonts/JetBrainsMono-OFL.txt"), QStringLiteral("fonts/theme/Inter-OFL.txt")})
        EXPECT_TRUE(test::readFile(QDir(assetsDir()).filePath(path)).startsWith("Copyright")) << path.toStdString();
}
