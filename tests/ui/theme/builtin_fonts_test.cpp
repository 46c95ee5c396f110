#include "ui/theme/builtin_fonts.h"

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
        EXPECT_EQ(registered.contains(family), installed.contains(name, Qt::CaseInsensitive)) << family.toStdString();
    }
    if (!registered.contains(QStringLiteral("velumo-Inter")))
        GTEST_SKIP() << "the Inter font is not installed";
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("velumo-Inter"))).family(), QStringLiteral("Inter"));
}
