/*
 * Makes repeating paper textures from seeded random marks and fills an area with them. A tile is
 * first recorded as a QPicture, then rasterised once per texture, kind and pixel density, and the
 * image is drawn side by side over the visible part of the area. Random numbers are used up in
 * sequence, so adding, removing or moving one draw changes the marks after it in that tile. Both
 * caches are function statics without a lock, so calls must not overlap between threads.
 */
#include "ui/theme/paper_texture.h"

#include "ui/theme/color_math.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <random>

namespace velumo {

namespace {

// The generator of one tile: seeded by the texture, drawn in a fixed order, so the tile is the same in
// every run. std::mt19937 is fully specified by the standard, unlike the library's distributions.
class TileRandom {
public:
    // The seed follows the enum value, for example 2 × 7919 + 17 = 15855, so reordering
    // PaperTexture changes the patterns. The dark flag is not part of it: light and dark tiles
    // have their random marks in the same places.
    explicit TileRandom(PaperTexture texture) : m_engine(static_cast<unsigned>(int(texture) * 7919 + 17)) {}

    // Uniform in [0, 1).
    double r() { return (m_engine() >> 8) / 16777216.0; }
    // 0 or 1.
    int bit() { return int(m_engine() >> 31); }

private:
    // r() drops the low 8 bits of a 32-bit output and divides by 2^24, so its largest value is
    // 16777215 / 16777216, still below 1.
    std::mt19937 m_engine;
};

const QColor kLightInk = rgb(0x6E5A3C);
const QColor kDarkInk = rgb(0xF0E8DC);

void dot(QPainter& painter, const QColor& color, double x, double y, double radius)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(x, y), radius, radius);
}

