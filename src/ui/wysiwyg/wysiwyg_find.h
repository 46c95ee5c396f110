#pragma once
// Find in page in the rich-text editor: the FindTarget over a page's PageEditorState.
//
// The query is the find box's text lower-cased; the matches are (node path, offset) pairs in document
// order, every node with text searched by the matching rule of find_match.h (a node's text is the
// concatenation of its runs). A new query searches and reveals its first match; every transaction of the
// state searches again keeping the current match's position, clamped to the new count; stepping wraps
// around and reveals. There is no open state: the target searches while the query is not empty.
//
// Showing the matches is the editor's: it paints each run through highlightFound with rangesIn(node),
// repaints the blocks `refreshed` names and scrolls to the block `revealRequested` names. exit() clears the
// query and selects the match last revealed (when it is still in the page).
//
// The state is borrowed; dispose() (or the state's destruction) ends the subscription. UI thread only.

#include "kit/richtext/model/node.h"
#include "kit/richtext/model/position.h"
#include "ui/editor/find_color.h"
#include "ui/editor/find_target.h"

#include <QHash>
#include <QPointer>
#include <optional>

namespace velumo {

class PageEditorState;

class WysiwygFind : public FindTarget {
    Q_OBJECT

public:
    struct Match {
        kit::richtext::Path path;
        int offset = 0;
        bool operator==(const Match&) const = default;
    };

    explicit WysiwygFind(PageEditorState& state, QObject* parent = nullptr);
    ~WysiwygFind() override;

    FindInput& input() override { return m_input; }
    FocusHandle& focus() override { return m_focus; }
    int count() const override { return int(m_matches.size()); }
    int index() const override { return m_index; }
    // Searches when the query holds text and nothing was found.
    void start() override;
    void next() override { step(1); }
    void previous() override { step(-1); }
    // Clears the query, gives up the find box's focus and selects the match last revealed, if any.
    void exit() override;
    void dispose() override;

    const QList<Match>& matches() const { return m_matches; }
    // The node's matches in match order, the one at index() marked current; empty when there are none.
    QList<FoundRange> rangesIn(const kit::richtext::Node& node) const;
    // The match last brought into view (path, offset, length), none after exit().
    std::optional<kit::richtext::Selection> pendingSelection() const;

Q_SIGNALS:
    // The highlights of these top-level blocks may have changed (by node id): the editor repaints them.
    void refreshed(const QList<quint64>& blocks);
    // The editor scrolls to this top-level block.
    void revealRequested(int block);
    // The find box let go of the focus after exit(): the editor takes it back.
    void exited();

private:
    void onInput();
    void search(bool keepIndex);
    void step(int delta);
    void reveal();
    void refresh(QList<quint64> before);
    QList<quint64> matchedBlocks() const;

    QPointer<PageEditorState> m_state;
    FindInput m_input;
    FocusHandle m_focus{QStringLiteral("find")};
    QMetaObject::Connection m_subscription;
    QString m_query;
    QList<Match> m_matches;
    // The matches of each node (by id): start offsets and their positions in m_matches.
    QHash<quint64, QList<QPair<int, int>>> m_byNode;
    int m_index = -1;
    struct Pending {
        kit::richtext::Path path;
        int offset = 0;
        int length = 0;
    };
    std::optional<Pending> m_pending;
    bool m_disposed = false;
};

} // namespace velumo
