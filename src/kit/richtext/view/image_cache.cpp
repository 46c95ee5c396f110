#include "kit/richtext/view/image_cache.h"

#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

namespace velumo::kit::richtext {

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
    if (!remote && info.isFile() && info.size() <= m_limits.maxFileBytes) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (size.isValid() && qint64(size.width()) * size.height() <= m_limits.maxPixels) {
            entry.intrinsic = size;
            if (size.width() > m_limits.maxDecodedWidth)
                reader.setScaledSize(size.scaled(m_limits.maxDecodedWidth, size.height(), Qt::KeepAspectRatio));
            entry.image = reader.read();
            if (entry.image.isNull())
                entry.intrinsic = QSize();
        }
    }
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
