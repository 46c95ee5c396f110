/*
 * Turns a stored folder colour name into a colour that stands out on the current palette, and into
 * a label for the user. folderColor chooses a row by theme and by how dark the surface is, picks
 * the entry by the name's position, and lets ensureContrast adjust its lightness. The name list,
 * the colour rows and the label table share one order, so adding or moving a name means changing
 * all of them.
 */
#include "ui/theme/folder_color.h"

#include "domain/theme_ids.h"
#include "l10n/l.h"
#include "ui/theme/color_math.h"
#include "ui/theme/deco.h"
#include "ui/theme/palette.h"

#include <QHash>
#include <algorithm>
#include <array>

namespace velumo {

namespace {

using ColorRow = std::array<unsigned, 7>;   // in the order of folderColorNames()

const ColorRow kDefaultDark = {0xE7766A, 0xEBA35A, 0xE3C65A, 0x82BE7B, 0x6FA6DB, 0xB18BD6, 0xEE8DC4};
const ColorRow kDefaultLight = {0xC0453A, 0xC8752A, 0xB8901C, 0x4E8048, 0x33689A, 0x7B569A, 0xCC4F9C};

// Rows keyed by base id and dark surface.
const ColorRow* themeRow(const QString& base, bool dark)
{
    static const ColorRow hanjiLight = {0xB5473C, 0xC98A3A, 0xB8952E, 0x4F7F5A, 0x32669A, 0x7B5A8E, 0xB85A8E};
    static const ColorRow bauhausLight = {0xD52B1E, 0xE5701A, 0xC99A00, 0x2E8B57, 0x1F4FA8, 0x7440B8, 0xD4479A};
    static const ColorRow bauhausDark = {0xE6443A, 0xF08A2E, 0xEFCC36, 0x3FAE6A, 0x4A7BE0, 0x9A6BE0, 0xF27FBD};
    static const ColorRow studioLight = {0xD93A3F, 0xE0620F, 0xC08A1A, 0x248A57, 0x0066D5, 0x8E4EC6, 0xD63F94};
    if (base == QLatin1String("hanji") && !dark)
        return &hanjiLight;
    if (base == QLatin1String("bauhaus"))
        return dark ? &bauhausDark : &bauhausLight;
    if (base == QLatin1String("studio") && !dark)
        return &studioLight;
    // Tells folderColor to use a default row. Dark hanji and dark studio end here too, as they
    // have only light rows.
    return nullptr;
}

// Compared with relative luminance, not lightness: a grey of 117 (about 0.178) counts as dark, one
// of 118 (about 0.181) as light.
constexpr double kDarkSurface = 0.18;
constexpr double kMinContrast = 3.0;
constexpr int kMaxSteps = 40;
constexpr double kStep = 0.02;

// Moves the lightness in steps of 0.02 until the colour reaches a contrast ratio of 3 with the background;
// after the 40th step the colour is taken as it is.
QColor ensureContrast(const QColor& color, const QColor& background, bool lighten)
{
    HslColor hsl = HslColor::fromColor(color);
    for (int step = 0; step < kMaxSteps; ++step) {
        // Tested before the first step, so a colour that already has enough contrast keeps its
        // lightness. The test uses the colour rounded to 8 bits, the same one that is returned.
        if (contrastRatio(hsl.toColor(), background) >= kMinContrast)
            break;
        // Forty steps can move the lightness by at most 0.8; once it reaches 0 or 1, further steps
        // change nothing.
        hsl.lightness = std::clamp(hsl.lightness + (lighten ? kStep : -kStep), 0.0, 1.0);
    }
    return hsl.toColor();
}

} // namespace

const QStringList& folderColorNames()
{
    static const QStringList names = {QStringLiteral("red"),   QStringLiteral("orange"), QStringLiteral("yellow"),
                                      QStringLiteral("green"), QStringLiteral("blue"),   QStringLiteral("purple"),
                                      QStringLiteral("pink")};
    return names;
}

QColor folderColor(const Palette& palette, const QString& name)
{
    const QColor surface = palette.surface;
    // Measured on the surface itself, so the row fits what the colour is drawn on, whatever the
    // palette says of itself.
    const bool dark = relativeLuminance(surface) < kDarkSurface;
    const ColorRow* row = themeRow(themeBaseId(palette.id), dark);
    if (!row)
        row = dark ? &kDefaultDark : &kDefaultLight;
    const int index = folderColorNames().indexOf(name);
    // An unknown name gives index -1 and takes the muted colour, which then goes through the same
    // contrast adjustment.
    const QColor color = index >= 0 ? rgb((*row)[size_t(index)]) : palette.muted;
    // On a dark surface the colour is lightened and on a light one darkened, moving it away from
    // the background.
    return ensureContrast(color, surface, dark);
}

QString folderColorName(const L& l, const QString& name)
{
    struct Names {
        const char* english;
        const char* chinese;
    };
    static const Names names[] = {{"Red", "红"},     {"Orange", "橙"}, {"Yellow", "黄"}, {"Green", "绿"},
                                  {"Blue", "蓝"},    {"Purple", "紫"}, {"Pink", "粉"}};
    const int index = folderColorNames().indexOf(name);
    // An unlisted name takes index 6, the pink entry.
    const Names& entry = names[index >= 0 ? index : 6];
    return QString::fromUtf8(l.isChinese() ? entry.chinese : entry.english);
}

} // namespace velumo
