/*
 * Keeps one entry per top-level block, so that a long document can be scrolled without laying all
 * of it out. An entry's height is an estimate until box() lays the block out and measures it;
 * block positions are running sums of these heights, rebuilt when marked dirty. reset() has to
 * come first, since estimates read the style it stores, and the readers call settle() to carry it
 * out. After an edit, apply() moves the entries along with their blocks and drops the boxes it
 * outdated.
 */
#include "kit/richtext/view/document_layout.h"

namespace velumo::kit::richtext {

namespace {

// Whether any text box of the box or its children answers true.
template <class Test>
bool anyTextBox(const BlockBox& box, const Test& test)
{
    // Stops at the first true answer, so a test with side effects does not reach the texts after
    // it.
    if (box.text && test(*box.text))
        return true;
    return std::any_of(box.children.begin(), box.children.end(),
                       [&](const std::unique_ptr<BlockBox>& child) { return anyTextBox(*child, test); });
}

} // namespace

DocumentLayout::DocumentLayout(const EditorState& state, const ComponentRegistry& registry)
    : m_state(state), m_registry(registry)
{
}

DocumentLayout::Entry DocumentLayout::estimate(int index) const
{
    Entry entry;
    const NodeList& blocks = m_state.document().blocks();
    const Node& node = *blocks[std::size_t(index)];
    // The margins depend on the previous block too, so a change to one block can outdate the next.
    if (m_wrapper)
        entry.margins = m_wrapper->margins(node, index > 0 ? blocks[std::size_t(index - 1)].get() : nullptr);
    const qreal width = m_width - entry.margins.left() - entry.margins.right();
    entry.height = m_registry.componentFor(node).estimateHeight(node, *m_style, width) + entry.margins.top()
        + entry.margins.bottom();
    return entry;
}

void DocumentLayout::reset(qreal width, const EditorStyle& style)
{
    // Only noted here, so several resets in a row cost one round of estimates. The style is kept
    // by address and has to outlive its use.
    m_width = width;
    m_style = &style;
    m_resetPending = true;
}

void DocumentLayout::settle() const
{
    if (!m_resetPending)
        return;
    m_resetPending = false;
    m_entries.clear();
    const int blocks = int(m_state.document().blocks().size());
    m_entries.reserve(std::size_t(blocks));
    for (int i = 0; i < blocks; ++i)
        m_entries.push_back(estimate(i));
    m_boxes = 0;
    m_topsDirty = true;
}

void DocumentLayout::invalidate(int index)
{
    if (m_resetPending || index < 0 || index >= count())
        return;
    // The height stays as the best guess, so the blocks below do not move until the box is made
    // again. References handed out by box() end here.
    Entry& entry = m_entries[std::size_t(index)];
    if (entry.box) {
        entry.box.reset();
        --m_boxes;
    }
}

void DocumentLayout::invalidateAll()
{
    for (int i = 0; i < count(); ++i)
        invalidate(i);
}

void DocumentLayout::apply(const Transaction& transaction)
{
    // A pending reset estimates the document as it is after the transaction.
    if (!m_style || m_resetPending)
        return;
    for (const Operation& op : transaction.operations()) {
        const Path& path = operationPath(op);
        if (path.isEmpty())
            continue;
        const int index = path.first();
        // Inserting two blocks at 3 makes entries 3 and 4 new and moves the old entry 3 to 5,
        // which loses its box because its previous sibling changed.
        if (path.size() == 1 && std::holds_alternative<InsertNodes>(op)) {
            const int inserted = int(std::get<InsertNodes>(op).nodes.size());
            std::vector<Entry> fresh(static_cast<std::size_t>(inserted));
            m_entries.insert(m_entries.begin() + index, std::make_move_iterator(fresh.begin()),
                             std::make_move_iterator(fresh.end()));
            // Estimated after the operation is applied, when the document holds the nodes: see below.
            for (int i = index; i < index + inserted; ++i)
                m_entries[std::size_t(i)].height = -1;
            invalidate(index + inserted);
        } else if (path.size() == 1 && std::holds_alternative<DeleteNodes>(op)) {
            const int deleted = std::min<int>(int(std::get<DeleteNodes>(op).nodes.size()), count() - index);
            // Invalidated before they are erased, so that the count of boxes goes down with them.
            for (int i = index; i < index + deleted; ++i)
                invalidate(i);
            m_entries.erase(m_entries.begin() + index, m_entries.begin() + index + deleted);
            invalidate(index);
        } else {
            // A nested change concerns only the top-level block around it; a change to that block
            // itself also reaches its successor.
            invalidate(index);
            if (path.size() == 1)
                invalidate(index + 1);
        }
        m_topsDirty = true;
    }
    // A negative height marks the new entries. They are estimated after the loop because later
    // operations still shift indexes, and the document must already hold the whole transaction.
    for (int i = 0; i < count(); ++i) {
        if (m_entries[std::size_t(i)].height < 0 && i < int(m_state.document().blocks().size()))
            m_entries[std::size_t(i)] = estimate(i);
    }
}

qreal DocumentLayout::top(int index)
{
    settle();
    if (m_topsDirty) {
        // Heights 30, 50 and 20 give tops 0, 30, 80 and 100; the extra last one is the total
        // height, returned for an index of count() or above.
        m_tops.resize(m_entries.size() + 1);
        qreal y = 0;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            m_tops[i] = y;
            y += m_entries[i].height;
        }
        m_tops[m_entries.size()] = y;
        m_topsDirty = false;
    }
    return m_tops[std::size_t(std::clamp(index, 0, count()))];
}

