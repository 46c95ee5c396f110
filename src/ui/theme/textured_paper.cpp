/*
 * Wraps a child widget in a layout without margins and lays a paint overlay on top, whose callback
 * looks up the palette and the size at each paint instead of keeping them.
 */
#include "ui/theme/textured_paper.h"

#include "ui/theme/decoration_painters.h"
#include "ui/theme/paint_overlay_p.h"
#include "ui/theme/palette.h"
#include "ui/theme/paper_texture.h"

#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace velumo {

namespace {

QVBoxLayout* tightLayout(QWidget* widget)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

TexturedPaper::TexturedPaper(PaperTexture texture, QWidget* child, QWidget* parent)
    : QWidget(parent), m_texture(texture), m_child(child)
{
    tightLayout(this)->addWidget(child);
    // The callback reads m_texture when it runs, so setTexture only has to store the new value and
    // ask for an update.
    m_overlay = new PaintOverlay(this, [this](QPainter& painter, const QSize& size) {
        paintPaperTexture(painter, QSizeF(size), m_texture, Palette::of(this)->isDark);
    });
    m_overlay->setVisible(texture != PaperTexture::none);
}

void TexturedPaper::setTexture(PaperTexture texture)
{
    if (texture == m_texture)
        return;
    m_texture = texture;
    m_overlay->setVisible(texture != PaperTexture::none);
    m_overlay->update();
}

BindingShadow::BindingShadow(double width, TexturedPaper* paper, QWidget* parent)
    : QWidget(parent), m_paper(paper)
{
    tightLayout(this)->addWidget(paper);
    // Rounded up so that a fractional width is not cut off: 10.2 gives a strip of 11 pixels. The
    // geometry callback below captures it by value because it is called after the constructor has
    // returned.
    const int stripWidth = int(std::ceil(width));
    new PaintOverlay(
        this,
        [this](QPainter& painter, const QSize& size) {
            paintBindingShadow(painter, QRectF(QPointF(0, 0), QSizeF(size)), Palette::of(this)->isDark);
        },
        [stripWidth](const QSize& parentSize) { return QRect(0, 0, stripWidth, parentSize.height()); });
}

} // namespace velumo
