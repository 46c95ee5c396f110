/*
 * Draws soft shadows by rendering a shape's coverage into an 8-bit mask, blurring that mask and
 * tinting it with the shadow colour. An arbitrary path is blurred at full size on each call. A
 * large rounded rectangle is first shrunk to little more than its corners; the blurred result is
 * cached and stretched back over the full size in slices. Small rectangles fall back to the path
 * route, and both routes share the same mask and blur steps. Masks are measured in device pixels,
 * while the painters' arguments are in logical units.
 */
#include "ui/theme/blur_p.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace velumo {

namespace {

// Weights for offsets -radius to radius, cut off at three standard deviations: sigma 2 gives
// radius 6 and 13 weights. Sigma must be above zero because it is a divisor; both painters handle
// zero before getting here.
std::vector<float> gaussianKernel(double sigma)
{
    const int radius = int(std::ceil(3.0 * sigma));
    std::vector<float> kernel(size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double value = std::exp(-(i * i) / (2.0 * sigma * sigma));
        kernel[size_t(i + radius)] = float(value);
        sum += value;
    }
    // Dividing by the sum makes the weights add up to 1, so the inside of a large shape keeps its
    // full coverage.
    for (float& value : kernel)
        value = float(value / sum);
    return kernel;
}

// Blurs an 8-bit alpha mask in place, rows then columns.
void blurMask(QImage& mask, double sigma)
{
    // A two-dimensional Gaussian splits into a row pass and a column pass, so the work per pixel
    // grows with the radius and not with its square.
    const std::vector<float> kernel = gaussianKernel(sigma);
    const int radius = int(kernel.size() / 2);
    const int width = mask.width();
    const int height = mask.height();
    // Results collect here first, because neighbours still to be computed need the unblurred
    // values of the same row or column.
    std::vector<float> line(size_t(std::max(width, height)));
    for (int y = 0; y < height; ++y) {
        uchar* row = mask.scanLine(y);
        for (int x = 0; x < width; ++x) {
            float acc = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int at = x + k;
                // Pixels beyond the edge count as empty and the weights are not rescaled, so the
                // mask needs a margin of about 3 sigma around the shape or its shadow would fade
                // too early.
                if (at >= 0 && at < width)
                    acc += kernel[size_t(k + radius)] * row[at];
            }
            line[size_t(x)] = acc;
        }
        // Float rounding can push a sum slightly above 255, which would wrap to a dark value in a
        // uchar without the cap.
        for (int x = 0; x < width; ++x)
            row[x] = uchar(std::lround(std::min(255.0f, line[size_t(x)])));
    }
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            float acc = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int at = y + k;
                if (at >= 0 && at < height)
                    acc += kernel[size_t(k + radius)] * mask.constScanLine(at)[x];
            }
            line[size_t(y)] = acc;
        }
        for (int y = 0; y < height; ++y)
            mask.scanLine(y)[x] = uchar(std::lround(std::min(255.0f, line[size_t(y)])));
    }
}

} // namespace

double blurSigma(double blurRadius)
{
    // A radius of 10 gives about 6.27. Zero or less gives 0, which the painters take as a hard
    // shadow, so the added 0.5 never softens one.
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
}

namespace {

// The path blurred into an image whose top left pixel lies at `origin` (logical coordinates), `pixels`
// large, at the device scale.
QImage blurredImage(const QPainterPath& path, const QColor& color, double sigma, double scale, QPointF origin,
                    QSize pixels)
{
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The inner scope ends the painter before the mask's pixels are read and changed. Only
        // alpha is stored, so black merely means full coverage; the real colour comes later.
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.scale(scale, scale);
        maskPainter.translate(-origin);
        maskPainter.fillPath(path, Qt::black);
    }
    // The mask is in device pixels, so sigma is scaled as well: 6 logical units at scale 2 blur
    // with 12.
    blurMask(mask, sigma * scale);

    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    const int red = color.red();
    const int green = color.green();
    const int blue = color.blue();
    const int alpha = color.alpha();
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* cover = mask.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            out[x] = qPremultiply(qRgba(red, green, blue, cover[x] * alpha / 255));
    }
    return shadow;
}

} // namespace

