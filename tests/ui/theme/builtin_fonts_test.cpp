#include "ui/theme/builtin_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

using namespace velumo;

TEST(BuiltInFontsTest, InstalledFamiliesAnswerTheBuiltInNames)
{
    EXPECT_EQ(builtInFamilies().size(), 10);
    const QStringList registered = registerBuiltInFonts();
    const QStringList installed = QFontDatabase().families();
    for (const QString& family : builtInFamilies()) {
        const QString name = family.mid(7);
        // An installed font always serves its name; the application carries the ones Debian lacks.
        if (installed.contains(name, Qt::CaseInsensitive)) {
            EXPECT_TRUE(registered.contains(family)) << family.toStdString();
        }
    }
    if (!registered.contains(QStringLiteral("velumo-Inter")))
        GTEST_SKIP() << "the Inter font is not installed";
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("velumo-Inter"))).family(), QStringLiteral("Inter"));
}

TEST(BuiltInFontsTest, FamiliesDebianLacksAreCarriedByTheApplication)
{
    if (!QDir(QStringLiteral(":/theme-fonts")).exists())
        GTEST_SKIP() << "the theme fonts were not fetched (scripts/fetch-theme-fonts)";
    const QStringList registered = registerBuiltInFonts();
    for (const char* name : {"DM Sans", "Jost", "Cormorant Garamond", "Lora", "Bricolage Grotesque", "Kalam", "Libre Baskerville"}) {
        const QString family = QStringLiteral("velumo-") + QString::fromLatin1(name);
        EXPECT_TRUE(registered.contains(family)) << name;
        // The carried faces name their family with a size or weight ("DM Sans 9pt").
        EXPECT_TRUE(QFontInfo(QFont(family)).family().startsWith(QString::fromLatin1(name))) << name;
    }
    EXPECT_EQ(registerBuiltInFonts(), registered); // a second call maps the same, loading nothing twice
}
