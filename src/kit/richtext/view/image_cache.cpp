/*
 * Reads image files once per source and keeps the outcome, refusals included, until the cache is
 * cleared. The image and its size both come through load, so whichever is asked for first does the
 * file work on the caller's thread. load checks the file, then the header's dimensions, and weighs
 * the decoder's memory before it reads the pixels.
 */
#include "kit/richtext/view/image_cache.h"

#include <QFileInfo>
#include <QImageReader>
#include <QUrl>
#include <cmath>

namespace velumo::kit::richtext {

QSize ImageCache::decodedSize(QSize intrinsic, const Limits& limits)
{
    if (!intrinsic.isValid() || intrinsic.isEmpty())
        return intrinsic;
    double scale = 1;
    if (intrinsic.width() > limits.maxDecodedWidth)
        scale = double(limits.maxDecodedWidth) / intrinsic.width();
    const double pixels = double(intrinsic.width()) * intrinsic.height() * scale * scale;
    // The square root spreads the reduction over both sides. At the default limits 3000 x 10000 is
    // scaled by 0.8 for its width, leaving 19.2 million pixels, then to about 0.632 in all: 1897 x
    // 6324.
    if (pixels > double(limits.maxDecodedPixels))
        scale *= std::sqrt(double(limits.maxDecodedPixels) / pixels);
    if (scale >= 1)
        return intrinsic;
    return QSize(std::max(1, int(intrinsic.width() * scale)), std::max(1, int(intrinsic.height() * scale)));
}

qint64 ImageCache::decodingPixels(const QImageReader& reader, QSize intrinsic, QSize target)
{
    const qint64 full = qint64(intrinsic.width()) * intrinsic.height();
    if (target == intrinsic || reader.format() != "jpeg")
        return full;
    // JPEG decodes at n/8 of the full size (n from 1 to 8), the least n that still covers the target.
    const double factor = std::min(double(intrinsic.width()) / target.width(),
                                   double(intrinsic.height()) / target.height());
    // The side reduced least decides. From 6000 x 4000 to 2400 x 1600 the factor is 2.5 and 8 /
    // 2.5 is 3.2, so 4 eighths: about 6 million pixels instead of 24 million.
    const int eighths = std::clamp(int(std::ceil(8 / factor)), 1, 8);
    return (qint64(intrinsic.width()) * eighths / 8 + 1) * (qint64(intrinsic.height()) * eighths / 8 + 1);
}

const ImageCache::Entry& ImageCache::load(const QString& source)
{
    auto it = m_images.find(source);
    if (it != m_images.end())
        return *it;
    Entry entry;
    QString path = source;
    if (source.startsWith(QLatin1String("file:")))
        path = QUrl(source).toLocalFile();
    const bool remote = source.contains(QLatin1String("://")) && !source.startsWith(QLatin1String("file:"));
    const QFileInfo info(path);
    // Only regular files: a device or a pipe behind the path could be endless.
    if (!remote && info.isFile() && info.size() <= m_limits.maxFileBytes) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (size.isValid() && !size.isEmpty()) {
            const QSize target = decodedSize(size, m_limits);
            if (decodingPixels(reader, size, target) <= m_limits.maxPixels) {
                if (target != size)
                    reader.setScaledSize(target);
                // The intrinsic size is set only after a successful read, so a valid size goes
                // with a non-null image.
                entry.image = reader.read();
                if (!entry.image.isNull())
                    entry.intrinsic = size;
            }
        }
    }
    // The reference points into the hash, so loading another source or clearing may invalidate it.
    return *m_images.insert(source, std::move(entry));
}

const QImage& ImageCache::image(const QString& source)
{
    return load(source).image;
}

QSize ImageCache::intrinsicSize(const QString& source)
{
    return load(source).intrinsic;
}

} // namespace velumo::kit::richtext
