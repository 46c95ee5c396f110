/*
 * Turns the raw colour rows into shared Palette records and derives further records from them.
 * buildAll() walks the theme ids and the palette rows in step, fills the colours by column
 * position and attaches the nested palettes; all() runs it once, on first use, and byId() searches
 * its result. Every derivation writes to a fresh copy, so a record that has been handed out is not
 * changed. The self() results rely on each palette being owned by a shared_ptr.
 */
#include "ui/theme/palette.h"

#include "domain/theme_ids.h"
#include "ui/theme/color_math.h"
#include "ui/theme/palette_table_p.h"

#include <QHash>
#include <cmath>

namespace velumo {

namespace {

std::shared_ptr<Palette> paletteFromColumns(const QString& id, const QString& pairId, bool isDark,
                                            const PaletteColumns& columns, const QList<QColor>& textColors)
{
    auto palette = std::make_shared<Palette>();
    palette->id = id;
    palette->pairId = pairId;
    palette->isDark = isDark;
    const auto& fields = Palette::colorFields();
    Q_ASSERT(columns.size() == fields.size());
    // Column i goes to field i of colorFields(), so the table's column order and that list must
    // change together; the assertion above compares only the counts.
    for (int i = 0; i < fields.size(); ++i)
        (*palette).*(fields.at(i).member) = rgb(columns.at(i));
    palette->textColors = textColors;
    return palette;
}

QList<QColor> textColorsOf(const QString& id)
{
    // The first row naming the id wins. An id in no row gives an empty list where assertions are
    // compiled out.
    for (const PaletteTextColorRow& row : paletteTextColorRows()) {
        if (row.usedBy.contains(id)) {
            QList<QColor> colors;
            for (unsigned value : row.colors)
                colors << rgb(value);
            return colors;
        }
    }
    Q_ASSERT_X(false, "textColorsOf", "palette without text colours");
    return {};
}

QList<PalettePtr> buildAll()
{
    QList<PalettePtr> palettes;
    const QList<ThemeIdEntry>& ids = themeIdTable();
    // Ids and rows are paired by index, so both tables need the same length and order; the
    // assertion on the ids below catches a row out of step.
    Q_ASSERT(ids.size() == paletteRows().size());
    for (int i = 0; i < ids.size(); ++i) {
        const PaletteRow& row = paletteRows().at(i);
        const ThemeIdEntry& theme = ids.at(i);
        Q_ASSERT(row.id == theme.id);
        const QList<QColor> textColors = textColorsOf(row.id);
        auto palette = paletteFromColumns(row.id, theme.pairId, theme.isDark, row.colors, textColors);
        if (row.selInk)
            palette->selInk = rgb(*row.selInk);
        for (const NestedPaletteRow& nested : nestedPaletteRows()) {
            if (nested.holder != row.id)
                continue;
            // A nested palette shares its holder's id, partner and text colours but has its own
            // kind and colours. It gets no selInk, so onSel() on it returns the palette itself.
            PalettePtr zone = paletteFromColumns(row.id, theme.pairId, nested.isDark, nested.colors, textColors);
            (nested.field == NestedPaletteRow::sidebar ? palette->sidebar : palette->titleBarPalette) = zone;
        }
        palettes << palette;
    }
    return palettes;
}

// A copy of every field of the palette, as a new record.
std::shared_ptr<Palette> copyOf(const Palette& palette)
{
    // The shared_from_this link is not copied with the fields; make_shared binds it to the new
    // record, so self() on the copy gives the copy.
    return std::make_shared<Palette>(palette);
}

} // namespace

const QList<Palette::ColorField>& Palette::colorFields()
{
    static const QList<ColorField> fields = {
        {"paper2", &Palette::paper2},       {"listPaper", &Palette::listPaper},
        {"surface", &Palette::surface},     {"paper", &Palette::paper},
        {"sunken", &Palette::sunken},       {"raised", &Palette::raised},
        {"line", &Palette::line},           {"hover", &Palette::hover},
        {"highlight", &Palette::highlight}, {"codeBg", &Palette::codeBg},
        {"text", &Palette::text},           {"textSecondary", &Palette::textSecondary},
        {"muted", &Palette::muted},         {"accent", &Palette::accent},
        {"accentSoft", &Palette::accentSoft},
    };
    return fields;
}

const QList<PalettePtr>& Palette::all()
{
    static const QList<PalettePtr> palettes = buildAll();
    return palettes;
}

PalettePtr Palette::byId(const QString& id)
{
    for (const PalettePtr& palette : all()) {
        if (palette->id == id)
            return palette;
    }
    // The fallback is whichever palette stands first in the table, so reordering the table changes
    // it.
    return all().constFirst();
}

PalettePtr Palette::lerp(const PalettePtr& other, double t) const
{
    if (!other)
        return self();
    // Written as a negation because every comparison with NaN is false: `t >= 0.5` would pick this
    // palette there.
    const bool takeOther = !(t < 0.5);
    const Palette& whole = takeOther ? *other : *this;
    auto result = copyOf(whole);
    for (const ColorField& field : colorFields())
        (*result).*(field.member) = lerpColor(this->*(field.member), (*other).*(field.member), t);
    result->textColors.clear();
    // This palette's list sets the length. A colour the other list lacks blends with itself and so
    // stays as it is.
    for (int i = 0; i < textColors.size(); ++i)
        result->textColors << lerpColor(textColors.at(i), other->textColors.value(i, textColors.at(i)), t);
    return result;
}

PalettePtr Palette::onSel() const
{
    if (!selInk)
        return self();
    auto result = copyOf(*this);
    result->isDark = !isDark;
    result->text = result->textSecondary = result->muted = result->accent = *selInk;
    result->sidebar = nullptr;
    result->titleBarPalette = nullptr;
    // Without an ink, a second onSel() returns this same record instead of flipping isDark back.
    result->selInk.reset();
    return result;
}

QColor Palette::groundForMuted(const QColor& ground) const
{
    return contrastRatio(muted, ground) >= 4.5 ? ground : codeBg;
}

QColor Palette::accentOn(const QColor& ground) const
{
    return contrastRatio(accent, ground) >= 4.5 ? accent : text;
}

PalettePtr Palette::titleBar() const
{
    return titleBarPalette ? titleBarPalette : withPaper2(paper2);
}

PalettePtr Palette::withPaper2(const QColor& color) const
{
    // Keeping the record when the paper already matches makes titleBar() repeatable: its result
    // has paper equal to paper2, so asking that result again returns it unchanged.
    if (color == paper)
        return self();
    auto result = copyOf(*this);
    result->paper = color;
    result->sidebar = nullptr;
    result->titleBarPalette = nullptr;
    return result;
}

} // namespace velumo
