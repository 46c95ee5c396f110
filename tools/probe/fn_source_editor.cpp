// Probe functions of the source editor: text colours, find colours, paper colours, the source text styles
// and the highlighting by format. Palettes are named by theme id; colours are "#rrggbb" ("#aarrggbb" when
// not opaque).

#include "probe.h"

#include "l10n/l.h"
#include "ui/editor/find_color.h"
#include "ui/editor/source_paper.h"
#include "ui/editor/source_text_style.h"
#include "ui/editor/text_colors.h"
#include "ui/theme/color_math.h"

namespace velumo::probe {
namespace {

Json colorJson(const QColor& color)
{
    return toJson(colorText(color));
}

// Accepts just the two forms that the error text names. QColor's parser takes more than those, so
// its verdict alone is not enough.
QColor colorArg(const Json& args, const char* key)
{
    const QString text = textArg(args, key);
    const QColor color(text); // "#rrggbb" or "#aarrggbb"
    // The leading # rules out colour names such as "red", which QColor would accept. The lengths 7
    // and 9 rule out its other hex forms, such as "#fff" with 4 characters. isValid then catches
    // text of the right shape with wrong digits, such as "#gggggg".
    if (!text.startsWith(QLatin1Char('#')) || (text.size() != 7 && text.size() != 9) || !color.isValid())
        throw ProbeError(QStringLiteral("argument %1 must be #rrggbb or #aarrggbb").arg(QLatin1String(key)));
    return color;
}

PalettePtr paletteArg(const Json& args)
{
    return Palette::byId(textArg(args, "palette"));
}

// Reads a choice between dark and light that may come as a boolean or as a name. With darkName
// "dark", both true and "dark" give true.
bool darkArg(const Json& args, const char* key, const char* darkName)
{
    const auto it = args.find(key);
    if (it != args.end() && it->is_boolean())
        return it->get<bool>();
    // The comparison is exact, so any other name, "Dark" included, means light and raises no error
    // here.
    return textArg(args, key) == QLatin1String(darkName);
}

const Registration registration([] {
    registerFunction("displayColor", [](const Json& args) {
        const std::optional<QColor> color = displayColor(textArg(args, "stored"), *paletteArg(args));
        // No colour is answered as null, which keeps it apart from every colour text.
        return color ? colorJson(*color) : Json();
    });
    registerFunction("colorName", [](const Json& args) {
        const L& texts = L::forLanguage(textArg(args, "texts"));
        return toJson(colorName(texts, textArg(args, "name")));
    });
    registerFunction("parseHexColor", [](const Json& args) { return toJson(parseHexColor(textArg(args, "text"))); });
    registerFunction("hexOf", [](const Json& args) { return toJson(hexOf(colorArg(args, "colour"))); });
    registerFunction("contrastRatio",
                     [](const Json& args) { return Json(contrastRatio(colorArg(args, "a"), colorArg(args, "b"))); });
    registerFunction("findColor", [](const Json& args) { return colorJson(findColor(*paletteArg(args))); });
    registerFunction("highlightLanguage", [](const Json& args) {
        const auto format = PageFormat::fromId(textArg(args, "format"));
        // The optional has to be checked before it is dereferenced below; an id that fromId does
        // not know ends in an error that quotes it.
        if (!format)
            throw ProbeError(QStringLiteral("not a page format: ") + textArg(args, "format"));
        return toJson(highlightLanguage(*format));
    });
    registerFunction("highlightMode", [](const Json& args) { return Json(highlightMode(textArg(args, "name"))); });
    registerFunction("SourcePaper.of",
                     [](const Json& args) { return toJson(sourcePaperName(sourcePaperOf(textArg(args, "text")))); });
    registerFunction("PaperColors", [](const Json& args) {
        const PaperColors colors(*paletteArg(args), darkArg(args, "dark", "dark"));
        // Shadows keep the order of sheetShadows. Each one holds its offset as [x, y], and a
        // palette without shadows gives an empty array.
        Json shadows = Json::array();
        for (const BoxShadow& shadow : colors.sheetShadows)
            shadows.push_back(Json{{"color", kit::toStd(colorText(shadow.color))},
                                   {"offset", Json::array({shadow.offset.x(), shadow.offset.y()})},
                                   {"blur", shadow.blurRadius}});
        return Json{{"ruleLine", colorJson(colors.ruleLine)},     {"marginLine", colorJson(colors.marginLine)},
                    {"tray", colorJson(colors.tray)},             {"well", colorJson(colors.well)},
                    {"desk", colorJson(colors.desk)},             {"sheet", colorJson(colors.sheet)},
                    {"edge", colorJson(colors.edge)},             {"insetShade", colorJson(colors.insetShade)},
                    {"insetLine", colorJson(colors.insetLine)},   {"sheetShadows", shadows}};
    });
    registerFunction("sourceLineHeight", [](const Json&) { return Json(sourceLineHeight()); });
    registerFunction("highlightTheme", [](const Json& args) {
        // The key is "brightness" here and "dark" in PaperColors, but darkArg reads both the same
        // way, so true works as well as "dark".
        const auto theme = highlightTheme(*paletteArg(args), darkArg(args, "brightness", "dark"));
        Json result = Json::object();
        QStringList scopes = theme.keys();
        // Sorting makes the order in which scopes are added independent of the order that keys()
        // returns.
        scopes.sort();
        for (const QString& scope : scopes) {
            const QTextCharFormat& format = theme.value(scope);
            // The weight is reduced to three numbers: 400 when the format sets none, 700 for
            // QFont::Bold and 600 for any other weight that is set. hasProperty is asked first
            // because fontWeight() alone does not tell an unset weight from one set to normal. A
            // scope without a foreground reports the colour of an empty brush, which is black.
            result[kit::toStd(scope)] = Json{{"color", kit::toStd(colorText(format.foreground().color()))},
                                             {"weight", format.hasProperty(QTextFormat::FontWeight)
                                                            ? (format.fontWeight() == QFont::Bold ? 700 : 600)
                                                            : 400},
                                             {"italic", format.fontItalic()}};
        }
        return result;
    });
});

} // namespace
} // namespace velumo::probe
