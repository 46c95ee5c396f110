#include "ui/theme/body_font.h"
#include "workspace/theme_fonts.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/palette.h"
#include "ui/theme/stand_in_fonts.h"

#include <QFontInfo>
#include <cmath>
#include <gtest/gtest.h>

using namespace velumo;

namespace {

// The "dl:" prefix marks a downloadable font; what follows is the id that the registered callback
// and downloads() work with.
const QString kNotoSc = QStringLiteral("dl:noto-serif-sc");

} // namespace

TEST(ThemeFontsTest, RowsByBaseId)
{
    EXPECT_EQ(ThemeFonts::of(QStringLiteral("moye")).body, QStringList{kNotoSc});
    EXPECT_TRUE(ThemeFonts::of(QStringLiteral("moye")).ui.isEmpty());
    EXPECT_EQ(ThemeFonts::of(QStringLiteral("gaozhi-dark")).body, QStringList{QStringLiteral("dl:lxgw-wenkai-tc")});
    EXPECT_EQ(ThemeFonts::of(QStringLiteral("typo")).heading, QStringList{QStringLiteral("velumo-Cormorant Garamond")});
    // An unknown theme id is no error: it gives three empty lists.
    const ThemeFonts none = ThemeFonts::of(QStringLiteral("nope"));
    EXPECT_TRUE(none.ui.isEmpty() && none.heading.isEmpty() && none.body.isEmpty());
}

TEST(ThemeFontsTest, Resolve)
{
    const auto registered = [](const QString& id) { return id == QLatin1String("noto-serif-sc"); };
    // A registered download is used under the family name "velumo-font-" plus its id.
    EXPECT_EQ(ThemeFonts::resolve({kNotoSc}, registered), QStringList{QStringLiteral("velumo-font-noto-serif-sc")});
    EXPECT_TRUE(ThemeFonts::resolve({kNotoSc}, [](const QString&) { return false; }).isEmpty());
    // A null callback counts as nothing being registered.
    EXPECT_TRUE(ThemeFonts::resolve({kNotoSc}, nullptr).isEmpty());
    // Entries without "dl:" pass through although the callback would refuse them; dl:x is dropped
    // because it is not registered, and the order of the rest is kept.
    EXPECT_EQ(ThemeFonts::resolve({QStringLiteral("velumo-Inter"), QStringLiteral("dl:x"), kNotoSc}, registered),
              QStringList({QStringLiteral("velumo-Inter"), QStringLiteral("velumo-font-noto-serif-sc")}));
}

TEST(ThemeFontsTest, Downloads)
{
    EXPECT_TRUE(ThemeFonts::of(QStringLiteral("studio")).downloads().isEmpty());
    EXPECT_EQ(ThemeFonts::of(QStringLiteral("gaozhi")).downloads(),
              QStringList({QStringLiteral("noto-serif-tc"), QStringLiteral("lxgw-wenkai-tc")}));
    EXPECT_EQ(ThemeFonts::of(QStringLiteral("xuan")).downloads(), QStringList{QStringLiteral("noto-serif-sc")});
    EXPECT_EQ(ThemeFonts::of(QStringLiteral("washi")).downloads(),
              QStringList({QStringLiteral("zen-kaku-gothic-new"), QStringLiteral("shippori-mincho")}));
    // Each id appears once even when themes share it: both moye and xuan use noto-serif-sc.
    EXPECT_EQ(ThemeFonts::allDownloads(),
              QStringList({QStringLiteral("noto-serif-sc"), QStringLiteral("noto-serif-tc"), QStringLiteral("lxgw-wenkai-tc"),
                           QStringLiteral("zen-kaku-gothic-new"), QStringLiteral("shippori-mincho"),
                           QStringLiteral("gowun-dodum"), QStringLiteral("gowun-batang")}));
}

