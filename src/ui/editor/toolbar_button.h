#pragma once
// The building blocks of both editors' toolbars: ToolbarButton (an icon button with a tooltip that is
// worked out when the pointer enters), ToolbarSeparator (a thin line that starts a new group), ToolbarWrap
// (the groups in one row, those that do not fit in a menu at its end, with the find box at the right),
// EditorTapRegion (a toolbar that never takes the focus from the editor it acts on), and widestText. UI
// thread only.

#include "ui/editor/editor_icons.h"
#include "ui/widgets/popup_menu.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QFont;

namespace velumo {

class HoverRow;

struct ToolbarButtonSpec {
    QString id;                            // the key is "fmt:" followed by it
    EditorIcon icon = EditorIcon::undo;
    QString label;
    std::optional<QString> shortcut;       // shown after the label in the tooltip
    std::function<void()> onPressed;       // none: the button is disabled
    bool active = false;                   // drawn selected, the icon in the text colour
    std::function<QString()> dynamicLabel; // asked each time the pointer enters; replaces the label
};

class ToolbarButton : public QWidget {
    Q_OBJECT

public:
    explicit ToolbarButton(ToolbarButtonSpec spec, QWidget* parent = nullptr);

    const ToolbarButtonSpec& spec() const { return m_spec; }
    // Takes a new spec (the button is rebuilt; the kept dynamic label stays).
    void setSpec(ToolbarButtonSpec spec);
    bool isButtonEnabled() const { return bool(m_spec.onPressed); }
    // The label as it would show now: the kept dynamic label, else the label.
    QString shownLabel() const;
    // The tooltip as it would show now: shownLabel(); then, with a shortcut, two spaces and the shortcut.
    QString toolTipText() const;
    // Asks the dynamic label again (the pointer entering does this).
    void refreshLabel();
    // Runs the action as a click would (nothing when disabled).
    void press();

protected:
    void enterEvent(QEvent* event) override;
    // A click sent to the button itself (tools and tests address it by its key) presses it, as one on
    // its content does.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuild();

    ToolbarButtonSpec m_spec;
    std::optional<QString> m_keptLabel;
    QWidget* m_content = nullptr;
};

// A 1 × 16 line in the palette's line colour with 6 on either side; in a ToolbarWrap it starts a group.
class ToolbarSeparator : public QWidget {
    Q_OBJECT

public:
    explicit ToolbarSeparator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What a drop-down of a toolbar offers: its entries (the current one checked) and what choosing one does.
// In the "more" menu the drop-down is a submenu of them.
struct ToolbarChoices {
    std::function<QList<MenuEntry>()> entries;
    std::function<void(const QString& value)> choose;
};

// Gives a toolbar's drop-down its choices; toolbarChoices answers them (none when it has none).
void setToolbarChoices(QWidget* item, ToolbarChoices choices);
std::shared_ptr<const ToolbarChoices> toolbarChoices(const QWidget* item);

// The toolbar's items in groups (each separator starts one; empty groups are dropped), in one row centred
// across, so that the toolbar is one row high at any width; the find box (optional) at the right, 8 from
// the groups and 2 lower than their top. 12 around on the left and right, 3 above and below. The row shows
// as many controls as its width holds, in their order: short of room, the least used leave first (images,
// dividers, tables and blocks before links, colours and the drop-downs; undo and the formatting marks
// last), and a separator shows only between shown controls of two groups. A "more" button (key
// "fmt:more", tooltip "More") then ends the row and opens a menu of the controls left out, a divider between
// groups: each button by its label with its keys in a column, checked while active (disabled ones left
// out); a drop-down with choices as a submenu of them; any other control (the colour button) by its
// accessible name, tooltip or label, opening its own popup from the "more" button.
class ToolbarWrap : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of the items and of the find box.
    ToolbarWrap(const QList<QWidget*>& items, QWidget* find = nullptr, QWidget* parent = nullptr);

    // The groups (for tests): each a widget holding its items in order.
    QList<QWidget*> groups() const { return m_groups; }
    // The controls the row leaves out (in the menu), in order; separators and spacers are not counted.
    QList<QWidget*> leftOut() const;
    QWidget* moreButton() const { return m_more; }
    // Opens the menu of the groups that do not fit.
    void openMore();

    // Where a popup of the item opens: the item while the row shows it, else the "more" button of its
    // toolbar (the item itself when it is in none).
    static QWidget* anchorFor(QWidget* item);

private:
    class Row;

    QList<QWidget*> m_groups;
    Row* m_row;
    QWidget* m_more;
};

// Holds a toolbar so that it belongs to the editor: its buttons never take the keyboard focus, so the
// editor keeps its caret, selection and focus while a button acts on it.
class EditorTapRegion : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of child.
    explicit EditorTapRegion(QWidget* child, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepFocusOut(QWidget* widget);
};

// The width of the widest of the texts on one line in the font, rounded up plus 1: for labels whose width
// must not change with their text (the heading menu).
qreal widestText(const QStringList& texts, const QFont& font);

} // namespace velumo
