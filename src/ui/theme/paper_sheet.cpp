/*
 * Draws a rounded sheet with its shadows behind a child widget. The constructor turns the shadow
 * room plus the padding into layout margins, while box() removes only the room, so the painted
 * sheet extends past the child by the padding. The curl is a separate overlay because it has to
 * appear above the child. The palette is looked up at each paint, so a theme change needs only a
 * repaint.
 */
#include "ui/theme/paper_sheet.h"

#include "ui/theme/color_math.h"
#include "ui/theme/decoration_painters.h"
#include "ui/theme/paint_overlay_p.h"
#include "ui/theme/palette.h"

#include <QPainter>
#include <QVBoxLayout>

namespace velumo {

namespace {

constexpr double kRadius = 6;   // not scaled by the theme
constexpr int kCurlSide = 30;

} // namespace

PaperSheet::PaperSheet(QWidget* child, const QColor& color, const QMargins& padding, bool curl, QWidget* parent)
    : PaperSheet(child, color, padding, curl, shadowRoom().left(), parent)
{
}

PaperSheet::PaperSheet(QWidget* child, const QColor& color, const QMargins& padding, bool curl, int sideRoom,
                       QWidget* parent)
    : QWidget(parent), m_child(child), m_color(color),
      m_room(sideRoom, shadowRoom().top(), sideRoom, shadowRoom().bottom())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(m_room + padding);
    layout->addWidget(child);
    if (curl) {
        new PaintOverlay(
            this, [this](QPainter& painter, const QSize& size) { paintCurl(painter, size.width(), *Palette::of(this)); },
            [room = m_room](const QSize& parentSize) {
                const QRect box = QRect(QPoint(0, 0), parentSize).marginsRemoved(room);
                // QRect::right() is left + width - 1, hence the + 1. With the default room, a 400
                // × 300 parent has a box of 352 × 244 at (24, 16), and the curl starts at (346,
                // 230).
                return QRect(box.right() + 1 - kCurlSide, box.bottom() + 1 - kCurlSide, kCurlSide, kCurlSide);
            });
    }
}

QList<BoxShadow> PaperSheet::sheetShadow(const Palette& palette, double lift)
{
    const bool dark = palette.isDark;
    const unsigned edges[2][4] = {{0xEDEAE5, 0xE4E0DA, 0xDAD6CF, 0xD1CCC4}, {0x3A3835, 0x33312E, 0x2B2926, 0x242220}};
    QList<BoxShadow> shadows;
    for (int i = 0; i < 4; ++i)
        shadows.append({rgb(edges[dark ? 1 : 0][i]), QPointF(0, i + 1), 0});
    // Lift strengthens the shadow's opacity only on light palettes: a lift of 5 gives 0.3, 15
    // pixels down and blur 28, while dark stays at 0.5.
    shadows.append({withAlpha(Qt::black, dark ? 0.5 : 0.2 + 0.02 * lift), QPointF(0, 10 + lift), 18 + 2 * lift});
    return shadows;
}

QMargins PaperSheet::shadowRoom()
{
    // Left, top, right, bottom: the bottom gets the most because the shadows are shifted down.
    return {24, 16, 24, 40};
}

QRect PaperSheet::box() const
{
    return rect().marginsRemoved(m_room);
}

void PaperSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF sheet(box());
    // The shadows go first so that the sheet covers the part of them under the box.
    paintBoxShadows(painter, sheet, kRadius, sheetShadow(*Palette::of(this)));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawRoundedRect(sheet, kRadius, kRadius);
}

} // namespace velumo