TEST(BodyFontTest, ApplyAndFallback)
{
    const QStringList cjk = {QStringLiteral("PingFang SC"), QStringLiteral("Microsoft YaHei"), QStringLiteral("Hiragino Sans GB")};
    QFont base;
    base.setFamily(QStringLiteral("Base Family"));

    const BodyFont empty;
    EXPECT_FALSE(empty.family());
    EXPECT_EQ(empty.fallback(), cjk);
    const QFont kept = empty.apply(base);
    EXPECT_EQ(kept.family(), QStringLiteral("Base Family"));
    // With no families of its own, the body font keeps the base family in front and only adds the
    // CJK names behind it.
    EXPECT_EQ(kept.families(), QStringList{QStringLiteral("Base Family")} + cjk);

    const BodyFont two{{QStringLiteral("A"), QStringLiteral("B")}, {}};
    EXPECT_EQ(two.family(), QStringLiteral("A"));
    // The first family is the main one; the rest come before the CJK names in the fallback.
    EXPECT_EQ(two.fallback(), QStringList{QStringLiteral("B")} + cjk);
    EXPECT_EQ(two.apply(base).family(), QStringLiteral("A"));

    // Headings do not borrow the body families: with an empty heading list the base family stays,
    // not A, and just the first CJK name follows it.
    const QFont plainHeading = two.applyHeading(base);
    EXPECT_EQ(plainHeading.family(), QStringLiteral("Base Family"));
    EXPECT_EQ(plainHeading.families(), QStringList({QStringLiteral("Base Family"), QStringLiteral("PingFang SC")}));

    const BodyFont typo{{}, {QStringLiteral("velumo-Cormorant Garamond")}};
    const QFont heading = typo.applyHeading(base);
    EXPECT_EQ(heading.family(), QStringLiteral("velumo-Cormorant Garamond"));
    EXPECT_EQ(heading.families(), QStringList({QStringLiteral("velumo-Cormorant Garamond"), QStringLiteral("PingFang SC")}));
}

// A font switches as a whole at the halfway point: 0.49 still gives a, 0.5 gives b. NaN gives b as
// well, and without a target a stays even at 1.
TEST(BodyFontTest, LerpNeverBlends)
{
    const BodyFont a{{QStringLiteral("A")}, {}};
    const BodyFont b{{QStringLiteral("B")}, {QStringLiteral("H")}};
    EXPECT_EQ(a.lerp(b, 0.49), a);
    EXPECT_EQ(a.lerp(b, 0.5), b);
    EXPECT_EQ(a.lerp(b, std::nan("")), b);
    EXPECT_EQ(a.lerp(std::nullopt, 1), a);
}

// Before a theme's downloadable font is ready, an installed face of its kind and script stands in: Debian's
// Noto Serif CJK SC for the serif of Rice Paper, Ink Night, Plain and Paper Stack, so their pages stay
// serif offline; without a stand-in the entry is dropped as before.
TEST(ThemeFontsTest, InstalledFacesStandInForFontsNotReady)
{
    const auto never = [](const QString&) { return false; };
    const auto standIn = [](const QString& id) -> std::optional<QString> {
        if (id == QLatin1String("noto-serif-sc"))
            return QStringLiteral("Serif SC");
        return std::nullopt;
    };
    EXPECT_EQ(ThemeFonts::resolve({kNotoSc, QStringLiteral("dl:gowun-batang"), QStringLiteral("velumo-Lora")}, never, standIn),
              (QStringList{QStringLiteral("Serif SC"), QStringLiteral("velumo-Lora")}));
    EXPECT_EQ(ThemeFonts::resolve({kNotoSc}, [](const QString&) { return true; }, standIn),
              QStringList{QStringLiteral("velumo-font-noto-serif-sc")});

    for (const char* theme : {"xuan", "moye", "sujian", "paper3d"}) {
        BuildThemeOptions options;
        options.standIn = installedStandIn;
        const Theme built = buildTheme(Palette::byId(QString::fromLatin1(theme)), options);
        ASSERT_EQ(built.bodyFont.bodyFamilies, QStringList{QStringLiteral("Noto Serif CJK SC")}) << theme;
        // families() would only repeat the names asked for; QFontInfo reports the face Qt really
        // matched, so this fails if the font is not installed.
        EXPECT_EQ(QFontInfo(built.bodyFont.apply(QFont())).family(), QStringLiteral("Noto Serif CJK SC")) << theme;
    }
    EXPECT_EQ(installedStandIn(QStringLiteral("noto-serif-tc")), QStringLiteral("Noto Serif CJK TC"));
    EXPECT_EQ(installedStandIn(QStringLiteral("shippori-mincho")), QStringLiteral("Noto Serif CJK JP"));
    EXPECT_EQ(installedStandIn(QStringLiteral("no-such-font")), std::nullopt);
}
