#include "legibility.h"

#include "ui/theme/color_math.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTextItem>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace velumo::probe {

namespace {

// The colour of the marker render's texts: where that render differs from the one without texts, a text
// lies on top.
const QRgb kMarker = qRgb(255, 0, 255);

enum class TextPass { drawn, hidden, marked };

// A text as the marked render saw it.
struct DrawnText {
    QString text;
    QFont font;
    QRect box;                 // the text's box in the window, a little wider for overhanging glyphs
    QImage glyphs;             // the text's own glyphs drawn alone over the box (alpha): which pixels are its
    double scale = 1;
    QPointer<QWidget> widget;  // the widget whose paint event drew it
};

using TextSeen = std::function<void(const QPointF& position, const QTextItem& item, const QPainter& painter)>;

// Forwards a widget tree's painting to a QPainter on an image, treating text as the pass asks.
class ForwardingEngine final : public QPaintEngine {
public:
    ForwardingEngine(QImage& image, TextPass pass, TextSeen seen)
        : QPaintEngine(AllFeatures), m_image(image), m_pass(pass), m_seen(std::move(seen))
    {
    }

    bool begin(QPaintDevice*) override
    {
        // Qt puts the visible region of the widget being painted on the device's engine as its system clip.
        m_image.paintEngine()->setSystemClip(systemClip());
        return m_painter.begin(&m_image);
    }

    bool end() override
    {
        const bool ended = m_painter.end();
        m_image.paintEngine()->setSystemClip(QRegion());
        return ended;
    }

    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyTransform)
            m_painter.setTransform(state.transform());
        if (dirty & DirtyPen)
            m_painter.setPen(state.pen());
        if (dirty & DirtyBrush)
            m_painter.setBrush(state.brush());
        if (dirty & DirtyBrushOrigin)
            m_painter.setBrushOrigin(state.brushOrigin());
        if (dirty & DirtyFont)
            m_painter.setFont(state.font());
        if (dirty & DirtyBackground)
            m_painter.setBackground(state.backgroundBrush());
        if (dirty & DirtyBackgroundMode)
            m_painter.setBackgroundMode(state.backgroundMode());
        if (dirty & DirtyHints) {
            m_painter.setRenderHints(m_painter.renderHints(), false);
            m_painter.setRenderHints(state.renderHints(), true);
        }
        if (dirty & DirtyCompositionMode)
            m_painter.setCompositionMode(state.compositionMode());
        if (dirty & DirtyOpacity)
            m_painter.setOpacity(state.opacity());
        if (dirty & DirtyClipRegion)
            m_painter.setClipRegion(state.clipRegion(), state.clipOperation());
        if (dirty & DirtyClipPath)
            m_painter.setClipPath(state.clipPath(), state.clipOperation());
        if (dirty & DirtyClipEnabled)
            m_painter.setClipping(state.isClipEnabled());
    }

    void drawRects(const QRect* rects, int count) override { m_painter.drawRects(rects, count); }
    void drawRects(const QRectF* rects, int count) override { m_painter.drawRects(rects, count); }
    void drawLines(const QLine* lines, int count) override { m_painter.drawLines(lines, count); }
    void drawLines(const QLineF* lines, int count) override { m_painter.drawLines(lines, count); }
    void drawEllipse(const QRectF& rect) override { m_painter.drawEllipse(rect); }
    void drawEllipse(const QRect& rect) override { m_painter.drawEllipse(rect); }
    void drawPath(const QPainterPath& path) override { m_painter.drawPath(path); }
    void drawPoints(const QPointF* points, int count) override { m_painter.drawPoints(points, count); }
    void drawPoints(const QPoint* points, int count) override { m_painter.drawPoints(points, count); }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override { polygon(points, count, mode); }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override { polygon(points, count, mode); }

    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override
    {
        m_painter.drawPixmap(target, pixmap, source);
    }

    void drawTiledPixmap(const QRectF& target, const QPixmap& pixmap, const QPointF& offset) override
    {
        m_painter.drawTiledPixmap(target, pixmap, offset);
    }

    void drawImage(const QRectF& target, const QImage& image, const QRectF& source, Qt::ImageConversionFlags flags) override
    {
        m_painter.drawImage(target, image, source, flags);
    }

    void drawTextItem(const QPointF& position, const QTextItem& item) override
    {
        if (m_pass == TextPass::hidden)
            return;
        m_painter.save();
        // The painter that drew the text has already filled an opaque background behind it.
        m_painter.setBackgroundMode(Qt::TransparentMode);
        if (m_pass == TextPass::marked) {
            m_painter.setPen(QColor(kMarker));
            m_painter.setOpacity(1);
            m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        m_painter.drawTextItem(position, item);
        m_painter.restore();
        if (m_seen)
            m_seen(position, item, m_painter);
    }

    Type type() const override { return User; }

private:
    template <typename Point>
    void polygon(const Point* points, int count, PolygonDrawMode mode)
    {
        if (mode == PolylineMode)
            m_painter.drawPolyline(points, count);
        else
            m_painter.drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    }

    QImage& m_image;
    TextPass m_pass;
    TextSeen m_seen;
    QPainter m_painter;
};

