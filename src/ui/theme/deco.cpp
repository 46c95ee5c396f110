/*
 * Picks the decoration row for a palette and turns decoration enums into text and back. forPalette
 * reduces the palette's id to its base id, fetches the shared row through decoRow and returns a
 * copy, with the page texture removed when the row asks for that. popupShadow then combines the
 * chosen row with the palette's own colours.
 */
#include "ui/theme/deco.h"

#include "domain/theme_ids.h"
#include "ui/theme/color_math.h"
#include "ui/theme/palette.h"

namespace velumo {

namespace {

// The value is used as an index, so each name array must follow its enum's declaration order and
// have an entry for every value.
template <typename Enum, size_t N>
QString enumText(const char* type, const char* const (&names)[N], Enum value)
{
    return QLatin1String(type) + QLatin1Char('.') + QLatin1String(names[static_cast<size_t>(value)]);
}

const char* const kTextureNames[] = {"none", "grain", "fiber", "longFiber", "laid", "leather", "cardboard"};

} // namespace

QString enumText(PaperTexture value)
{
    return enumText("PaperTexture", kTextureNames, value);
}

QString enumText(SelectStyle value)
{
    static const char* const names[] = {"fill", "text", "bookmark"};
    return enumText("SelectStyle", names, value);
}

QString enumText(CheckStyle value)
{
    static const char* const names[] = {"standard", "round", "square"};
    return enumText("CheckStyle", names, value);
}

QString enumText(LinkStyle value)
{
    static const char* const names[] = {"none", "underline", "wavy"};
    return enumText("LinkStyle", names, value);
}

std::optional<PaperTexture> paperTextureFromName(const QString& name)
{
    for (size_t i = 0; i < std::size(kTextureNames); ++i) {
        if (name == QLatin1String(kTextureNames[i]))
            return static_cast<PaperTexture>(i);
    }
    return std::nullopt;
}

Deco Deco::forPalette(const Palette& palette)
{
    const QString base = themeBaseId(palette.id);
    const Deco& row = decoRow(base);
    // Decided by the id, not by isDark: nested sidebar and title-bar palettes share their holder's id.
    if (palette.id == base || row.keepPaperInDark)
        return row;
    return row.withoutPaper();
}

QList<BoxShadow> Deco::popupShadow(const Palette& palette) const
{
    // Hard-edged rows use a full palette colour offset diagonally; the others use translucent
    // black straight down, stronger on dark palettes.
    if (hardEdges)
        return {{palette.isDark ? palette.accent : palette.text, QPointF(6, 6), 0}};
    return {{withAlpha(Qt::black, palette.isDark ? 0.45 : 0.14), QPointF(0, 16), 40}};
}

Deco Deco::withoutPaper() const
{
    Deco copy = *this;
    // Only the page loses its texture; sidebarTexture, seal and frame stay.
    copy.pageTexture = PaperTexture::none;
    copy.keepPaperInDark = true;
    return copy;
}

} // namespace velumo
