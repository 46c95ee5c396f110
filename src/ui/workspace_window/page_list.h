#pragma once
// PageList: the middle pane of the workspace — a header with the listing's title and count, the pages of
// the selected folder, tag or saved view or the search results as cards (title, two-line excerpt, time,
// format badge and, outside folder mode, the folder), or an empty state that offers a new page, and a
// footer with "＋ New Page".
//
// The cards are a list view over a model of the listed pages, drawn by a delegate; only the cards in sight
// are painted, and a card's excerpt is read (at most 2 KB of its file, cached) when the card is first
// painted, so a folder of ten thousand pages opens as fast as a small one. The list writes nothing and
// keeps no selection of its own: a click goes to WorkspaceController::clickPage (Shift picks a run, Ctrl
// toggles a page among the picked ones), a secondary click opens the page menu, or the several-pages menu
// when it lands on one of several picked pages. When the controller's reveal counter moves, the selected
// card is brought into view: first a jump near it when it lies far away, then, if it is still not fully
// visible, a short scroll that puts it at 30 % of the height. There is no keyboard navigation.
//
// Keys: "pageList" (the pane), "pageCards" (the list view; each card's item key is "page:<path>"),
// "pageListTitle", "pageListCount", "emptyText", "emptyLink", "newPageButton". UI thread only.

#include <QWidget>

class QListView;
class QVariantAnimation;

namespace velumo {

class ElidedLabel;
class HoverRow;
class PageListModel;
class WorkspaceController;

class PageList : public QWidget {
    Q_OBJECT
public:
    explicit PageList(WorkspaceController& controller, QWidget* parent = nullptr);
    ~PageList() override;

    // Re-reads the controller and the theme.
    void sync();

    WorkspaceController& controller() const { return m_controller; }
    QListView* cards() const { return m_cards; }
    PageListModel* model() const { return m_model; }
    // The card of a page in the list view's viewport coordinates; empty when it is not listed.
    QRect cardRect(const QString& pageId) const;
    // The listed page ids in order.
    const QStringList& listedIds() const;
    // The height of one card, margins included.
    int cardHeight() const;

    // The duration of the reveal scroll (150 ms; 0 makes it instant, for tests and tools).
    void setRevealDuration(int ms) { m_revealMs = ms; }
    // Whether a reveal is scheduled or its scroll still runs.
    bool isRevealing() const;

private:
    class CardView;
    class Delegate;
    class EmptyState;

    void buildFrame();
    void scheduleReveal();
    void revealJump();
    void revealScroll();

    WorkspaceController& m_controller;
    PageListModel* m_model;
    QWidget* m_frame = nullptr;
    QWidget* m_column;
    ElidedLabel* m_title;
    ElidedLabel* m_count;
    QListView* m_cards;
    EmptyState* m_empty;
    HoverRow* m_newPage;
    QVariantAnimation* m_scroll;
    QString m_lookKey;
    int m_revealSerial = 0;
    bool m_listShown = false;
    int m_revealStep = 0;   // 0 none, 1 jump scheduled, 2 scroll scheduled
    int m_revealMs = 150;
};

} // namespace velumo
