/*
 * Renders the theme's decorations into off-screen images and checks single pixels, whole images or
 * hashes of their bytes. A test hands a painting function to render, which supplies a fresh image
 * and painter, and reads the result through pixel or hashOf. The sampled coordinates follow from
 * the geometry of each decoration, so a change of offset, line width or tile size means choosing
 * new sample points. One test compares the fast shadow drawing with a direct blur, and the last
 * one starts a separate program twice to compare output across processes.
 */
#include "ui/theme/box_shadow.h"
#include "ui/theme/blur_p.h"
#include "ui/theme/color_math.h"
#include "ui/theme/decoration_painters.h"
#include "ui/theme/palette.h"
#include "ui/theme/paper_sheet.h"
#include "ui/theme/paper_texture.h"

#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <QPainterPath>
#include <gtest/gtest.h>

using namespace velumo;

namespace {

using Paint = std::function<void(QPainter&)>;

// Paints on a fresh image of the given size. The background is transparent by default, so an alpha
// of 0 in the result marks a pixel the painter left untouched. The painter is ended before the
// return, so the image is no longer being painted on when it is handed out.
QImage render(const QSize& size, const Paint& paint, const QColor& background = Qt::transparent)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

// Hashes the raw bytes of the image. With 32 bits per pixel the rows have no padding, so the hash
// depends on pixels alone. It doesn't cover the size, so compare hashes of images with equal
// dimensions.
QByteArray hashOf(const QImage& image)
{
    return QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes())),
                                    QCryptographicHash::Sha256);
}

// Reads one pixel with its alpha. The image stores premultiplied channels and QImage::pixel
// converts them back, so an opaque pixel can be compared exactly, while the channels of a faint
// one carry rounding errors.
QColor pixel(const QImage& image, int x, int y)
{
    return QColor::fromRgba(image.pixel(x, y));
}

} // namespace

TEST(PaintersTest, EveryPainterIsDeterministicAndDrawsSomething)
{
    const PalettePtr paper3d = Palette::byId(QStringLiteral("paper3d"));
    const struct {
        const char* name;
        QSize size;
        Paint paint;
    } cases[] = {
        {"grain", {200, 180}, [](QPainter& p) { paintPaperTexture(p, QSizeF(200, 180), PaperTexture::grain, false); }},
        {"fiber", {200, 180}, [](QPainter& p) { paintPaperTexture(p, QSizeF(200, 180), PaperTexture::fiber, true); }},
        {"longFiber", {200, 180}, [](QPainter& p) { paintPaperTexture(p, QSizeF(200, 180), PaperTexture::longFiber, false); }},
        {"laid", {200, 180}, [](QPainter& p) { paintPaperTexture(p, QSizeF(200, 180), PaperTexture::laid, false); }},
        {"leather", {200, 180}, [](QPainter& p) { paintPaperTexture(p, QSizeF(200, 180), PaperTexture::leather, true); }},
        {"cardboard", {200, 180}, [](QPainter& p) { paintPaperTexture(p, QSizeF(200, 180), PaperTexture::cardboard, false); }},
        {"tile band", {100, 18}, [](QPainter& p) { paintTileBand(p, 100, false); }},
        {"frame", {100, 60}, [](QPainter& p) { paintFrame(p, QSizeF(100, 60), Qt::red); }},
        {"stitches", {100, 60}, [](QPainter& p) { paintStitches(p, QSizeF(100, 60), Qt::red); }},
        {"curl", {30, 30}, [paper3d](QPainter& p) { paintCurl(p, 30, *paper3d); }},
        {"binding", {24, 40}, [](QPainter& p) { paintBindingShadow(p, QRectF(0, 0, 24, 40), true); }},
        {"seal", {16, 16}, [](QPainter& p) { paintTitleSeal(p, QRectF(0, 0, 16, 16), QStringLiteral("纸"), false, Qt::red); }},
        {"sheet", {200, 160}, [paper3d](QPainter& p) {
             // The box leaves a margin of 40 pixels at the sides, 30 above and 50 below, which
             // gives the shadows room to show inside the image.
             paintBoxShadows(p, QRectF(40, 30, 120, 80), 6, PaperSheet::sheetShadow(*paper3d, 4));
         }},
    };
    for (const auto& c : cases) {
        const QImage first = render(c.size, c.paint);
        const QImage second = render(c.size, c.paint);
        EXPECT_EQ(hashOf(first), hashOf(second)) << c.name;
        // A painter that draws nothing would also pass the comparison above, so the result must
        // differ from a blank image of the same size.
        EXPECT_NE(hashOf(first), hashOf(render(c.size, [](QPainter&) {}))) << c.name << " painted nothing";
    }
    // The none texture paints nothing.
    EXPECT_EQ(hashOf(render({50, 50}, [](QPainter& p) { paintPaperTexture(p, QSizeF(50, 50), PaperTexture::none, false); })),
              hashOf(render({50, 50}, [](QPainter&) {})));
}

