/*
 * Checks which files the image cache shows, which it refuses and at what size it keeps them. Each
 * test writes real files into its own temporary directory, passes their paths to an ImageCache and
 * looks at the returned image, where null means refused. Ordinary pictures are saved through
 * QImage, while the oversized one is assembled byte by byte, because only its header has to claim
 * the size.
 */
#include "kit/richtext/view/image_cache.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace velumo::kit::richtext;

namespace {

// Bitwise CRC-32 as PNG chunks use it. The mask 0u - (crc & 1u) is all ones when the low bit is
// set and zero otherwise, so the polynomial is mixed in only for set bits.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The big-endian length counts the data alone, while the checksum covers type and data together; a
// reader would reject the chunk if either took in the wrong bytes.
QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray out(4, '\0');
    qToBigEndian(quint32(data.size()), out.data());
    QByteArray body = type + data;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(body), crc.data());
    return out + body + crc;
}

// A PNG of a few dozen bytes whose header claims an image of width × height RGBA pixels.
QByteArray claimingPng(quint32 width, quint32 height)
{
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8;  // bit depth
    header[9] = 6;  // RGBA
    // The explicit lengths matter: the IDAT bytes contain zeros, and without a length QByteArray
    // would stop at the first one.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8))
        + chunk("IEND", {});
}

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QString writeImage(const QTemporaryDir& dir, const QString& name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

} // namespace

TEST(RichTextImageCache, HeaderClaimingAHugeImageIsRefusedBeforeDecoding)
{
    QTemporaryDir dir;
    const QString bomb = write(dir, "bomb.png", claimingPng(100000, 100000));
    // Shows that the header itself is readable, so the null results below don't come from a header
    // Qt couldn't parse.
    ASSERT_EQ(QImageReader(bomb).size(), QSize(100000, 100000));
    ImageCache cache;
    EXPECT_TRUE(cache.image(bomb).isNull());
    EXPECT_FALSE(cache.intrinsicSize(bomb).isValid());
}

TEST(RichTextImageCache, FilesOverTheByteLimitAndNonFilesAreNotRead)
{
    QTemporaryDir dir;
    const QString image = writeImage(dir, "small.png", QSize(40, 30));
    const qint64 bytes = QFileInfo(image).size();
    // The byte limit is inclusive: a file of exactly maxFileBytes is shown, and lowering the limit
    // by one byte refuses it.
    EXPECT_FALSE(ImageCache({.maxFileBytes = bytes}).image(image).isNull());
    EXPECT_TRUE(ImageCache({.maxFileBytes = bytes - 1}).image(image).isNull());
    ImageCache cache;
    EXPECT_TRUE(cache.image(dir.path()).isNull());
    EXPECT_TRUE(cache.image("https://example.invalid/a.png").isNull());
}

TEST(RichTextImageCache, LargeImagesAreKeptScaledWithTheirIntrinsicSize)
{
    QTemporaryDir dir;
    const QString wide = writeImage(dir, "wide.png", QSize(3000, 20));
    ImageCache cache;
    // The width is cut from 3000 to 2400, a factor of 0.8, which takes the height from 20 to 16.
    EXPECT_EQ(cache.image(wide).size(), QSize(2400, 16));
    EXPECT_EQ(cache.intrinsicSize(wide), QSize(3000, 20));

    const ImageCache::Limits limits;
    struct Case {
        QSize intrinsic;
        QSize kept;
    };
    // The first size fits and is not enlarged, the second is halved by its width, and the third is
    // halved by its height although its width of 2000 would fit.
    for (const Case& c : {Case{{1000, 800}, {1000, 800}}, Case{{4800, 100}, {2400, 50}},
                          Case{{2000, 24000}, {1000, 12000}}}) {
        EXPECT_EQ(ImageCache::decodedSize(c.intrinsic, limits), c.kept) << c.intrinsic.width();
    }
}

// A format that decodes scaled (JPEG) holds only the reduced image; another holds the full one, so the same
// picture is shown as JPEG and refused as PNG under a pixel limit between the two.
TEST(RichTextImageCache, PixelLimitCountsWhatTheDecoderHolds)
{
    QTemporaryDir dir;
    // The source has 2,560,000 pixels, over the limit of 1,000,000, but reduced to 500 × 500 it
    // has only 250,000.
    const ImageCache::Limits limits{.maxPixels = 1000 * 1000, .maxDecodedWidth = 500};
    struct Case {
        const char* name;
        bool shown;
    };
    for (const Case& c : {Case{"big.jpg", true}, Case{"big.png", false}}) {
        const QString path = writeImage(dir, c.name, QSize(1600, 1600));
        ImageCache cache(limits);
        EXPECT_EQ(!cache.image(path).isNull(), c.shown) << c.name;
        if (c.shown) {
            EXPECT_EQ(cache.image(path).size(), QSize(500, 500));
        }
    }
}
