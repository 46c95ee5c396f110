// velumo-probe theme …: the theme data as JSON (colours as "#rrggbb" or "#aarrggbb").
//   theme palette ID [--onsel|--titlebar]
//   theme deco ID
//   theme fonts ID
//   theme folder-color ID COLOUR [--sidebar|--titlebar]
//   theme build ID [--ready IDS] [--body-font X] [--source-font X]   (IDS: comma-separated font ids)

#include "probe.h"

#include "l10n/l.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/color_math.h"
#include "ui/theme/folder_color.h"

namespace velumo::probe {
namespace {

// Prints palettes, decorations, fonts, folder colours and whole themes as one JSON line for each
// call. themeCommand takes the kind off the front of the arguments, then its flags and options,
// then the id, and passes what it looked up to the matching builder. The builders nest: a theme
// holds its scheme and menu, a decoration its heading, ruling and shadows, a palette its
// sub-palettes. Colours go through the two colorJson overloads, and a value that is not set is
// written as null rather than left out.
Json colorJson(const QColor& color)
{
    return toJson(colorText(color));
}

// Unwrapping the optional selects the overload above, so this does not call itself.
Json colorJson(const std::optional<QColor>& color)
{
    return color ? colorJson(*color) : Json();
}

// Calls itself for the sidebar and title-bar palettes and stops at a null pointer, which becomes
// JSON null. This relies on palettes not forming a loop: one that was its own sidebar would never
// finish.
Json paletteJson(const PalettePtr& palette)
{
    if (!palette)
        return Json();
    Json json = Json::object();
    json["id"] = toJson(palette->id);
    json["pairId"] = toJson(palette->pairId);
    json["isDark"] = palette->isDark;
    const auto& fields = Palette::colorFields();
    json["paper2"] = colorJson(palette->paper2);
    json["listPaper"] = colorJson(palette->listPaper);
    json["sidebar"] = paletteJson(palette->sidebar);
    json["titleBarPalette"] = paletteJson(palette->titleBarPalette);
    json["selInk"] = colorJson(palette->selInk);
    // Reads each colour through a pointer to member, so a colour added to the colorFields table is
    // printed without a change here. The colours above are written by hand. Should a name occur in
    // both, the table's value wins, because this loop runs later.
    for (const Palette::ColorField& field : fields)
        json[field.name] = colorJson((*palette).*(field.member));
    Json textColors = Json::array();
    for (const QColor& color : palette->textColors)
        textColors.push_back(colorJson(color));
    json["textColors"] = textColors;
    return json;
}

Json optionalText(const std::optional<QString>& text)
{
    return toJson(text);
}

Json headingJson(const HeadingDeco& heading)
{
    Json json = Json::object();
    json["h1Weight"] = heading.h1Weight;
    json["h2Weight"] = heading.h2Weight;
    json["h1LetterSpacing"] = heading.h1LetterSpacing;
    // An absent ornament is null, which keeps it apart from an ornament that is an empty text.
    json["h1Ornament"] = optionalText(heading.h1Ornament);
    json["h2Italic"] = heading.h2Italic;
    json["h2Band"] = colorJson(heading.h2Band);
    json["h1Centered"] = heading.h1Centered;
    json["dropCap"] = heading.dropCap;
    return json;
}

// A decoration without ruling gives a single null instead of an object full of unset values.
Json ruledJson(const std::optional<Ruled>& ruled)
{
    if (!ruled)
        return Json();
    Json json = Json::object();
    json["spacing"] = ruled->spacing;
    json["lineLight"] = colorJson(ruled->lineLight);
    json["lineDark"] = colorJson(ruled->lineDark);
    json["marginLight"] = colorJson(ruled->marginLight);
    json["marginDark"] = colorJson(ruled->marginDark);
    json["gridLight"] = colorJson(ruled->gridLight);
    json["gridDark"] = colorJson(ruled->gridDark);
    return json;
}

// Keeps the order of the list, with each offset as [x, y]. No shadows gives an empty array, not
// null.
Json shadowsJson(const QList<BoxShadow>& shadows)
{
    Json list = Json::array();
    for (const BoxShadow& shadow : shadows) {
        Json json = Json::object();
        json["color"] = colorJson(shadow.color);
        json["offset"] = Json::array({shadow.offset.x(), shadow.offset.y()});
        json["blurRadius"] = shadow.blurRadius;
        list.push_back(json);
    }
    return list;
}

// Takes the palette as well because the popup shadow is worked out from both. Pass the palette the
// decoration was made for, or the shadows will belong to another theme than the rest.
Json decoJson(const Deco& deco, const Palette& palette)
{
    Json json = Json::object();
    json["radiusScale"] = deco.radiusScale;
    json["borderWidth"] = deco.borderWidth;
    json["pageTexture"] = toJson(enumText(deco.pageTexture));
    json["sidebarTexture"] = toJson(enumText(deco.sidebarTexture));
    json["sealGlyph"] = optionalText(deco.sealGlyph);
    json["sealFilled"] = deco.sealFilled;
    json["sealColor"] = colorJson(deco.sealColor);
    json["framed"] = deco.framed;
    json["tileBand"] = deco.tileBand;
    json["leather"] = deco.leather;
    json["sheets"] = deco.sheets;
    json["boldControls"] = deco.boldControls;
    json["hardEdges"] = deco.hardEdges;
    json["titleBarRule"] = deco.titleBarRule;
    json["sidePadding"] = deco.sidePadding;
    json["folderSelect"] = toJson(enumText(deco.folderSelect));
    json["pageSelect"] = toJson(enumText(deco.pageSelect));
    json["ruled"] = ruledJson(deco.ruled);
    // Unset is null and so differs from a padding of 0. The explicit Json around the number gives
    // both arms the same type.
    json["leftPadding"] = deco.leftPadding ? Json(*deco.leftPadding) : Json();
    json["heading"] = headingJson(deco.heading);
    json["checkStyle"] = toJson(enumText(deco.checkStyle));
    json["linkStyle"] = toJson(enumText(deco.linkStyle));
    json["pillTags"] = deco.pillTags;
    json["keepPaperInDark"] = deco.keepPaperInDark;
    json["popupShadow"] = shadowsJson(deco.popupShadow(palette));
    return json;
}

// Needs a theme whose palette is set, since the pointer is followed without a test. Just the
// palette's id is printed; its colours come from the palette command.
Json themeJson(const Theme& theme)
{
    Json json = Json::object();
    json["id"] = toJson(theme.palette->id);
    json["dark"] = theme.dark;
    Json scheme = Json::object();
    scheme["seed"] = colorJson(theme.colorScheme.seed);
    scheme["primary"] = colorJson(theme.colorScheme.primary);
    scheme["onPrimary"] = colorJson(theme.colorScheme.onPrimary);
    scheme["surface"] = colorJson(theme.colorScheme.surface);
    scheme["onSurface"] = colorJson(theme.colorScheme.onSurface);
    scheme["outline"] = colorJson(theme.colorScheme.outline);
    json["colorScheme"] = scheme;
    json["onAccent"] = colorJson(theme.onAccent);
    json["fontFamily"] = optionalText(theme.fontFamily);
    json["fontFallback"] = toJson(theme.fontFallback);
    // Body and heading families both come from the chosen body font, so --body-font can change the
    // two together.
    json["bodyFamilies"] = toJson(theme.bodyFont.bodyFamilies);
    json["headingFamilies"] = toJson(theme.bodyFont.headingFamilies);
    json["monoFamily"] = toJson(theme.monoFamily);
    json["buttonRadius"] = theme.buttonRadius;
    json["scaffoldBackground"] = colorJson(theme.scaffoldBackground);
    json["dividerColor"] = colorJson(theme.dividerColor);
    json["hoverColor"] = colorJson(theme.hoverColor);
    json["focusColor"] = colorJson(theme.focusColor);
    json["highlightColor"] = colorJson(theme.highlightColor);
    json["splashColor"] = colorJson(theme.splashColor);
    json["textColor"] = colorJson(theme.textColor);
    json["cursorColor"] = colorJson(theme.cursorColor);
    json["selectionColor"] = colorJson(theme.selectionColor);
    Json menu = Json::object();
    menu["background"] = colorJson(theme.popupMenu.background);
    menu["radius"] = theme.popupMenu.radius;
    menu["borderColor"] = colorJson(theme.popupMenu.borderColor);
    menu["borderWidth"] = theme.popupMenu.borderWidth;
    menu["textColor"] = colorJson(theme.popupMenu.textColor);
    menu["textSize"] = theme.popupMenu.textSize;
    json["popupMenu"] = menu;
    json["dialogBackground"] = colorJson(theme.dialogBackground);
    Json switches = Json::object();
    switches["thumbOff"] = colorJson(theme.switches.thumbOff);
    switches["thumbOn"] = colorJson(theme.switches.thumbOn);
    switches["trackOff"] = colorJson(theme.switches.trackOff);
    switches["trackOn"] = colorJson(theme.switches.trackOn);
    switches["outlineOff"] = colorJson(theme.switches.outlineOff);
    switches["outlineOn"] = colorJson(theme.switches.outlineOn);
    switches["outlineWidth"] = theme.switches.outlineWidth;
    json["switches"] = switches;
    return json;
}

// The palette of an id; an id outside the table keeps its own id (on the "xuan" colours) so that its base
// id decides the decorations, fonts and folder colours.
PalettePtr paletteNamed(const QString& id)
{
    const PalettePtr palette = Palette::byId(id);
    // Palette::byId answers an unknown id with a palette of another id, so comparing the ids is
    // what tells a real match from the fallback.
    if (palette->id == id)
        return palette;
    // Renames a copy, because the palette behind the shared pointer may be in use elsewhere. Just
    // the top id changes; the sidebar and title-bar palettes inside keep theirs.
    auto renamed = std::make_shared<Palette>(*palette);
    renamed->id = id;
    return renamed;
}

// Removes and returns the first argument left, whatever it is. Callers therefore take their flags
// and options out beforehand; otherwise `palette --onsel xuan` would yield "--onsel" as the id.
QString takeId(QStringList& args, const char* usage)
{
    if (args.isEmpty())
        throw ProbeError(QString::fromUtf8(usage));
    return args.takeFirst();
}

int themeCommand(QStringList args)
{
    const char* usage = "usage: velumo-probe theme palette|deco|fonts|folder-color|build ID …";
    const QString what = takeId(args, usage);
    if (what == QLatin1String("palette")) {
        const bool onSel = takeFlag(args, QStringLiteral("--onsel"));
        const bool titleBar = takeFlag(args, QStringLiteral("--titlebar"));
        // Uses byId directly, unlike deco and folder-color, so an unknown id prints the fallback
        // palette under the fallback's own id.
        PalettePtr palette = Palette::byId(takeId(args, usage));
        if (onSel)
            palette = palette->onSel();
        // With both flags, the title-bar palette is derived from the selection palette, not from
        // the original one.
        if (titleBar)
            palette = palette->titleBar();
        printLine(paletteJson(palette));
    } else if (what == QLatin1String("deco")) {
        const PalettePtr palette = paletteNamed(takeId(args, usage));
        printLine(decoJson(Deco::forPalette(*palette), *palette));
    } else if (what == QLatin1String("fonts")) {
        const ThemeFonts fonts = ThemeFonts::of(takeId(args, usage));
        Json json = Json::object();
        json["ui"] = toJson(fonts.ui);
        json["heading"] = toJson(fonts.heading);
        json["body"] = toJson(fonts.body);
        json["downloads"] = toJson(fonts.downloads());
        // Static, so this list does not depend on the id, while downloads belongs to the fonts of
        // the id asked for.
        json["allDownloads"] = toJson(ThemeFonts::allDownloads());
        printLine(json);
    } else if (what == QLatin1String("folder-color")) {
        const bool sidebar = takeFlag(args, QStringLiteral("--sidebar"));
        const bool titleBar = takeFlag(args, QStringLiteral("--titlebar"));
        PalettePtr palette = paletteNamed(takeId(args, usage));
        // A palette without a sidebar palette of its own is used as it is. With both flags the
        // title bar is derived from the sidebar palette chosen here.
        if (sidebar && palette->sidebar)
            palette = palette->sidebar;
        if (titleBar)
            palette = palette->titleBar();
        // Must follow the taking of the theme id, since both come off the front: `folder-color
        // xuan red` gives xuan first and red second.
        const QString name = takeId(args, usage);
        Json json = Json::object();
        json["color"] = colorJson(folderColor(*palette, name));
        json["en"] = toJson(folderColorName(L::forLanguage(QStringLiteral("en")), name));
        json["zh"] = toJson(folderColorName(L::forLanguage(QStringLiteral("zh")), name));
        printLine(json);
    } else if (what == QLatin1String("build")) {
        BuildThemeOptions options;
        // Empty parts are skipped, so "a,,b" means a and b. Without --ready the list is empty and
        // fontReady answers false for every id.
        const QStringList ready = takeOption(args, QStringLiteral("--ready")).value_or(QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
        options.fontReady = [ready](const QString& id) { return ready.contains(id); };
        // The fallback is the option's present value, so leaving out the argument keeps the
        // default of BuildThemeOptions.
        options.bodyFont = takeOption(args, QStringLiteral("--body-font")).value_or(options.bodyFont);
        options.sourceFont = takeOption(args, QStringLiteral("--source-font")).value_or(options.sourceFont);
        printLine(themeJson(buildTheme(Palette::byId(takeId(args, usage)), options)));
    } else {
        throw ProbeError(QString::fromUtf8(usage));
    }
    // The branches remove what they understand, so anything left over, such as a flag of another
    // subcommand, makes the command fail. The check comes after the branch, when its JSON line has
    // already been printed.
    if (!args.isEmpty())
        throw ProbeError(QStringLiteral("unexpected arguments: ") + args.join(QLatin1Char(' ')));
    return 0;
}

// The constructor runs during static initialisation, so the command is registered without a call
// from elsewhere naming this object.
const Registration registration([] { registerCommand(QStringLiteral("theme"), themeCommand); });

} // namespace
} // namespace velumo::probe
