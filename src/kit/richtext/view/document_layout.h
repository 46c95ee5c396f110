#pragma once
// The vertical layout of a document's top-level blocks: one entry per block with its height (estimated
// until the block is laid out, then measured), the laid-out box of blocks that were needed, and the tops
// of all blocks as running sums. Transactions keep the entries in step: an inserted or deleted top-level
// block inserts or erases an entry, any other change drops the box of the block it touches (keeping its
// last height until it is laid out again) and of the block after it (whose wrapper sees its previous
// sibling).

#include "kit/richtext/view/block_component.h"

#include <QDeadlineTimer>
#include <vector>

namespace velumo::kit::richtext {

class DocumentLayout {
public:
    DocumentLayout(const EditorState& state, const ComponentRegistry& registry);

    void setWrapper(const BlockWrapper* wrapper) { m_wrapper = wrapper; }
    // Re-estimates every block for the content width and drops all boxes. The work is done when the layout
    // is next used, so that several configuration changes in a row estimate a large page once.
    void reset(qreal width, const EditorStyle& style);
    void apply(const Transaction& transaction);
    void invalidate(int index);
    void invalidateAll();

    int count() const
    {
        settle();
        return int(m_entries.size());
    }
    // The top of block index, relative to the first block's top; count() gives the total height.
    qreal top(int index);
    qreal height(int index) const
    {
        settle();
        return m_entries[std::size_t(index)].height;
    }
    // The block whose band holds y (clamped to the blocks).
    int indexAt(qreal y);
    // The wrapper's margins of a block.
    QMarginsF margins(int index) const
    {
        settle();
        return m_entries[std::size_t(index)].margins;
    }
    // The laid-out box of a block, laying it out when needed; its height becomes the measured one.
    const BlockBox& box(int index, const LayoutContext& context);
    bool isLaidOut(int index) const
    {
        settle();
        return bool(m_entries[std::size_t(index)].box);
    }
    int laidOutCount() const;
    // Drops boxes outside [first - keep, last + keep] once more than a few hundred are held.
    void evictOutside(int first, int last, int keep = 100);
    // Drops the boxes whose long texts laid out more since they were made, which changed their height, so
    // that they are made again (from the pieces laid out so far) at their new height. Answers their indexes.
    std::vector<int> dropGrownBoxes();
    // Lays out more of the long texts of the boxes held until the deadline; answers whether any is left.
    bool layOutLongTexts(QDeadlineTimer deadline);

private:
    struct Entry {
        std::unique_ptr<BlockBox> box;
        qreal height = 0;
        QMarginsF margins;
    };
    Entry estimate(int index) const;
    // Does a pending reset.
    void settle() const;

    const EditorState& m_state;
    const ComponentRegistry& m_registry;
    const BlockWrapper* m_wrapper = nullptr;
    const EditorStyle* m_style = nullptr;
    qreal m_width = 0;
    mutable std::vector<Entry> m_entries;
    mutable std::vector<qreal> m_tops;
    mutable bool m_topsDirty = true;
    mutable int m_boxes = 0;
    mutable bool m_resetPending = false;
};

} // namespace velumo::kit::richtext
