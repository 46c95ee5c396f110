/*
 * Turns the find box's query into a list of matches and keeps track of the current one. Input
 * changes, transactions and start() lead to search(), which rebuilds the match list and the
 * per-node table in one pass, picks the index and lets refresh() name the blocks to repaint. A new
 * query or a step also goes through reveal(), which stores the shown range in m_pending. That
 * range outlives the match list, so exit() can still select it once the query is gone.
 */
#include "ui/wysiwyg/wysiwyg_find.h"

#include "ui/editor/find_match.h"
#include "ui/wysiwyg/wysiwyg_document.h"

#include <QSet>
#include <algorithm>

namespace velumo {

namespace rt = kit::richtext;

namespace {

// Depth first from the root's children, each node before its children.
void collect(const rt::Node& node, rt::Path& path, const QString& query, QList<WysiwygFind::Match>& matches,
             QHash<quint64, QList<QPair<int, int>>>& byNode)
{
    // One path object serves the whole walk: each index is appended before descending and removed
    // after, so a match stores its own copy. The second child of the third block is searched with
    // path {2, 1}.
    for (int i = 0; i < node.childCount(); ++i) {
        const rt::Node& child = *node.child(i);
        path.append(i);
        if (child.hasDelta()) {
            for (const int at : findMatches(query, child.delta().plainText())) {
                // The list's size before the append is the index this match is about to get, so
                // the two lines must keep this order.
                byNode[child.id()].append({at, int(matches.size())});
                matches.append({path, at});
            }
        }
        collect(child, path, query, matches, byNode);
        path.removeLast();
    }
}

} // namespace

WysiwygFind::WysiwygFind(PageEditorState& state, QObject* parent) : FindTarget(parent), m_state(&state)
{
    m_subscription = connect(&state, &rt::EditorState::transactionEvent, this,
                             [this](rt::TransactionTime time, const rt::Transaction&) {
                                 if (time == rt::TransactionTime::after && !m_query.isEmpty())
                                     search(true);
                             });
    connect(&m_input, &FindInput::changed, this, &WysiwygFind::onInput);
    relayChanges();
}

WysiwygFind::~WysiwygFind()
{
    dispose();
}

void WysiwygFind::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    disconnect(m_subscription);
    disconnect(&m_input, nullptr, this, nullptr);
    disconnect(&m_focus, nullptr, this, nullptr);
}

void WysiwygFind::onInput()
{
    const QString query = m_input.text().toLower();
    // Both sides are lower-cased, so a change of letter case alone neither searches again nor
    // moves the current match.
    if (query == m_query)
        return;
    m_query = query;
    search(false);
}

void WysiwygFind::start()
{
    if (!m_query.isEmpty() && m_matches.isEmpty())
        search(false);
}

void WysiwygFind::search(bool keepIndex)
{
    // Read before the lists are cleared, so that blocks losing their last match are repainted too.
    const QList<quint64> before = matchedBlocks();
    const int previous = m_index;
    m_matches.clear();
    m_byNode.clear();
    if (m_state && !m_query.isEmpty()) {
        rt::Path path;
        collect(m_state->document().root(), path, m_query, m_matches, m_byNode);
    }
    const int found = count();
    // After an edit the old index is kept within the new count: index 4 with 3 matches left
    // becomes 2, and -1 becomes 0 when matches appear again.
    if (found == 0)
        m_index = -1;
    else if (keepIndex)
        m_index = std::clamp(previous, 0, found - 1);
    else
        m_index = 0;
    refresh(before);
    if (!keepIndex)
        reveal();
}

void WysiwygFind::step(int delta)
{
    const int found = count();
    if (found == 0)
        return;
    const QList<quint64> before = matchedBlocks();
    // The remainder of a negative number is negative in C++, hence the added count: from index 0
    // of 3, a step of -1 gives (-1 + 3) % 3 = 2.
    m_index = ((m_index + delta) % found + found) % found;
    refresh(before);
    reveal();
}

void WysiwygFind::reveal()
{
    if (m_index < 0 || m_index >= count())
        return;
    const Match& match = m_matches.at(m_index);
    m_pending = Pending{match.path, match.offset, int(m_query.size())};
    Q_EMIT revealRequested(match.path.first());
}

QList<quint64> WysiwygFind::matchedBlocks() const
{
    QList<quint64> blocks;
    if (!m_state)
        return blocks;
    // Matches come in document order, so those of one top-level block are adjacent and comparing
    // with the last index is enough to list it once.
    int last = -1;
    for (const Match& match : m_matches) {
        if (match.path.first() == last)
            continue;
        last = match.path.first();
        if (const rt::Node* block = m_state->document().root().child(last))
            blocks.append(block->id());
    }
    return blocks;
}

void WysiwygFind::refresh(QList<quint64> before)
{
    // The blocks that showed matches and those that show them now; ids stay valid across edits.
    const QList<quint64> now = matchedBlocks();
    QSet<quint64> seen(before.begin(), before.end());
    for (const quint64 id : now)
        if (!seen.contains(id))
            before.append(id);
    if (!before.isEmpty())
        Q_EMIT refreshed(before);
    Q_EMIT changed();
}

QList<FoundRange> WysiwygFind::rangesIn(const rt::Node& node) const
{
    QList<FoundRange> ranges;
    const auto found = m_byNode.constFind(node.id());
    if (found == m_byNode.constEnd())
        return ranges;
    const int length = int(m_query.size());
    for (const auto& [start, position] : *found)
        ranges.append({start, start + length, position == m_index});
    return ranges;
}

std::optional<rt::Selection> WysiwygFind::pendingSelection() const
{
    if (!m_pending)
        return std::nullopt;
    return rt::Selection::single(m_pending->path, m_pending->offset, m_pending->offset + m_pending->length);
}

void WysiwygFind::exit()
{
    // Cleared before m_pending is taken: a search for an empty query leaves the index at -1, and
    // reveal() then returns without touching m_pending.
    m_input.clear();
    m_focus.unfocus();
    const std::optional<Pending> pending = std::exchange(m_pending, std::nullopt);
    if (!m_state)
        return;
    const rt::Document& document = m_state->document();
    std::optional<rt::Selection> selection;
    // The page may have changed since the match was revealed: select it only while it is still there.
    if (pending) {
        const rt::Node* node = document.root().descendant(pending->path);
        if (node && node->hasDelta() && pending->offset + pending->length <= node->delta().length())
            selection = rt::Selection::single(pending->path, pending->offset, pending->offset + pending->length);
    }
    if (!selection)
        selection = m_state->selection();
    // With neither a match nor a selection to go back to, the caret goes to the start of the first
    // block.
    if (!selection && !document.blocks().empty())
        selection = rt::Selection::collapsed({{0}, 0});
    if (selection)
        m_state->setSelection(*selection, rt::SelectionReason::uiEvent);
    Q_EMIT exited();
}

} // namespace velumo
