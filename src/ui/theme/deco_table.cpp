// The decoration rows of the base themes. Each row starts from the default row ("sujian", also used for
// every base id not listed) and changes only what makes the theme.

#include "ui/theme/color_math.h"
#include "ui/theme/deco.h"

#include <QHash>

namespace velumo {

namespace {

// Fields not passed here keep their defaults, so ornaments, bands and italics have to be set after
// the result is assigned.
HeadingDeco heading(int h1Weight, int h2Weight, double h1LetterSpacing)
{
    HeadingDeco result;
    result.h1Weight = h1Weight;
    result.h2Weight = h2Weight;
    result.h1LetterSpacing = h1LetterSpacing;
    return result;
}

QHash<QString, Deco> buildRows()
{
    QHash<QString, Deco> rows;
    // Holds the defaults of Deco's member initialisers. Each theme copies it afresh, so a change
    // to one row cannot leak into the next.
    const Deco standard;

    Deco xuan = standard;
    xuan.radiusScale = 0.6;
    xuan.pageTexture = PaperTexture::grain;
    xuan.sealGlyph = QStringLiteral("纸");
    xuan.framed = true;
    // Drops the grain for the dark variant, while the seal, frame and corner scale carry over.
    xuan.keepPaperInDark = false;
    rows.insert(QStringLiteral("xuan"), xuan);

    // Manuscript grid paper.
    Deco gaozhi = standard;
    gaozhi.radiusScale = 0.5;
    gaozhi.pageSelect = SelectStyle::bookmark;
    // Values go by position: spacing, line colours, margin colours, grid colours, each pair light
    // then dark. The top byte is alpha, so 0x47 draws the light lines at about 28 percent. There
    // is no margin line here.
    gaozhi.ruled = Ruled{26, argb(0x4742926B), argb(0x29DDDFD8), std::nullopt, std::nullopt,
                         argb(0x1F42926B), argb(0x10DDDFD8)};
    gaozhi.heading = heading(700, 600, 0.06);
    gaozhi.checkStyle = CheckStyle::square;
    gaozhi.linkStyle = LinkStyle::wavy;
    rows.insert(QStringLiteral("gaozhi"), gaozhi);

    Deco studio = standard;
    studio.radiusScale = 1.2;
    // Negative spacing, in ems, pulls the letters together: at 40 pixels each gap shrinks by 1
    // pixel.
    studio.heading = heading(700, 600, -0.025);
    studio.checkStyle = CheckStyle::round;
    studio.linkStyle = LinkStyle::underline;
    studio.pillTags = true;
    rows.insert(QStringLiteral("studio"), studio);

    Deco washi = standard;
    washi.radiusScale = 0.4;
    // keepPaperInDark stays at its default of true, so the dark variant shows the fibres as well.
    washi.pageTexture = PaperTexture::fiber;
    washi.sealGlyph = QStringLiteral("紙");
    washi.sealFilled = true;
    // A fixed red replaces the palette's accent for the seal, in light and dark alike.
    washi.sealColor = rgb(0xC13F29);
    washi.folderSelect = SelectStyle::text;
    washi.heading = heading(600, 600, 0.08);
    rows.insert(QStringLiteral("washi"), washi);

    Deco hanji = standard;
    hanji.radiusScale = 1.6;
    hanji.pageTexture = PaperTexture::longFiber;
    hanji.titleBarRule = false;
    hanji.keepPaperInDark = false;
    rows.insert(QStringLiteral("hanji"), hanji);

    Deco nordic = standard;
    nordic.radiusScale = 1.2;
    nordic.sidePadding = 56;
    nordic.heading = heading(500, 500, 0);
    rows.insert(QStringLiteral("nordic"), nordic);

    Deco bauhaus = standard;
    // A scale of 0 makes every radius from r() zero, whatever size is passed.
    bauhaus.radiusScale = 0;
    bauhaus.borderWidth = 2;
    bauhaus.boldControls = true;
    bauhaus.hardEdges = true;
    bauhaus.heading = heading(700, 500, 0.02);
    // Has to follow the heading() assignment, which replaces the whole HeadingDeco and would clear
    // the band.
    bauhaus.heading.h2Band = rgb(0xCC2823);
    bauhaus.checkStyle = CheckStyle::square;
    rows.insert(QStringLiteral("bauhaus"), bauhaus);

    Deco typo = standard;
    typo.radiusScale = 0.3;
    typo.pageTexture = PaperTexture::laid;
    // The heading is changed field by field here, so both weights stay 600 and the spacing 0.
    typo.heading.h1Ornament = QStringLiteral("\u2766");
    typo.heading.h2Italic = true;
    typo.heading.h1Centered = true;
    typo.heading.dropCap = true;
    rows.insert(QStringLiteral("typo"), typo);

    Deco azulejo = standard;
    azulejo.tileBand = true;
    rows.insert(QStringLiteral("azulejo"), azulejo);

    // This row must exist: decoRow dereferences it for unknown ids without checking that it was
    // found.
    rows.insert(QStringLiteral("sujian"), standard);

    // A legal pad.
    Deco legal = standard;
    legal.radiusScale = 0.4;
    legal.sidebarTexture = PaperTexture::cardboard;
    // The reverse of the manuscript paper: margin lines at about 70 percent opacity, and no grid.
    legal.ruled = Ruled{24, argb(0x8C76A5C6), argb(0x595F85A1), argb(0xB3E06065), argb(0xB3B5494E),
                        std::nullopt, std::nullopt};
    // Set apart from sidePadding, which stays at 40 for this theme.
    legal.leftPadding = 68;
    rows.insert(QStringLiteral("legal"), legal);

    Deco leather = standard;
    leather.radiusScale = 0.8;
    leather.sidebarTexture = PaperTexture::leather;
    leather.leather = true;
    rows.insert(QStringLiteral("leather"), leather);

    Deco paper3d = standard;
    paper3d.radiusScale = 1.2;
    paper3d.sheets = true;
    rows.insert(QStringLiteral("paper3d"), paper3d);

    return rows;
}

} // namespace

const Deco& decoRow(const QString& baseId)
{
    // Built on the first call and not changed afterwards, so the returned references stay valid
    // while the program runs.
    static const QHash<QString, Deco> rows = buildRows();
    const auto it = rows.constFind(baseId);
    return it != rows.constEnd() ? *it : *rows.constFind(QStringLiteral("sujian"));
}

} // namespace velumo
