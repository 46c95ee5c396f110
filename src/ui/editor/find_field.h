#pragma once
// FindField: the find box at the right end of every editor toolbar, over one FindTarget. It shows the
// target's query in a text field (150 wide, 230 while focused or holding text, changing over 150 ms) and,
// while the query holds text, the counter ("3/12", or "No results" in the accent), the previous and next
// buttons (disabled below one match) and a close button. Enter steps to the next match, Shift+Enter to the
// previous one, Esc clears the query or leaves find; none of them while an input method is composing. The
// field gaining focus starts the target. The box is skipped by Tab.
//
// Keys: "findField" (the text field), "findCount", "findPrev", "findNext", "findClose". UI thread only.

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPropertyAnimation;

namespace velumo {

class FindTarget;
class HoverRow;
class ToneLabel;

class FindField : public QWidget {
    Q_OBJECT

public:
    // Collapsed, at least this wide and wider when the hint needs it in the theme's font; expanded, this.
    static constexpr int kCollapsedWidth = 150;
    static constexpr int kExpandedWidth = 230;
    static constexpr int kHeight = 26;

    explicit FindField(FindTarget* target, QWidget* parent = nullptr);
    ~FindField() override;

    FindTarget* target() const { return m_target; }
    // Moves to another target (the listeners move with it).
    void setTarget(FindTarget* target);
    QLineEdit* field() const { return m_field; }
    // The width the box is changing to (or has): collapsed or expanded.
    int targetWidth() const { return m_expanded ? kExpandedWidth : collapsedWidth(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void sync();
    void retranslate();
    // The collapsed width: kCollapsedWidth, or what the whole hint needs, up to kExpandedWidth.
    int collapsedWidth() const;
    // Takes the collapsed width at once while collapsed and not animating.
    void fitCollapsed();
    bool handleKey(QKeyEvent* event);

    QPointer<FindTarget> m_target;
    QLineEdit* m_field;
    ToneLabel* m_count;
    HoverRow* m_previous;
    HoverRow* m_next;
    HoverRow* m_close;
    QWidget* m_extras;
    QPropertyAnimation* m_widthAnimation;
    bool m_expanded = false;
    bool m_syncing = false;
};

} // namespace velumo