QPen strokePen(const QColor& color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

void drawGrain(QPainter& painter, TileRandom& random, const QColor& ink)
{
    for (int i = 0; i < 520; ++i) {
        // Each draw gets its own variable because C++ does not fix the order in which arguments
        // are evaluated; calls inside the argument list could give different tiles with different
        // compilers.
        const double alpha = 0.05 + 0.05 * random.r();
        const double x = 160 * random.r();
        const double y = 160 * random.r();
        const double radius = 0.5 + 0.5 * random.r();
        dot(painter, withAlpha(ink, alpha), x, y, radius);
    }
    // dot() leaves the painter without a pen, so the pen for the dashes has to be set after the
    // dots.
    painter.setPen(strokePen(withAlpha(ink, 0.06), 0.8));
    for (int i = 0; i < 26; ++i) {
        const double x = 160 * random.r();
        const double y = 160 * random.r();
        const double length = 3 + 4 * random.r();
        painter.drawLine(QPointF(x, y), QPointF(x + length, y));
    }
}

void drawFibers(QPainter& painter, TileRandom& random, const QColor& ink, bool dark, bool isLong)
{
    // With a brush set, drawPath() would also fill the area between the curve and its chord.
    painter.setBrush(Qt::NoBrush);
    const int count = isLong ? 46 : 140;
    for (int i = 0; i < count; ++i) {
        // Long fibres are fewer, 7 to 16 long and 0.05 to 0.09 opaque. Short ones are 2.5 to 6
        // long, with opacity from 0.08 to 0.14 on light paper and 0.05 to 0.11 on dark.
        const double alpha = (dark || isLong ? 0.05 : 0.08) + random.r() * (isLong ? 0.04 : 0.06);
        const double width = 0.6 + 0.5 * random.r();
        const double x = 160 * random.r();
        const double y = 160 * random.r();
        const double length = (isLong ? 7 : 2.5) + random.r() * (isLong ? 9 : 3.5);
        const double direction = random.bit() == 1 ? M_PI / 2 : 0;
        // Fibres run across or down with equal chance, then tilt by up to 0.175 radians (about
        // 10°) when long and 0.35 (about 20°) when short.
        const double angle = direction + (random.r() - 0.5) * (isLong ? 0.35 : 0.7);
        const QPointF start(x, y);
        const QPointF end = start + length * QPointF(std::cos(angle), std::sin(angle));
        const double dx = random.r() - 0.5;
        const double dy = random.r() - 0.5;
        // The control point lies within half a unit of the midpoint on each axis, so a fibre bends
        // only slightly.
        const QPointF control = (start + end) / 2 + QPointF(dx, dy);
        QPainterPath path(start);
        path.quadTo(control, end);
        painter.setPen(strokePen(withAlpha(ink, alpha), width));
        painter.drawPath(path);
    }
    for (int i = 0; i < 160; ++i) {
        const double x = 160 * random.r();
        const double y = 160 * random.r();
        dot(painter, withAlpha(ink, 0.04), x, y, 0.6);
    }
}

void drawLaid(QPainter& painter, bool dark)
{
    const QColor lines = dark ? withAlpha(kDarkInk, 0.025) : withAlpha(kLightInk, 0.035);
    // The spacing carries on across tiles: the last line is at 156 and the next tile's first at
    // 160. The vertical lines also fit, since 114 + 38 = 152, the tile's width.
    for (int y = 0; y <= 156; y += 4)
        painter.fillRect(QRectF(0, y, 152, 1), lines);
    if (!dark) {
        for (int x : {0, 38, 76, 114})
            painter.fillRect(QRectF(x, 0, 1, 160), withAlpha(kLightInk, 0.03));
    }
}

void drawLeather(QPainter& painter, TileRandom& random)
{
    const QColor pore = rgb(0x140A00);
    // One pore per 4 × 4 cell, 900 in all, each moved by less than 3, which keeps the cover even
    // without a visible grid.
    for (int y = 0; y <= 116; y += 4) {
        for (int x = 0; x <= 116; x += 4) {
            const double alpha = 0.18 + 0.2 * random.r();
            const double cx = x + 3 * random.r();
            const double cy = y + 3 * random.r();
            const double radius = 0.5 + 0.5 * random.r();
            dot(painter, withAlpha(pore, alpha), cx, cy, radius);
        }
    }
    painter.setPen(strokePen(withAlpha(rgb(0xFFE6BE), 0.05), 0.7));
    for (int i = 0; i < 40; ++i) {
        const double x = 120 * random.r();
        const double y = 120 * random.r();
        const double dx = 4 + 6 * random.r();
        const double dy = 2 * random.r();
        painter.drawLine(QPointF(x, y), QPointF(x + dx, y + dy));
    }
}

void drawCardboard(QPainter& painter, TileRandom& random)
{
    const QColor light = withAlpha(rgb(0xF0E1C8), 0.22);
    const QColor dark = withAlpha(rgb(0x322314), 0.22);
    for (int i = 0; i < 700; ++i) {
        // About 40% of the specks are light and the rest dark.
        const QColor& color = random.r() < 0.4 ? light : dark;
        const double x = 126 * random.r();
        const double y = 126 * random.r();
        const double radius = 0.5 + 0.4 * random.r();
        dot(painter, color, x, y, radius);
    }
}

QSize tileSize(PaperTexture texture)
{
    // Each size must equal the range over which the matching draw function spreads its marks; a
    // larger tile would leave bare strips and a smaller one would overlap its neighbours.
    switch (texture) {
    case PaperTexture::laid:
        return {152, 160};
    case PaperTexture::leather:
        return {120, 120};
    case PaperTexture::cardboard:
        return {126, 126};
    default:
        return {160, 160};
    }
}

PaperTile generateTile(PaperTexture texture, bool dark)
{
    PaperTile tile;
    tile.size = tileSize(texture);
    QPainter painter(&tile.picture);
    painter.setRenderHint(QPainter::Antialiasing);
    TileRandom random(texture);
    const QColor& ink = dark ? kDarkInk : kLightInk;
    switch (texture) {
    case PaperTexture::none:
        break;
    case PaperTexture::grain:
        drawGrain(painter, random, ink);
        break;
    case PaperTexture::fiber:
    case PaperTexture::longFiber:
        drawFibers(painter, random, ink, dark, texture == PaperTexture::longFiber);
        break;
    case PaperTexture::laid:
        drawLaid(painter, dark);
        break;
    case PaperTexture::leather:
        drawLeather(painter, random);
        break;
    case PaperTexture::cardboard:
        drawCardboard(painter, random);
        break;
    }
    // Recording has to end before the picture leaves this function with the tile.
    painter.end();
    return tile;
}

} // namespace

