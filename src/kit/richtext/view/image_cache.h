#pragma once
// Decoded images of image blocks, by local file path. Nothing is decoded before the file's size and the
// image header's dimensions are checked: files over a byte limit, and images whose decoding would hold more
// than a pixel limit at once, are refused, so a huge file or a decompression bomb (a tiny file whose header
// claims an enormous picture) cannot exhaust memory. Large images are read scaled down to a maximum width
// and pixel count. A refused or unreadable image is remembered as null (the block shows its placeholder).
// Addresses that are not local files (http, https) are never fetched: they give a null image.

#include <QHash>
#include <QImage>
#include <QString>

class QImageReader;

namespace velumo::kit::richtext {

class ImageCache {
public:
    struct Limits {
        qint64 maxFileBytes = 64ll * 1024 * 1024;
        // Pixels the decoder may hold at once (four bytes each): the full image for most formats, the
        // reduced image for formats that decode scaled (JPEG).
        qint64 maxPixels = 64ll * 1000 * 1000;
        // The kept image is at most this wide and holds at most this many pixels.
        int maxDecodedWidth = 2400;
        qint64 maxDecodedPixels = 12ll * 1000 * 1000;
    };

    explicit ImageCache(Limits limits) : m_limits(limits) {}
    ImageCache() : ImageCache(Limits{}) {}

    // The decoded image (null when it cannot or may not be shown).
    const QImage& image(const QString& source);
    // The intrinsic size of the source before any scaling; invalid when unknown or refused.
    QSize intrinsicSize(const QString& source);
    void clear() { m_images.clear(); }

    // The size an image of the given intrinsic size is kept at under the limits.
    static QSize decodedSize(QSize intrinsic, const Limits& limits);
    // The pixels a reader holds at once while decoding an image of the given size to the target size.
    static qint64 decodingPixels(const QImageReader& reader, QSize intrinsic, QSize target);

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
