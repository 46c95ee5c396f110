/*
 * Fixed-height widgets that store no palette: each paint event looks up the palette of the
 * widget's context and hands the drawing to the shared painters, so a repaint is enough to pick up
 * another theme.
 */
#include "ui/theme/small_decorations.h"

#include "ui/theme/decoration_painters.h"
#include "ui/theme/palette.h"

#include <QPainter>

namespace velumo {

TileBand::TileBand(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TileBand::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintTileBand(painter, width(), Palette::of(this)->isDark);
}

TitleSeal::TitleSeal(const QString& glyph, bool filled, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), m_glyph(glyph), m_filled(filled), m_color(std::move(color))
{
    setFixedSize(16, 16);
}

void TitleSeal::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The accent is looked up here, not in the constructor, so a seal without its own colour
    // follows the palette.
    paintTitleSeal(painter, QRectF(rect()), m_glyph, m_filled, m_color.value_or(Palette::of(this)->accent));
}

} // namespace velumo