void paintBlurredPath(QPainter& painter, const QPainterPath& path, const QColor& color, double sigma)
{
    if (sigma <= 0) {
        painter.fillPath(path, color);
        return;
    }
    // The mask is drawn at the device's pixel density so that the blur does not soften the scale.
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The margin of 3 sigma matches the kernel's reach, so the fading edge is not cut off.
    const QRectF area = path.boundingRect().adjusted(-3 * sigma, -3 * sigma, 3 * sigma, 3 * sigma);
    const QSize pixels(int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale)));
    if (pixels.isEmpty())
        return;
    QImage shadow = blurredImage(path, color, sigma, scale, area.topLeft(), pixels);
    // Tagged with its density, the image is drawn at its logical size instead of scale times too
    // large.
    shadow.setDevicePixelRatio(scale);
    painter.drawImage(area.topLeft(), shadow);
}

void paintBlurredRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double sigma)
{
    QPainterPath full;
    full.addRoundedRect(rect, radius, radius);
    if (sigma <= 0) {
        painter.fillPath(full, color);
        return;
    }
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double spread = 3 * sigma;
    // Each corner slice covers the corner's rounding, the blur's reach and a margin.
    const double corner = radius + spread + 2;
    // Whole device pixels that can be cut from the middle. At scale 1, a width of 400 with radius
    // 8 and sigma 6 has corner 28, so 342 are removed and the small rectangle is 58 wide.
    const int removeX = int(std::floor((rect.width() - 2 * corner - 2) * scale));
    const int removeY = int(std::floor((rect.height() - 2 * corner - 2) * scale));
    // One long side is enough to go on: a wide, low box is cut only horizontally and dy stays 0.
    if (removeX < 8 && removeY < 8) {
        paintBlurredPath(painter, full, color, sigma);
        return;
    }
    const int dx = std::max(0, removeX);
    const int dy = std::max(0, removeY);
    // The smaller rectangle keeps the larger one's position within device pixels, so both blur alike.
    const QRectF small(rect.topLeft(), QSizeF(rect.width() - dx / scale, rect.height() - dy / scale));
    const QRectF area = small.adjusted(-spread, -spread, spread, spread);
    // Rounded down to the device pixel grid: at scale 2, 10.3 becomes 10.0. The key stores the
    // offset left over rather than the position, so a box moved by whole pixels can reuse its
    // image.
    const QPointF origin(std::floor(area.left() * scale) / scale, std::floor(area.top() * scale) / scale);
    const QSize pixels(int(std::ceil((area.right() - origin.x()) * scale)),
                       int(std::ceil((area.bottom() - origin.y()) * scale)));

    // The small shadows of the last few rectangles, by everything that shapes them.
    using Key = std::tuple<double, double, double, double, double, double, double, QRgb>;
    static std::map<Key, QImage> cache; // UI thread only, like every painter here
    const Key key{sigma, radius, scale, small.width(), small.height(), origin.x() - small.x(), origin.y() - small.y(),
                  color.rgba()};
    auto found = cache.find(key);
    if (found == cache.end()) {
        // The whole cache is dropped once 16 images are held, before the new one is added, so the
        // entry used below stays valid.
        if (cache.size() >= 16)
            cache.clear();
        QPainterPath path;
        path.addRoundedRect(small, radius, radius);
        found = cache.emplace(key, blurredImage(path, color, sigma, scale, origin, pixels)).first;
    }
    const QImage& image = found->second;

    // Columns and rows of the small image; the middle one (far from every corner) is stretched.
    const int sx = pixels.width() / 2;
    const int sy = pixels.height() / 2;
    // Slice edges in image pixels; the targets shift everything after the middle pixel by dx. In
    // the example above with a whole-pixel position, the image is 94 wide: source edges 0, 47, 48,
    // 94 become 0, 47, 390, 436, which is 400 plus 18 on both sides.
    const int sourceX[4] = {0, sx, sx + 1, pixels.width()};
    const int targetX[4] = {0, sx, sx + 1 + dx, pixels.width() + dx};
    const int sourceY[4] = {0, sy, sy + 1, pixels.height()};
    const int targetY[4] = {0, sy, sy + 1 + dy, pixels.height() + dy};
    painter.save();
    // Smoothing could mix neighbouring pixels into the stretched slices, and antialiasing could
    // leave faint seams where slices meet.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF source(sourceX[column], sourceY[row], sourceX[column + 1] - sourceX[column],
                                sourceY[row + 1] - sourceY[row]);
            if (source.isEmpty())
                continue;
            const QRectF target(origin.x() + targetX[column] / scale, origin.y() + targetY[row] / scale,
                                (targetX[column + 1] - targetX[column]) / scale,
                                (targetY[row + 1] - targetY[row]) / scale);
            painter.drawImage(target, image, source);
        }
    }
    painter.restore();
}

} // namespace velumo
