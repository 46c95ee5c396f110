#pragma once
// BodyFont: the body and heading font families of a theme, as the page editors, the reading view and the
// trash preview apply them to their text. Made only by buildTheme; an empty one stands for "the platform's
// font". QtGui only.

#include <QFont>
#include <QStringList>
#include <optional>

class QWidget;

namespace velumo {

struct BodyFont {
    QStringList bodyFamilies;      // empty: the platform's font
    QStringList headingFamilies;   // empty unless the body font follows the theme

    // The BodyFont of the widget's theme, or an empty one when it has none.
    static BodyFont of(const QWidget* context);
    // The family the platform's font (an empty BodyFont's) is drawn in: the one fontconfig matches for the
    // desktop's interface font, which is "sans-serif" where no desktop names one.
    static QString platformFamily();

    // The first body family, or none.
    std::optional<QString> family() const;
    // The body families after the first, then "PingFang SC", "Microsoft YaHei", "Hiragino Sans GB".
    QStringList fallback() const;
    // The font with family() as its family (kept when none) and fallback() as its fallback families
    // (QFont::families() then holds the main family followed by the fallbacks).
    QFont apply(QFont font) const;
    // With no heading families: the font with the fallback "PingFang SC" alone. Otherwise the first heading
    // family with the other heading families and "PingFang SC" as fallback.
    QFont applyHeading(QFont font) const;
    // Font lists never blend: other when present and t >= 0.5 (or not a number), else this one.
    BodyFont lerp(const std::optional<BodyFont>& other, double t) const;

    bool operator==(const BodyFont&) const = default;
};

} // namespace velumo
