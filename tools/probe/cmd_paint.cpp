// velumo-probe paint PAINTER ARGS… WIDTHxHEIGHT OUT.png [--background COLOUR] [--scale N]
// renders one painter into a PNG of the given logical size (transparent unless a background is given):
//   texture TEXTURE light|dark       paper texture (grain, fiber, longFiber, laid, leather, cardboard)
//   tile-band light|dark             the azulejo tile band
//   frame COLOUR                     the double page frame
//   stitch COLOUR                    the leather stitches
//   curl THEME                       a curled sheet corner (side = width)
//   binding-shadow light|dark        the binding shadow strip over the whole area
//   seal GLYPH filled|outlined COLOUR  the title-bar seal, 16 × 16 at the top left
//   popup-shadow THEME               a popup box inset 48 pixels with the theme's popup shadow
//   sheet-shadow THEME [LIFT]        a paper sheet inset 48 pixels with its five shadows

#include "probe.h"

#include "ui/theme/box_shadow.h"
#include "ui/theme/decoration_painters.h"
#include "ui/theme/paper_sheet.h"
#include "ui/theme/paper_texture.h"
#include "ui/theme/palette.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <cstdio>

namespace velumo::probe {
namespace {

const char* const kUsage = "usage: velumo-probe paint PAINTER ARGS… WIDTHxHEIGHT OUT.png [--background COLOUR] [--scale N]";

QColor colorArg(const QString& text)
{
    const QColor color(text);
    if (!color.isValid())
        throw ProbeError(QStringLiteral("not a colour: ") + text);
    return color;
}

bool darkArg(const QString& text)
{
    if (text != QLatin1String("light") && text != QLatin1String("dark"))
        throw ProbeError(QStringLiteral("expected light or dark, got ") + text);
    return text == QLatin1String("dark");
}

QSize sizeArg(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        throw ProbeError(QStringLiteral("not a size WIDTHxHEIGHT: ") + text);
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    if (size.isEmpty() || size.width() > 8192 || size.height() > 8192)
        throw ProbeError(QStringLiteral("size out of range: ") + text);
    return size;
}

void paint(QPainter& painter, const QString& name, const QStringList& args, const QSizeF& size)
{
    const auto need = [&](int count) {
        if (args.size() != count)
            throw ProbeError(QStringLiteral("%1 takes %2 argument(s)").arg(name).arg(count));
    };
    if (name == QLatin1String("texture")) {
        need(2);
        const auto texture = paperTextureFromName(args.at(0));
        if (!texture)
            throw ProbeError(QStringLiteral("unknown texture: ") + args.at(0));
        paintPaperTexture(painter, size, *texture, darkArg(args.at(1)));
    } else if (name == QLatin1String("tile-band")) {
        need(1);
        paintTileBand(painter, size.width(), darkArg(args.at(0)));
    } else if (name == QLatin1String("frame")) {
        need(1);
        paintFrame(painter, size, colorArg(args.at(0)));
    } else if (name == QLatin1String("stitch")) {
        need(1);
        paintStitches(painter, size, colorArg(args.at(0)));
    } else if (name == QLatin1String("curl")) {
        need(1);
        paintCurl(painter, size.width(), *Palette::byId(args.at(0)));
    } else if (name == QLatin1String("binding-shadow")) {
        need(1);
        paintBindingShadow(painter, QRectF(QPointF(0, 0), size), darkArg(args.at(0)));
    } else if (name == QLatin1String("seal")) {
        need(3);
        paintTitleSeal(painter, QRectF(0, 0, 16, 16), args.at(0), args.at(1) == QLatin1String("filled"), colorArg(args.at(2)));
    } else if (name == QLatin1String("popup-shadow") || name == QLatin1String("sheet-shadow")) {
        const bool sheet = name == QLatin1String("sheet-shadow");
        if (args.isEmpty() || args.size() > (sheet ? 2 : 1))
            throw ProbeError(name + QStringLiteral(" takes a theme id") + (sheet ? QStringLiteral(" and an optional lift") : QString()));
        const PalettePtr palette = Palette::byId(args.at(0));
        const Deco deco = Deco::forPalette(*palette);
        const QRectF box = QRectF(QPointF(0, 0), size).adjusted(48, 48, -48, -48);
        const double radius = sheet ? 6 : deco.r(8);
        const QList<BoxShadow> shadows = sheet ? PaperSheet::sheetShadow(*palette, args.value(1, QStringLiteral("0")).toDouble())
                                               : deco.popupShadow(*palette);
        paintBoxShadows(painter, box, radius, shadows);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(sheet ? palette->paper : palette->raised);
        painter.drawRoundedRect(box, radius, radius);
    } else {
        throw ProbeError(QStringLiteral("unknown painter: ") + name);
    }
}

int paintCommand(QStringList args)
{
    const std::optional<QString> background = takeOption(args, QStringLiteral("--background"));
    const double scale = takeOption(args, QStringLiteral("--scale")).value_or(QStringLiteral("1")).toDouble();
    if (args.size() < 3 || !(scale >= 1 && scale <= 4))
        throw ProbeError(QString::fromUtf8(kUsage));
    const QString out = args.takeLast();
    const QSize size = sizeArg(args.takeLast());
    const QString name = args.takeFirst();

    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(background ? colorArg(*background) : QColor(Qt::transparent));
    {
        QPainter painter(&image);
        paint(painter, name, args, QSizeF(size));
    }
    if (!image.save(out, "PNG"))
        throw ProbeError(QStringLiteral("cannot write ") + out);
    return 0;
}

const Registration registration([] { registerCommand(QStringLiteral("paint"), paintCommand); });

} // namespace
} // namespace velumo::probe
