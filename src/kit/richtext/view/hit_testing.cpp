// The editor widget's hit testing: the block, text box and text position at a point of the viewport, the
// box of a path, and the rectangles of a selection's text.
#include "kit/richtext/view/editor_widget.h"

#include "kit/richtext/view/document_layout.h"
#include "kit/richtext/view/editing.h"
#include "kit/richtext/view/text_navigation.h"

#include <QScrollBar>

namespace velumo::kit::richtext {

namespace {

// Goes down into the first child whose rectangle holds the point, so the earlier one wins where
// children overlap. The point is passed on unchanged: child rectangles are in the block's
// coordinates too.
const BlockBox* innermostAt(const BlockBox& box, QPointF local)
{
    for (const auto& child : box.children) {
        if (child->rect.contains(local))
            return innermostAt(*child, local);
    }
    return &box;
}

// Parents come before their children and children keep their order, which settles ties in
// textBoxAt.
void collectTextBoxes(const BlockBox& box, std::vector<const BlockBox*>& boxes)
{
    if (box.text)
        boxes.push_back(&box);
    for (const auto& child : box.children)
        collectTextBoxes(*child, boxes);
}

} // namespace

// An empty page gives index -1 and a null box, which callers must test for. Whether the point lies
// on a block is not checked here; blockAt does that first.
EditorWidget::Hit EditorWidget::hitAt(QPoint point)
{
    Hit hit;
    if (m_layout->count() == 0)
        return hit;
    // The scroll value leads from viewport to page, and taking off blocksTop leads to the blocks'
    // own y: point 50, scrolled by 300, with blocks starting at 40, gives 310.
    const qreal y = point.y() + verticalScrollBar()->value() - blocksTop();
    hit.index = m_layout->indexAt(y);
    const BlockBox& box = m_layout->box(hit.index, layoutContext());
    hit.local = QPointF(point) - boxOrigin(hit.index);
    hit.box = innermostAt(box, hit.local);
    return hit;
}

const Node* EditorWidget::blockAt(QPoint point)
{
    const qreal y = point.y() + verticalScrollBar()->value() - blocksTop();
    // Only the vertical range is tested, so a point beside a block still finds it.
    if (m_layout->count() == 0 || y < 0 || y > m_layout->top(m_layout->count()))
        return nullptr;
    const Hit hit = hitAt(point);
    return hit.box ? hit.box->node : nullptr;
}

// Answers the hit box when it has text, else the nearest text box inside it, then inside its whole
// top-level block; null when that block has no text. The index is written even then, since the
// block itself was found.
const BlockBox* EditorWidget::textBoxAt(QPoint point, int* index)
{
    const Hit hit = hitAt(point);
    if (!hit.box)
        return nullptr;
    if (index)
        *index = hit.index;
    if (hit.box->text)
        return hit.box;
    // The nearest text of the block by vertical distance.
    std::vector<const BlockBox*> boxes;
    collectTextBoxes(*hit.box, boxes);
    if (boxes.empty())
        collectTextBoxes(m_layout->box(hit.index, layoutContext()), boxes);
    const BlockBox* best = nullptr;
    qreal bestDistance = 0;
    for (const BlockBox* box : boxes) {
        const QRectF rect(box->textOrigin, QSizeF(box->text->width(), box->text->height()));
        const qreal dy = hit.local.y() < rect.top() ? rect.top() - hit.local.y()
                                                    : std::max<qreal>(0, hit.local.y() - rect.bottom());
        const qreal dx = hit.local.x() < rect.left() ? rect.left() - hit.local.x()
                                                     : std::max<qreal>(0, hit.local.x() - rect.right());
        // Vertical distance weighs four times as much: text 30 px to the side on the same line
        // (30) beats text 10 px above (40).
        const qreal distance = dy * 4 + dx;
        if (!best || distance < bestDistance) {
            best = box;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<Position> EditorWidget::positionAt(QPoint point)
{
    int index = -1;
    const BlockBox* box = textBoxAt(point, &index);
    if (!box) {
        // A block without text (a divider, an image): the nearest text around it.
        const Hit hit = hitAt(point);
        if (hit.index < 0)
            return std::nullopt;
        const Node& node = *m_state->document().blocks()[std::size_t(hit.index)];
        // Below the middle the start of the following text is preferred, otherwise the end of the
        // preceding one. Each stands in when the other is missing; nullopt means no text on either
        // side.
        if (const Node* next = nextTextNode(node); next && hit.local.y() > hit.box->rect.center().y())
            return Position{next->path(), 0};
        if (const Node* previous = previousTextNode(node))
            return Position{previous->path(), textLength(*previous)};
        if (const Node* next = nextTextNode(node))
            return Position{next->path(), 0};
        return std::nullopt;
    }
    const QPointF local = QPointF(point) - boxOrigin(index) - box->textOrigin;
    Path path{index};
    path.append(box->relativePath);
    return Position{path, box->text->offsetAt(local)};
}

const BlockBox* EditorWidget::boxOf(const Path& path, int* index)
{
    if (path.isEmpty() || path.first() < 0 || path.first() >= m_layout->count())
        return nullptr;
    if (index)
        *index = path.first();
    const BlockBox* box = &m_layout->box(path.first(), layoutContext());
    for (int depth = 1; depth < path.size(); ++depth) {
        // Relative paths leave out the top-level index: for path 3, 1, 0 the children are matched
        // against 1, then against 1, 0.
        const Path wanted = path.mid(1, depth);
        const BlockBox* next = nullptr;
        for (const auto& child : box->children) {
            if (child->relativePath == wanted) {
                next = child.get();
                break;
            }
        }
        if (!next)
            return nullptr;
        box = next;
    }
    return box;
}

QList<QRectF> EditorWidget::rangeRects(const Selection& selection)
{
    QList<QRectF> rects;
    auto add = [&](const Path& path, int from, int to, bool caret) {
        int index = -1;
        const BlockBox* box = boxOf(path, &index);
        if (!box || !box->text)
            return;
        const QPointF origin = boxOrigin(index) + box->textOrigin;
        if (caret) {
            rects.append(box->text->caretRect(from).translated(origin));
            return;
        }
        for (const QRectF& rect : box->text->rangeRects(from, to))
            rects.append(rect.translated(origin));
    };
    if (selection.isCollapsed()) {
        add(selection.start.path, selection.start.offset, selection.start.offset, true);
        return rects;
    }
    // Far-away parts of huge selections are not laid out for this.
    int budget = 400;
    // The budget counts text ranges, not rectangles: the 400th brings it to 0 and is still added,
    // the 401st ends the loop.
    for (const TextRange& range : textRangesIn(m_state->document(), selection)) {
        if (--budget < 0)
            break;
        add(range.path, range.start, range.end, false);
    }
    return rects;
}

std::optional<QRectF> EditorWidget::caretRectInViewport()
{
    if (!m_state->selection())
        return std::nullopt;
    // The caret belongs to the selection's end, also when a range is selected. The collapsed copy
    // makes rangeRects answer one caret rectangle, or none for a node without text.
    const QList<QRectF> rects = rangeRects(Selection::collapsed(m_state->selection()->end));
    if (rects.isEmpty())
        return std::nullopt;
    return rects.first();
}

} // namespace velumo::kit::richtext