int DocumentLayout::indexAt(qreal y)
{
    settle();
    if (m_entries.empty())
        return -1;
    // Called to bring m_tops up to date. With tops 0, 30, 80 and a total of 100, y 29 finds block
    // 0 and y 30 block 1; values above or below the document give the first or last block.
    top(0);
    auto it = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
    return std::clamp(int(it - m_tops.begin()) - 1, 0, count() - 1);
}

const BlockBox& DocumentLayout::box(int index, const LayoutContext& context)
{
    settle();
    Entry& entry = m_entries[std::size_t(index)];
    if (!entry.box) {
        const NodeList& blocks = m_state.document().blocks();
        const Node& node = *blocks[std::size_t(index)];
        if (m_wrapper)
            entry.margins = m_wrapper->margins(node, index > 0 ? blocks[std::size_t(index - 1)].get() : nullptr);
        LayoutContext blockContext = context;
        blockContext.blockIndex = index;
        const qreal width = m_width - entry.margins.left() - entry.margins.right();
        // Laid out at the origin; the block's place in the document comes from top().
        entry.box = blockContext.layoutNode(node, {}, 0, 0, std::max<qreal>(40, width));
        if (m_wrapper) {
            const qreal least = m_wrapper->minimumHeight(node, index > 0 ? blocks[std::size_t(index - 1)].get() : nullptr,
                                                         std::max<qreal>(40, width));
            if (least > entry.box->rect.height())
                entry.box->rect.setHeight(least);
        }
        ++m_boxes;
        const qreal height = entry.box->rect.bottom() + entry.margins.top() + entry.margins.bottom();
        // A measured height that differs from the estimate moves all the blocks below, so tops
        // read before this call may be out of date.
        if (height != entry.height) {
            entry.height = height;
            m_topsDirty = true;
        }
    }
    return *entry.box;
}

int DocumentLayout::laidOutCount() const
{
    settle();
    return m_boxes;
}

void DocumentLayout::evictOutside(int first, int last, int keep)
{
    settle();
    // Waiting for four times keep avoids dropping boxes at each small scroll. With keep 10 and
    // blocks 20 to 30 in view, nothing goes below 40 boxes; then those before 10 and after 40 do.
    if (m_boxes < 4 * keep)
        return;
    for (int i = 0; i < count(); ++i) {
        if (i < first - keep || i > last + keep)
            invalidate(i);
    }
}

std::vector<int> DocumentLayout::dropGrownBoxes()
{
    settle();
    std::vector<int> dropped;
    for (int i = 0; i < count(); ++i) {
        const Entry& entry = m_entries[std::size_t(i)];
        if (entry.box && anyTextBox(*entry.box, [](const TextBox& text) { return text.hasGrown(); })) {
            invalidate(i);
            dropped.push_back(i);
        }
    }
    return dropped;
}

bool DocumentLayout::layOutLongTexts(QDeadlineTimer deadline)
{
    settle();
    bool left = false;
    for (const Entry& entry : m_entries) {
        if (!entry.box)
            continue;
        // The call stands before "|| left" so that it runs for every box; the other way round, one
        // unfinished text would skip the later blocks. Once the deadline has passed, texts are
        // only checked.
        left = anyTextBox(*entry.box, [&](const TextBox& text) {
            if (!text.isComplete() && !deadline.hasExpired())
                text.layOutUntil(deadline);
            return !text.isComplete();
        }) || left;
    }
    return left;
}

} // namespace velumo::kit::richtext
