/*
 * Checks which fonts a theme asks for and how the choice reaches a QFont. A theme's row lists
 * fonts for interface, headings and body; an entry with the prefix "dl:" has to be downloaded, the
 * others are family names. downloads lists what to fetch, resolve turns a list into the families
 * that can be used now, and BodyFont puts such families in front of the fallbacks for Chinese
 * text.
 */
#include "ui/theme/body_font.h"
#include "ui/theme/theme_fonts.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace velumo;

namespace {

const QString kNotoSc = QStringLiteral("dl:noto-serif-sc");

} // namespace

TEST(ThemeFontsTest, RowsByBaseId)
{
    EXPECT_EQ(ThemeFonts::of(QStringLiteral("moye")).body, QStringList{kNotoSc});
    EXPECT_TRUE(ThemeFonts::of(QStringLiteral("moye")).ui.isEmpty());
    // The dark variant shares the row of its base id, so the ending "-dark" is removed before the
    // lookup.
    EXPECT_EQ(ThemeFonts::of(QStringLiteral("gaozhi-dark")).body, QStringList{QStringLiteral("dl:lxgw-wenkai-tc")});
    EXPECT_EQ(ThemeFonts::of(QStringLiteral("typo")).heading, QStringList{QStringLiteral("velumo-Cormorant Garamond")});
    const ThemeFonts none = ThemeFonts::of(QStringLiteral("nope"));
    EXPECT_TRUE(none.ui.isEmpty() && none.heading.isEmpty() && none.body.isEmpty());
}

TEST(ThemeFontsTest, Resolve)
{
    const auto registered = [](const QString& id) { return id == QLatin1String("noto-serif-sc"); };
    EXPECT_EQ(ThemeFonts::resolve({kNotoSc}, registered), QStringList{QStringLiteral("velumo-font-noto-serif-sc")});
    EXPECT_TRUE(ThemeFonts::resolve({kNotoSc}, [](const QString&) { return false; }).isEmpty());
    // Without a predicate no download counts as registered, so the entry is dropped as in the line
    // above.
    EXPECT_TRUE(ThemeFonts::resolve({kNotoSc}, nullptr).isEmpty());
    // Plain family names pass through unasked, "dl:x" is dropped because x is not registered, and
    // the order of the rest is kept, as it decides which font is preferred.
    EXPECT_EQ(ThemeFonts::resolve({QStringLiteral("velumo-Inter"), QStringLiteral("dl:x"), kNotoSc}, registered),
              QStringList({QStringLiteral("velumo-Inter"), QStringLiteral("velumo-font-noto-serif-sc")}));
}

TEST(ThemeFontsTest, Downloads)
{
    EXPECT_TRUE(ThemeFonts::of(QStringLiteral("studio")).downloads().isEmpty());
    // The ids come without the "dl:" prefix, and the body font follows those of the other roles.
    EXPECT_EQ(ThemeFonts::of(QStringLiteral("gaozhi")).downloads(),
              QStringList({QStringLiteral("noto-serif-tc"), QStringLiteral("lxgw-wenkai-tc")}));
    EXPECT_EQ(ThemeFonts::of(QStringLiteral("xuan")).downloads(), QStringList{QStringLiteral("noto-serif-sc")});
    EXPECT_EQ(ThemeFonts::of(QStringLiteral("washi")).downloads(),
              QStringList({QStringLiteral("zen-kaku-gothic-new"), QStringLiteral("shippori-mincho")}));
    // Xuan and moye both use noto-serif-sc, yet it appears once, so a font shared by themes is not
    // fetched twice.
    EXPECT_EQ(ThemeFonts::allDownloads(),
              QStringList({QStringLiteral("noto-serif-sc"), QStringLiteral("noto-serif-tc"), QStringLiteral("lxgw-wenkai-tc"),
                           QStringLiteral("zen-kaku-gothic-new"), QStringLiteral("shippori-mincho"),
                           QStringLiteral("gowun-dodum"), QStringLiteral("gowun-batang")}));
}

TEST(BodyFontTest, ApplyAndFallback)
{
    const QStringList cjk = {QStringLiteral("PingFang SC"), QStringLiteral("Microsoft YaHei"), QStringLiteral("Hiragino Sans GB")};
    QFont base;
    // A fixed family keeps the expected lists independent of the default font of the machine.
    base.setFamily(QStringLiteral("Base Family"));

    const BodyFont empty;
    EXPECT_FALSE(empty.family());
    EXPECT_EQ(empty.fallback(), cjk);
    const QFont kept = empty.apply(base);
    EXPECT_EQ(kept.family(), QStringLiteral("Base Family"));
    // With no fonts of its own, BodyFont keeps the base family in front and adds just the
    // fallbacks.
    EXPECT_EQ(kept.families(), QStringList{QStringLiteral("Base Family")} + cjk);

    const BodyFont two{{QStringLiteral("A"), QStringLiteral("B")}, {}};
    EXPECT_EQ(two.family(), QStringLiteral("A"));
    // The first font is the family; the second moves to the fallbacks, ahead of the fixed ones.
    EXPECT_EQ(two.fallback(), QStringList{QStringLiteral("B")} + cjk);
    EXPECT_EQ(two.apply(base).family(), QStringLiteral("A"));

    const QFont plainHeading = two.applyHeading(base);
    EXPECT_EQ(plainHeading.family(), QStringLiteral("Base Family"));
    // Headings ignore the body fonts A and B and get a single Chinese fallback instead of three.
    EXPECT_EQ(plainHeading.families(), QStringList({QStringLiteral("Base Family"), QStringLiteral("PingFang SC")}));

    const BodyFont typo{{}, {QStringLiteral("velumo-Cormorant Garamond")}};
    const QFont heading = typo.applyHeading(base);
    EXPECT_EQ(heading.family(), QStringLiteral("velumo-Cormorant Garamond"));
    EXPECT_EQ(heading.families(), QStringList({QStringLiteral("velumo-Cormorant Garamond"), QStringLiteral("PingFang SC")}));
}

TEST(BodyFontTest, LerpNeverBlends)
{
    const BodyFont a{{QStringLiteral("A")}, {}};
    const BodyFont b{{QStringLiteral("B")}, {QStringLiteral("H")}};
    EXPECT_EQ(a.lerp(b, 0.49), a);
    EXPECT_EQ(a.lerp(b, 0.5), b);
    // NaN takes the target, as in the blend of palettes, so font and theme id switch together.
    EXPECT_EQ(a.lerp(b, std::nan("")), b);
    // Without a target the font stays, even at position 1.
    EXPECT_EQ(a.lerp(std::nullopt, 1), a);
}