TEST(PaintersTest, TexturesRepeatFromTheTopLeft)
{
    // Cardboard tiles are 126 × 126 with dots under one pixel: tiles repeat without offset or mirroring.
    const QImage wide = render({252, 126}, [](QPainter& p) { paintPaperTexture(p, QSizeF(252, 126), PaperTexture::cardboard, false); });
    // The second copy starts at 128 = 126 + 2, the same place one tile further on. Both copies
    // cover 122 pixels and so leave out two at each edge of the tile.
    EXPECT_EQ(wide.copy(2, 2, 122, 122), wide.copy(128, 2, 122, 122));
    // A smaller area shows the top left part of the tile.
    const QImage small = render({100, 90}, [](QPainter& p) { paintPaperTexture(p, QSizeF(100, 90), PaperTexture::cardboard, false); });
    EXPECT_EQ(small, wide.copy(0, 0, 100, 90));

    EXPECT_EQ(paperTextureTile(PaperTexture::laid, false).size, QSize(152, 160));
    EXPECT_EQ(paperTextureTile(PaperTexture::leather, true).size, QSize(120, 120));
    EXPECT_EQ(paperTextureTile(PaperTexture::grain, false).size, QSize(160, 160));
    // Light and dark grain differ in ink only.
    EXPECT_NE(hashOf(render({160, 160}, [](QPainter& p) { paintPaperTexture(p, QSizeF(160, 160), PaperTexture::grain, true); })),
              hashOf(render({160, 160}, [](QPainter& p) { paintPaperTexture(p, QSizeF(160, 160), PaperTexture::grain, false); })));
}

TEST(PaintersTest, LaidLines)
{
    const QImage laid = render({152, 160}, [](QPainter& p) { paintPaperTexture(p, QSizeF(152, 160), PaperTexture::laid, false); },
                               Qt::white);
    EXPECT_NE(pixel(laid, 50, 4), QColor(Qt::white));   // a laid line
    EXPECT_EQ(pixel(laid, 50, 2), QColor(Qt::white));   // between lines
    // The point is taken at y 2, where the check above found no laid line, so the colour there can
    // only come from the chain line at x 38.
    EXPECT_NE(pixel(laid, 38, 2), QColor(Qt::white));   // a chain line
}

TEST(PaintersTest, TileBandPixels)
{
    const QImage light = render({64, 18}, [](QPainter& p) { paintTileBand(p, 64, false); });
    EXPECT_EQ(pixel(light, 8, 8), rgb(0x1F4FA8));     // the dot
    EXPECT_EQ(pixel(light, 8, 2), rgb(0xF8F4EC));     // ground
    // The arcs centred on the tile's corners use the same ink as the dot, so the very first pixel
    // is already inked.
    EXPECT_EQ(pixel(light, 0, 0), rgb(0x1F4FA8));     // a quarter disc
    EXPECT_EQ(pixel(light, 30, 17), rgb(0x1F4FA8));   // the rule
    const QImage dark = render({64, 18}, [](QPainter& p) { paintTileBand(p, 64, true); });
    EXPECT_EQ(pixel(dark, 8, 2), rgb(0x1B2433));
    EXPECT_EQ(pixel(dark, 8, 8), rgb(0x6C8FD6));
}

