#include "ui/theme/blur_p.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>
#include <vector>

namespace velumo {

namespace {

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
    for (float& value : kernel)
        value = float(value / sum);
    return kernel;
}

// Blurs an 8-bit alpha mask in place, rows then columns.
void blurMask(QImage& mask, double sigma)
{
    const std::vector<float> kernel = gaussianKernel(sigma);
    const int radius = int(kernel.size() / 2);
    const int width = mask.width();
    const int height = mask.height();
    std::vector<float> line(size_t(std::max(width, height)));
    for (int y = 0; y < height; ++y) {
        uchar* row = mask.scanLine(y);
        for (int x = 0; x < width; ++x) {
            float acc = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int at = x + k;
                if (at >= 0 && at < width)
                    acc += kernel[size_t(k + radius)] * row[at];
            }
            line[size_t(x)] = acc;
        }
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
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
}

void paintBlurredPath(QPainter& painter, const QPainterPath& path, const QColor& color, double sigma)
{
    if (sigma <= 0) {
        painter.fillPath(path, color);
        return;
    }
    // The mask is drawn at the device's pixel density so that the blur does not soften the scale.
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF area = path.boundingRect().adjusted(-3 * sigma, -3 * sigma, 3 * sigma, 3 * sigma);
    const QSize pixels(int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale)));
    if (pixels.isEmpty())
        return;
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.scale(scale, scale);
        maskPainter.translate(-area.topLeft());
        maskPainter.fillPath(path, Qt::black);
    }
    blurMask(mask, sigma * scale);

    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* alpha = mask.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const int a = alpha[x] * color.alpha() / 255;
            out[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
        }
    }
    shadow.setDevicePixelRatio(scale);
    painter.drawImage(area.topLeft(), shadow);
}

} // namespace velumo