class ForwardingDevice final : public QPaintDevice {
public:
    ForwardingDevice(QImage& image, const QWidget* window, TextPass pass, TextSeen seen)
        : m_engine(image, pass, std::move(seen)), m_size(image.size()), m_dpiX(window->logicalDpiX()),
          m_dpiY(window->logicalDpiY())
    {
    }

    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return qRound(m_size.width() * 25.4 / m_dpiX);
        case PdmHeightMM:
            return qRound(m_size.height() * 25.4 / m_dpiY);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return m_dpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return m_dpiY;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    mutable ForwardingEngine m_engine;
    QSize m_size;
    int m_dpiX;
    int m_dpiY;
};

// The widget whose paint event runs: the application's event filters see each paint event before its
// widget does, and widgets paint one after another.
class PaintTracker : public QObject {
public:
    PaintTracker() { qApp->installEventFilter(this); }
    ~PaintTracker() override { qApp->removeEventFilter(this); }

    QWidget* current() const { return m_current; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            m_current = static_cast<QWidget*>(watched);
        return false;
    }

private:
    QPointer<QWidget> m_current;
};

QImage render(QWidget* window, TextPass pass, TextSeen seen = {})
{
    QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    ForwardingDevice device(image, window, pass, std::move(seen));
    window->render(&device, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

QColor opaque(QRgb pixel)
{
    const QRgb plain = qUnpremultiply(pixel);
    return QColor(qRed(plain), qGreen(plain), qBlue(plain));
}

// One pixel a text covers: as drawn, without the texts, and how much of it the glyph covers.
struct Pixel {
    QColor shown;
    QColor behind;
    double coverage = 0;
};

// The coverage comes from the marker render, which draws the glyphs exactly as the render as drawn does:
// the marker blends into the background by the coverage, and the channel where they differ most tells it
// most precisely.
Pixel pixelOf(QRgb shown, QRgb behind, QRgb marker)
{
    Pixel pixel{opaque(shown), opaque(behind), 0};
    const QColor mark = opaque(marker);
    const QColor full = QColor(kMarker);
    const int behindChannels[3] = {pixel.behind.red(), pixel.behind.green(), pixel.behind.blue()};
    const int fullChannels[3] = {full.red(), full.green(), full.blue()};
    const int markChannels[3] = {mark.red(), mark.green(), mark.blue()};
    int widest = 0;
    for (int channel = 0; channel < 3; ++channel) {
        const int span = fullChannels[channel] - behindChannels[channel];
        if (std::abs(span) > widest) {
            widest = std::abs(span);
            pixel.coverage = double(markChannels[channel] - behindChannels[channel]) / span;
        }
    }
    pixel.coverage = std::clamp(pixel.coverage, 0.0, 1.0);
    return pixel;
}

// The text's colour as it shows, and its contrast. Where a glyph covers a pixel wholly, the pixel shows
// the text's colour itself; a thin text with fewer than three such pixels is read from its three best-covered
// pixels, each showing what lies behind it blended with the text's colour by the coverage (shown = behind +
// coverage × (ink − behind); the glyph rasteriser blends with a gamma, so this is close, not exact). The
// colour is the one that explains the pixels best (least squares); the contrast is the median ratio of that
// colour against the pixels behind the text.
void measure(const QList<Pixel>& pixels, TextSample& sample)
{
    QList<const Pixel*> used;
    for (const Pixel& pixel : pixels)
        used.append(&pixel);
    std::sort(used.begin(), used.end(), [](const Pixel* a, const Pixel* b) { return a->coverage > b->coverage; });
    const auto whole = std::find_if(used.begin(), used.end(), [](const Pixel* pixel) { return pixel->coverage < 0.95; });
    used.erase(std::max(whole, used.begin() + std::min<qsizetype>(3, used.size())), used.end());
    while (!used.isEmpty() && used.last()->coverage <= 0)
        used.removeLast();
    if (used.isEmpty())
        return;
    double weight = 0;
    double sums[3] = {0, 0, 0};
    for (const Pixel* pixel : used) {
        const double a = pixel->coverage;
        const int shown[3] = {pixel->shown.red(), pixel->shown.green(), pixel->shown.blue()};
        const int behind[3] = {pixel->behind.red(), pixel->behind.green(), pixel->behind.blue()};
        weight += a * a;
        for (int channel = 0; channel < 3; ++channel)
            sums[channel] += a * (shown[channel] - behind[channel] + a * behind[channel]);
    }
    const auto channel = [&](int index) { return std::clamp(int(std::lround(sums[index] / weight)), 0, 255); };
    sample.ink = QColor(channel(0), channel(1), channel(2));
    std::sort(used.begin(), used.end(), [&](const Pixel* a, const Pixel* b) {
        return contrastRatio(sample.ink, a->behind) < contrastRatio(sample.ink, b->behind);
    });
    sample.background = used.at(used.size() / 2)->behind;
    sample.ratio = contrastRatio(sample.ink, sample.background);
}

QString keyOf(const QWidget* widget)
{
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        const QString name = at->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            return name;
    }
    return {};
}

bool disabledAt(QWidget* widget, const QPoint& point)
{
    if (!widget->isEnabled())
        return true;
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        const QAction* action = menu->actionAt(point);
        return action && !action->isEnabled();
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget()); view && view->viewport() == widget) {
        const QModelIndex index = view->indexAt(point);
        return index.isValid() && !(index.flags() & Qt::ItemIsEnabled);
    }
    return false;
}

