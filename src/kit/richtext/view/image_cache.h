#pragma once
// Decoded images of image blocks, by local file path. Decoding refuses files over a byte limit and
// images over a pixel limit, and scales wide images down to a maximum width while reading, so that a page
// with a huge picture stays fast and small. A refused or unreadable image is remembered as null.
// Addresses that are not local files (http, https) are never fetched: they give a null image.

#include <QHash>
#include <QImage>
#include <QString>

namespace velumo::kit::richtext {

class ImageCache {
public:
    struct Limits {
        qint64 maxFileBytes = 64ll * 1024 * 1024;
        qint64 maxPixels = 120ll * 1000 * 1000;
        int maxDecodedWidth = 2400;
    };

    explicit ImageCache(Limits limits) : m_limits(limits) {}
    ImageCache() : ImageCache(Limits{}) {}

    // The decoded image (null when it cannot or may not be shown).
    const QImage& image(const QString& source);
    // The intrinsic size of the source before any scaling; invalid when unknown.
    QSize intrinsicSize(const QString& source);
    void clear() { m_images.clear(); }

private:
    struct Entry {
        QImage image;
        QSize intrinsic;
    };
    const Entry& load(const QString& source);

    Limits m_limits;
    QHash<QString, Entry> m_images;
};

} // namespace velumo::kit::richtext
