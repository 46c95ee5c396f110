#include "ui/theme/body_font.h"

#include <QFontInfo>

namespace velumo {

namespace {

const QString kPingFang = QStringLiteral("PingFang SC");

// Qt tries the families of the list in order; the list starts with the main family so that it wins over
// the fallbacks whichever of the two fields the font engine consults first.
QFont withFamilies(QFont font, const std::optional<QString>& family, const QStringList& fallback)
{
    if (family)
        font.setFamily(*family);
    const QString main = font.family();
    font.setFamilies(main.isEmpty() ? fallback : QStringList{main} + fallback);
    return font;
}

} // namespace

QString BodyFont::platformFamily()
{
    return QFontInfo(QFont()).family();
}

std::optional<QString> BodyFont::family() const
{
    if (bodyFamilies.isEmpty())
        return std::nullopt;
    return bodyFamilies.constFirst();
}

QStringList BodyFont::fallback() const
{
    return bodyFamilies.mid(1) + QStringList{kPingFang, QStringLiteral("Microsoft YaHei"), QStringLiteral("Hiragino Sans GB")};
}

QFont BodyFont::apply(QFont font) const
{
    return withFamilies(std::move(font), family(), fallback());
}

QFont BodyFont::applyHeading(QFont font) const
{
    if (headingFamilies.isEmpty())
        return withFamilies(std::move(font), std::nullopt, {kPingFang});
    return withFamilies(std::move(font), headingFamilies.constFirst(), headingFamilies.mid(1) + QStringList{kPingFang});
}

BodyFont BodyFont::lerp(const std::optional<BodyFont>& other, double t) const
{
    if (other && !(t < 0.5))
        return *other;
    return *this;
}

} // namespace velumo