// Whatever an empty field draws is its placeholder.
bool isPlaceholder(QWidget* widget)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->text().isEmpty();
    QWidget* editor = widget->parentWidget();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor))
        return plain->viewport() == widget && plain->document()->isEmpty();
    if (auto* rich = qobject_cast<QTextEdit*>(editor))
        return rich->viewport() == widget && rich->document()->isEmpty();
    return false;
}

bool hasLetterOrDigit(const QString& text)
{
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            return true;
    return false;
}

double pixelSizeOf(const QFont& font, const QWidget* window)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return font.pointSizeF() * window->logicalDpiY() / 72.0;
}

// The text's own glyphs drawn alone, as alpha over its box: which pixels are its own.
QImage glyphsOf(const QPointF& position, const QTextItem& item, const QPainter& painter, const QRect& box)
{
    QImage coverage(box.size(), QImage::Format_Alpha8);
    coverage.fill(0);
    QPainter mask(&coverage);
    mask.setRenderHints(painter.renderHints());
    mask.translate(-box.topLeft());
    mask.setTransform(painter.transform(), true);
    mask.setPen(Qt::black);
    mask.drawTextItem(position, item);
    return coverage;
}

// A text drawn again over itself by the same widget, a pixel or two away (an embossed name, a shadow), is
// part of the text drawn last; that one is measured.
bool isUnderlay(const QList<DrawnText>& texts, int index)
{
    const DrawnText& text = texts.at(index);
    for (int later = index + 1; later < texts.size(); ++later) {
        const DrawnText& over = texts.at(later);
        const QRect shared = over.box & text.box;
        if (over.widget == text.widget && over.text == text.text
            && shared.width() * shared.height() * 2 >= text.box.width() * text.box.height())
            return true;
    }
    return false;
}

} // namespace

