#pragma once
// The slash menu: a list of items (label, icon, keywords, action) shown under the caret after a "/" is
// typed. The text typed after the "/" filters the items: an item stays when a word of its label or one of
// its keywords starts with it (case ignored). Up and Down move the highlight, Enter or a click runs the
// highlighted item after removing the "/" and the typed text, Escape closes the menu and keeps the typed
// text. The menu closes by itself, keeping the text, when the caret leaves the typed text, nothing matches
// any more or white space is typed; Enter is then an ordinary Enter.
//
// A child of the editor's viewport: the editor keeps the keyboard focus and hands keys to the menu first.

#include "kit/richtext/model/position.h"

#include <QFrame>
#include <QIcon>
#include <functional>

namespace velumo::kit::richtext {

class EditorWidget;

struct SlashItem {
    QString label;
    // The icon, drawn highlighted or not.
    std::function<QIcon(bool highlighted)> icon;
    QStringList keywords;
    std::function<void(EditorWidget&)> action;
};

class SlashMenu : public QFrame {
    Q_OBJECT

public:
    explicit SlashMenu(EditorWidget& editor);

    // Opens for a "/" at position (the "/" is at position.offset).
    void open(QList<SlashItem> items, const Position& slash);
    void close();
    bool isOpen() const { return m_open; }
    // Re-reads the typed text after the editor's state changed; closes when it no longer applies.
    void sync();
    // Keys while open: answers whether the menu took the key.
    bool handleKey(QKeyEvent* event);

    QString query() const { return m_query; }
    QList<SlashItem> visibleItems() const;
    int currentIndex() const { return m_current; }
    // Runs a visible item.
    void choose(int index);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void filter();
    void place();
    int rowAt(QPoint point) const;

    EditorWidget& m_editor;
    QList<SlashItem> m_items;
    QList<int> m_visible;
    Position m_slash;
    QString m_query;
    int m_current = 0;
    bool m_open = false;
};

} // namespace velumo::kit::richtext
