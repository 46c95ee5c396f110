// The editor widget's page geometry: the header and footer widgets around the blocks, where each block
// sits, the scroll range, and scrolling a block or the caret into view.
#include "kit/richtext/view/editor_widget.h"

#include "kit/richtext/view/document_layout.h"

#include <QScrollBar>

namespace velumo::kit::richtext {

namespace {

// Height the widget takes at this width, 0 without a widget. One whose height depends on its
// width, such as a wrapping label, is asked for that width, as its size hint may assume another.
int chromeHeight(QWidget* widget, int width)
{
    if (!widget)
        return 0;
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

} // namespace

void EditorWidget::setHeader(QWidget* header)
{
    // The old widget goes only once control returns to the event loop, so it may itself have
    // started the replacement. Setting the same widget again keeps it, and null just removes the
    // old one.
    if (m_header && m_header != header)
        m_header->deleteLater();
    m_header = header;
    if (header) {
        header->setParent(viewport());
        header->show();
    }
    updateGeometries();
}

void EditorWidget::setFooter(QWidget* footer)
{
    if (m_footer && m_footer != footer)
        m_footer->deleteLater();
    m_footer = footer;
    if (footer) {
        footer->setParent(viewport());
        footer->show();
    }
    updateGeometries();
}

qreal EditorWidget::blocksTop() const
{
    return chromeHeight(m_header, viewport()->width()) + m_style.padding.top();
}

qreal EditorWidget::pageWidth() const
{
    // At least 60, so a narrow viewport still leaves width to lay out in: 100 wide with 40 of
    // padding on both sides gives 60, not 20.
    return std::max<qreal>(60, viewport()->width() - m_style.padding.left() - m_style.padding.right());
}

qreal EditorWidget::blockTop(int index)
{
    return blocksTop() + m_layout->top(index);
}

// In viewport coordinates: blockTop() counts from the top of the page, so the scroll value is
// taken off.
QPointF EditorWidget::boxOrigin(int index)
{
    const QMarginsF margins = m_layout->margins(index);
    return QPointF(m_style.padding.left() + margins.left(),
                   blockTop(index) + margins.top() - verticalScrollBar()->value());
}

void EditorWidget::updateGeometries()
{
    // The index one past the last block stands for the end of the blocks. Rounding up keeps a
    // fraction of a pixel from being cut off.
    const int blocksEnd = int(std::ceil(blockTop(m_layout->count()) + m_style.padding.bottom()));
    const int total = blocksEnd + chromeHeight(m_footer, viewport()->width());
    QScrollBar* bar = verticalScrollBar();
    // A page of 1500 in a viewport of 600 scrolls from 0 to 900; a page that fits gets 0.
    bar->setRange(0, std::max(0, total - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(24);
    placeChrome();
}

void EditorWidget::placeChrome()
{
    const int scroll = verticalScrollBar()->value();
    const int width = viewport()->width();
    if (m_header)
        m_header->setGeometry(0, -scroll, width, chromeHeight(m_header, width));
    if (m_footer) {
        const int top = int(std::ceil(blockTop(m_layout->count()) + m_style.padding.bottom()));
        m_footer->setGeometry(0, top - scroll, width, chromeHeight(m_footer, width));
    }
}

void EditorWidget::scrollToIndex(int index)
{
    if (index < 0 || index >= m_layout->count())
        return;
    // The box is requested before positions are read, and the range is renewed before setValue(),
    // which clamps to it.
    m_layout->box(index, layoutContext());
    updateGeometries();
    verticalScrollBar()->setValue(int(blockTop(index)));
}

void EditorWidget::ensureCaretVisible()
{
    const auto rect = caretRectInViewport();
    if (!rect)
        return;
    updateGeometries();
    QScrollBar* bar = verticalScrollBar();
    const int margin = 8;
    // The rectangle is relative to the viewport. At a height of 600, a bottom of 610.5 scrolls
    // down by 11 + 8 = 19, and a top of -20 scrolls up by 28.
    if (rect->top() < margin)
        bar->setValue(bar->value() + int(std::floor(rect->top())) - margin);
    else if (rect->bottom() > viewport()->height() - margin)
        bar->setValue(bar->value() + int(std::ceil(rect->bottom() - viewport()->height())) + margin);
}

} // namespace velumo::kit::richtext