double TextSample::required() const
{
    return kind == Kind::text ? 4.5 : 3.0;
}

bool TextSample::legible() const
{
    // Ratios are compared as they are reported, to two decimals.
    return std::round(ratio * 100) / 100 >= required();
}

QString kindName(TextSample::Kind kind)
{
    switch (kind) {
    case TextSample::Kind::text:
        return QStringLiteral("text");
    case TextSample::Kind::large:
        return QStringLiteral("large");
    case TextSample::Kind::placeholder:
        return QStringLiteral("placeholder");
    case TextSample::Kind::disabled:
        return QStringLiteral("disabled");
    case TextSample::Kind::symbol:
        return QStringLiteral("symbol");
    }
    return {};
}

QList<TextSample> measureTexts(QWidget* window)
{
    PaintTracker tracker;
    QList<DrawnText> texts;
    const QImage drawn = render(window, TextPass::drawn);
    const QImage hidden = render(window, TextPass::hidden);
    const QImage marked = render(window, TextPass::marked, [&](const QPointF& position, const QTextItem& item, const QPainter& painter) {
        const QRectF area(position.x(), position.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        const QRect box = painter.transform().mapRect(area).toAlignedRect().adjusted(-3, -3, 3, 3);
        texts.append({item.text(), item.font(), box, glyphsOf(position, item, painter, box),
                      std::sqrt(std::abs(painter.transform().determinant())), tracker.current()});
    });

    QList<TextSample> samples;
    for (int index = 0; index < texts.size(); ++index) {
        const DrawnText& text = texts.at(index);
        if (isUnderlay(texts, index))
            continue;
        const QRect box = text.box & drawn.rect();
        // The pixels of its glyphs that stayed visible: the marker render shows a text there (nothing painted
        // over it later).
        QRect covered;
        QList<Pixel> pixels;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const QRgb* shown = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
            const QRgb* behind = reinterpret_cast<const QRgb*>(hidden.constScanLine(y));
            const QRgb* marker = reinterpret_cast<const QRgb*>(marked.constScanLine(y));
            const uchar* own = text.glyphs.constScanLine(y - text.box.top()) - text.box.left();
            for (int x = box.left(); x <= box.right(); ++x) {
                if (own[x] == 0 || marker[x] == behind[x])
                    continue;
                covered |= QRect(x, y, 1, 1);
                pixels.append(pixelOf(shown[x], behind[x], marker[x]));
            }
        }
        if (covered.isEmpty())
            continue;
        TextSample sample;
        measure(pixels, sample);
        QWidget* widget = text.widget;
        const QPoint centre = widget ? widget->mapFrom(window, covered.center()) : QPoint();
        sample.text = text.text;
        sample.key = keyOf(widget);
        sample.widgetClass = widget ? QString::fromLatin1(widget->metaObject()->className()) : QString();
        sample.rect = covered;
        sample.pixelSize = pixelSizeOf(text.font, window) * text.scale;
        if (widget && disabledAt(widget, centre))
            sample.kind = TextSample::Kind::disabled;
        else if (widget && isPlaceholder(widget))
            sample.kind = TextSample::Kind::placeholder;
        else if (!hasLetterOrDigit(sample.text))
            sample.kind = TextSample::Kind::symbol;
        else if (sample.pixelSize >= 18)
            sample.kind = TextSample::Kind::large;
        samples.append(sample);
    }
    return samples;
}

} // namespace velumo::probe
