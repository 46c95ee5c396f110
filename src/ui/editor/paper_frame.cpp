/*
 * Draws the paper around the source editor: a ground, a box on it that holds the child, and a
 * shaded strip along the top of the ground or the box. The SourcePaper value decides margins,
 * colours, shadows and which strip shows. A change of paper runs through restyle(), which ends in
 * place(); a resize needs place() alone. Colours are looked up from the palette at each paint, so
 * a theme change needs just a repaint.
 */
#include "ui/editor/paper_frame.h"

#include "ui/theme/color_math.h"

#include <QEvent>
#include <QPaintEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace velumo {

namespace {

constexpr int kInsetHeight = 7;
constexpr qreal kSheetRadius = 2;
constexpr qreal kWellRadius = 4;

PaperColors colorsOf(const QWidget* widget)
{
    const PalettePtr palette = Palette::of(widget);
    return PaperColors(*palette, palette->isDark);
}

// A rectangle with rounded top corners, for a box bordered on top, left and right.
QPainterPath topRounded(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.moveTo(rect.bottomLeft());
    path.lineTo(rect.left(), rect.top() + radius);
    path.quadTo(rect.topLeft(), QPointF(rect.left() + radius, rect.top()));
    path.lineTo(rect.right() - radius, rect.top());
    path.quadTo(rect.topRight(), QPointF(rect.right(), rect.top() + radius));
    path.lineTo(rect.bottomRight());
    return path;
}

// The sheet or the well: its fill and its border on top, left and right.
class PaperBox : public QWidget {
public:
    PaperBox(SourcePaper paper, QWidget* child, QWidget* parent) : QWidget(parent), m_paper(paper)
    {
        auto* layout = new QVBoxLayout(this);
        // Leaves 1 px on the three bordered sides so the child does not cover the line; the bottom
        // has no border and needs no room.
        layout->setContentsMargins(1, 1, 1, 0);
        layout->setSpacing(0);
        layout->addWidget(child);
    }
    void setPaper(SourcePaper paper)
    {
        m_paper = paper;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const PaperColors colors = colorsOf(this);
        const bool well = m_paper == SourcePaper::well;
        const qreal radius = well ? kWellRadius : kSheetRadius;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half pixel inset puts the 1 px line on whole pixels. The bottom is not inset, so the
        // fill and side lines run to the very edge.
        const QRectF rect = QRectF(this->rect()).adjusted(0.5, 0.5, -0.5, 0);
        const QPainterPath outline = topRounded(rect, radius);
        painter.fillPath(outline, well ? colors.well : colors.sheet);
        painter.setPen(QPen(colors.edge, 1));
        // The path is left open between its bottom corners: fillPath() closes it for the fill,
        // while drawPath() draws no line there.
        painter.drawPath(outline);
    }

private:
    SourcePaper m_paper;
};

// The strip of an inset: a 1 px top line and a shade fading downwards. Lets pointer input through.
class InsetStrip : public QWidget {
public:
    explicit InsetStrip(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The strip lies over other content, which has to show through where the shade fades.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const PaperColors colors = colorsOf(this);
        QPainter painter(this);
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, colors.insetShade);
        // Fades to the same colour at zero alpha, so the hue does not shift on the way down.
        shade.setColorAt(1, withAlpha(colors.insetShade, 0));
        painter.fillRect(rect(), shade);
        painter.fillRect(QRect(0, 0, width(), 1), colors.insetLine);
    }
};

} // namespace

// The space between the frame and its box. The bottom is 0 for every paper, so the box reaches the
// lower edge: a ruled frame of 400 by 300 leaves a box of 364 by 286 at (18, 14).
QMargins PaperFrame::boxMargins(SourcePaper paper)
{
    switch (paper) {
    case SourcePaper::ruled:
        return {18, 14, 18, 0};
    case SourcePaper::well:
        return {14, 12, 14, 0};
    case SourcePaper::tray:
        break;
    }
    return {12, 10, 12, 0};
}

PaperFrame::PaperFrame(SourcePaper paper, QWidget* child, QWidget* parent)
    : QWidget(parent), m_paper(paper), m_child(child)
{
    // The box comes first because the second strip is its child, and restyle() comes last because
    // it uses all three widgets.
    m_box = new PaperBox(paper, child, this);
    m_trayInset = new InsetStrip(this);
    m_boxInset = new InsetStrip(m_box);
    restyle();
}

void PaperFrame::setPaper(SourcePaper paper)
{
    if (paper == m_paper)
        return;
    m_paper = paper;
    // The cast holds because the constructor creates m_box as a PaperBox.
    static_cast<PaperBox*>(m_box)->setPaper(paper);
    restyle();
}

void PaperFrame::restyle()
{
    m_box->setObjectName(QStringLiteral("sourcePaper:") + sourcePaperName(m_paper));
    m_trayInset->setVisible(m_paper == SourcePaper::tray);
    m_boxInset->setVisible(m_paper == SourcePaper::well);
    place();
    update();
}

// Positions the three widgets by hand, as the frame has no layout of its own. It has to run again
// whenever the size or the paper changes.
void PaperFrame::place()
{
    const QMargins margins = boxMargins(m_paper);
    m_box->setGeometry(rect().marginsRemoved(margins));
    m_trayInset->setGeometry(0, 0, width(), kInsetHeight);
    m_trayInset->raise();
    m_boxInset->setGeometry(0, 0, m_box->width(), kInsetHeight);
    // Raised above the child, which fills the box and could otherwise hide the strip.
    m_boxInset->raise();
}

void PaperFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

bool PaperFrame::event(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    return QWidget::event(event);
}

void PaperFrame::paintEvent(QPaintEvent* event)
{
    const PaperColors colors = colorsOf(this);
    QPainter painter(this);
    if (m_paper == SourcePaper::ruled)
        painter.fillRect(event->rect(), colors.desk);
    else if (m_paper == SourcePaper::tray)
        painter.fillRect(event->rect(), colors.tray);
    // A well gets neither a ground nor shadows, so whatever lies behind the frame shows in its
    // margins.
    if (m_paper == SourcePaper::well)
        return;
    // The frame paints the shadows, since a widget cannot paint outside its own rectangle and they
    // fall around the box.
    paintBoxShadows(painter, QRectF(m_box->geometry()), kSheetRadius, colors.sheetShadows);
}

} // namespace velumo