const PaperTile& paperTextureTile(PaperTexture texture, bool dark)
{
    // At most 14 entries (7 textures, light and dark); made on first use and kept for the process.
    static QHash<int, PaperTile> cache;
    const int key = int(texture) * 2 + (dark ? 1 : 0);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, generateTile(texture, dark));
    return *it;
}

namespace {

// The tile rasterised at a pixel density, with what its neighbours draw across its edges wrapped in, so that
// tiles drawn side by side show what replaying the picture at every tile would. Kept per texture, kind
// and density.
const QImage& tileImage(PaperTexture texture, bool dark, qreal scale)
{
    static QHash<QString, QImage> cache;
    const QString key = QStringLiteral("%1/%2/%3").arg(int(texture)).arg(dark).arg(scale);
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    const PaperTile& tile = paperTextureTile(texture, dark);
    // Rounding up keeps a fractional last pixel: 126 at density 1.25 is 157.5, so the image is 158
    // wide. The clip below still limits the drawing to the tile's own size.
    QImage image(QSize(int(std::ceil(tile.size.width() * scale)), int(std::ceil(tile.size.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    {
        // The inner block ends the painter before the image goes into the cache.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(QRect(QPoint(0, 0), tile.size));
        // A mark that crosses an edge comes back on the opposite side. A dash from 158 to 163 in a
        // 160-wide tile is cut at 160, and the copy shifted by -160 draws its remaining 0 to 3.
        // One ring of neighbours is enough because marks reach far less than a tile beyond the
        // edge.
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx)
                painter.drawPicture(QPointF(dx * tile.size.width(), dy * tile.size.height()), tile.picture);
        }
    }
    return *cache.insert(key, image);
}

} // namespace

void paintPaperTexture(QPainter& painter, const QSizeF& size, PaperTexture texture, bool dark)
{
    if (texture == PaperTexture::none)
        return;
    const PaperTile& tile = paperTextureTile(texture, dark);
    const double w = size.width();
    const double h = size.height();
    const QRectF area(0, 0, w, h);
    // Only the tiles the painter's clip reaches are drawn: a caret's repaint must not redraw the page.
    const QRectF visible = painter.hasClipping() ? painter.clipBoundingRect().intersected(area) : area;
    if (visible.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps the caller's clip in force while cutting off the tiles that run past the
    // area.
    painter.setClipRect(area, Qt::IntersectClip);
    if (texture == PaperTexture::leather) {
        // The gradient is placed by the full size, not the visible part, so a partial repaint
        // matches what is already on screen. It goes under the tiles, leaving the pores on top.
        QRadialGradient sheen(QPointF(0.3 * w, 0.2 * h), 0.9 * std::min(w, h));
        sheen.setColorAt(0, withAlpha(Qt::white, dark ? 0.05 : 0.09));
        sheen.setColorAt(1, withAlpha(Qt::white, 0));
        painter.fillRect(visible, sheen);
    }
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The tile is already cached by the call above, so the lookup inside tileImage() adds no entry
    // to that cache and `tile` stays valid.
    const QImage& image = tileImage(texture, dark, scale);
    const int tw = tile.size.width();
    const int th = tile.size.height();
    // Starts are rounded down to the grid anchored at the origin, so partial repaints line up with
    // full ones: a visible left of 400 with 160-wide tiles starts at 320.
    const int firstX = int(std::floor(visible.left() / tw)) * tw;
    const int firstY = int(std::floor(visible.top() / th)) * th;
    for (int y = std::max(0, firstY); y < visible.bottom() && y < h; y += th) {
        for (int x = std::max(0, firstX); x < visible.right() && x < w; x += tw)
            painter.drawImage(QPointF(x, y), image);
    }
    painter.restore();
}

} // namespace velumo