TEST(PaintersTest, FrameAndStitchPixels)
{
    const QImage frame = render({100, 60}, [](QPainter& p) { paintFrame(p, QSizeF(100, 60), Qt::red); });
    // A line one pixel wide centred on 16.5 covers exactly the pixel from 16 to 17, so it has the
    // full colour and can be compared exactly. Centred on a whole number it would spread over two
    // pixels when smoothed.
    EXPECT_EQ(pixel(frame, 16, 40), QColor(Qt::red));   // outer line at x 16.5
    EXPECT_EQ(pixel(frame, 18, 40), QColor(Qt::red));   // inner line at x 18.5
    EXPECT_EQ(pixel(frame, 17, 40).alpha(), 0);
    EXPECT_EQ(pixel(frame, 50, 12), QColor(Qt::red));   // top lines at y 12.5 and 14.5
    EXPECT_EQ(pixel(frame, 50, 14), QColor(Qt::red));
    EXPECT_EQ(pixel(frame, 50, 59).alpha(), 0);         // open at the bottom
    // The right side mirrors the left one: 100 − 16.5 = 83.5.
    EXPECT_EQ(pixel(frame, 83, 40), QColor(Qt::red));   // right outer line at x 83.5

    const QImage stitches = render({100, 60}, [](QPainter& p) { paintStitches(p, QSizeF(100, 60), Qt::red); });
    // Dashes of 4 and gaps of 3 repeat every 7 pixels from x 6, so x 7 and 14 hit dashes and x 11
    // a gap. Just the alpha is checked, since a stitch need not cover its pixel fully.
    EXPECT_GT(pixel(stitches, 7, 6).alpha(), 0);    // dash 6..10
    EXPECT_EQ(pixel(stitches, 11, 6).alpha(), 0);   // gap 10..13
    EXPECT_GT(pixel(stitches, 14, 6).alpha(), 0);   // dash 13..17
    EXPECT_EQ(pixel(stitches, 50, 30).alpha(), 0);
    // The stitch line may fall on either side of x 6, so the alphas of both columns are added.
    EXPECT_GT(pixel(stitches, 6, 30).alpha() + pixel(stitches, 5, 30).alpha(), 0);   // left side
}

TEST(PaintersTest, CurlSealAndShadows)
{
    const PalettePtr paper3d = Palette::byId(QStringLiteral("paper3d"));
    const QImage curl = render({30, 30}, [&](QPainter& p) { paintCurl(p, 30, *paper3d); });
    EXPECT_EQ(pixel(curl, 29, 28), paper3d->paper2);   // the desk under the corner
    const QColor flap = pixel(curl, 9, 9);
    EXPECT_EQ(flap.alpha(), 255);
    const QColor mid = lerpColor(paper3d->surface, paper3d->paper2, 0.5);
    EXPECT_LE(flap.red(), paper3d->surface.red());
    // The flap is shaded between the surface and paper2. The bounds keep the sample in the half
    // nearer the surface, and they rely on the surface having at least as much red as paper2.
    EXPECT_GE(flap.red(), mid.red());
    EXPECT_EQ(pixel(curl, 0, 0).alpha(), 0);           // outside the flap and its shadow

    const QImage filled = render({16, 16}, [](QPainter& p) { paintTitleSeal(p, QRectF(0, 0, 16, 16), QStringLiteral("紙"), true, rgb(0xC13F29)); });
    // The sample lies close to the left edge, where the character does not reach, so it shows the
    // plain fill.
    EXPECT_EQ(pixel(filled, 1, 8), rgb(0xC13F29));
    const QImage outlined = render({16, 16}, [](QPainter& p) { paintTitleSeal(p, QRectF(0, 0, 16, 16), QString(), false, rgb(0xB63325)); });
    EXPECT_GT(pixel(outlined, 0, 8).alpha(), 0);
    // With empty text and no fill the outline is all that is drawn, so the inside stays
    // transparent.
    EXPECT_EQ(pixel(outlined, 4, 8).alpha(), 0);

    // A hard shadow offset (6, 6) in the text colour; a blurred one fades with distance.
    const QImage hard = render({60, 60}, [](QPainter& p) {
        paintBoxShadows(p, QRectF(10, 10, 30, 30), 0, {{rgb(0x161616), QPointF(6, 6), 0}});
    });
    // The box spans 10 to 40 and its shadow 16 to 46, so 44 lies in the shadow but outside the
    // box, and 47 lies beyond both.
    EXPECT_EQ(pixel(hard, 44, 44), rgb(0x161616));
    EXPECT_EQ(pixel(hard, 47, 47).alpha(), 0);
    const QImage soft = render({120, 140}, [](QPainter& p) {
        paintBoxShadows(p, QRectF(20, 20, 80, 60), 6, {{withAlpha(Qt::black, 0.2), QPointF(0, 16), 40}});
    });
    // The shifted box ends at y 80 + 16 = 96, so the samples are 4 and 24 pixels past its edge,
    // both within the fade.
    EXPECT_GT(pixel(soft, 60, 100).alpha(), pixel(soft, 60, 120).alpha());
    EXPECT_GT(pixel(soft, 60, 120).alpha(), 0);
}

TEST(PaintersTest, ShadowsOfLargeBoxesMatchTheirFullBlur)
{
    // Large boxes are drawn from the blur of a smaller one in nine slices; the result is the full blur
    // within a few levels.
    const QList<BoxShadow> shadows = {{withAlpha(Qt::black, 0.35), QPointF(0, 8), 22}, {rgb(0x463220), QPointF(0, 1), 2}};
    const QRectF box(30, 24, 420, 300);
    const QImage sliced = render({480, 380}, [&](QPainter& p) { paintBoxShadows(p, box, 4, shadows); });
    const QImage direct = render({480, 380}, [&](QPainter& p) {
        for (const BoxShadow& shadow : shadows) {
            QPainterPath path;
            // The reference draws the shadows in list order with the same offsets and corner
            // radius as the call above, so the remaining difference comes from how the blur is
            // made.
            path.addRoundedRect(box.translated(shadow.offset), 4, 4);
            paintBlurredPath(p, path, shadow.color, blurSigma(shadow.blurRadius));
        }
    });
    int worst = 0;
    for (int y = 0; y < sliced.height(); ++y) {
        for (int x = 0; x < sliced.width(); ++x) {
            const QColor a = pixel(sliced, x, y);
            const QColor b = pixel(direct, x, y);
            // Keeps the largest difference found in any pixel, so a single bad seam between slices
            // fails the test even if the rest matches.
            worst = std::max({worst, std::abs(a.alpha() - b.alpha()), std::abs(a.red() - b.red())});
        }
    }
    EXPECT_LE(worst, 6); // the full blur is placed at fractional pixels, the slices at whole ones
}

TEST(PaintersTest, SheetShadow)
{
    const QList<BoxShadow> light = PaperSheet::sheetShadow(*Palette::byId(QStringLiteral("paper3d")), 4);
    // Stops the test here on a wrong count, because the at() calls below need five entries.
    ASSERT_EQ(light.size(), 5);
    // The sheet's edge comes first, as hard layers with no blur, from offset 1 at index 0 to
    // offset 4 at index 3. The soft shadow is last in the list.
    EXPECT_EQ(light.at(0), (BoxShadow{rgb(0xEDEAE5), QPointF(0, 1), 0}));
    EXPECT_EQ(light.at(3), (BoxShadow{rgb(0xD1CCC4), QPointF(0, 4), 0}));
    EXPECT_EQ(light.at(4), (BoxShadow{withAlpha(Qt::black, 0.28), QPointF(0, 14), 26}));
    const QList<BoxShadow> dark = PaperSheet::sheetShadow(*Palette::byId(QStringLiteral("paper3d-dark")));
    EXPECT_EQ(dark.at(0).color, rgb(0x3A3835));
    EXPECT_EQ(dark.at(4), (BoxShadow{withAlpha(Qt::black, 0.5), QPointF(0, 10), 18}));
}

// Two runs of the probe draw the same bytes: the texture generator is seeded, not time-dependent.
TEST(PaintersTest, ProbeRendersTheSameImageInEveryRun)
{
    // The directory and the images in it are deleted when this object goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray files[2];
    for (int run = 0; run < 2; ++run) {
        const QString out = dir.filePath(QStringLiteral("grain%1.png").arg(run));
        // Each run is a new process, so a tile kept in memory or a generator state left by the
        // first run cannot make the second one match. QProcess::execute returns a negative code if
        // the program cannot start or crashes, which the assertion below catches too.
        const int code = QProcess::execute(QStringLiteral(VELUMO_PROBE),
                                           {QStringLiteral("paint"), QStringLiteral("texture"), QStringLiteral("fiber"),
                                            QStringLiteral("light"), QStringLiteral("200x170"), out});
        ASSERT_EQ(code, 0);
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        files[run] = file.readAll();
    }
    // Two empty files would compare equal, so the content is checked first.
    EXPECT_FALSE(files[0].isEmpty());
    EXPECT_EQ(files[0], files[1]);
    const QImage image(dir.filePath(QStringLiteral("grain0.png")));
    EXPECT_EQ(image.size(), QSize(200, 170));
}
