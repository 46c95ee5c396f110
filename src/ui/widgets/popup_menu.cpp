/*
 * Shows popup menus and hands back the chosen value through a coroutine, empty when the menu
 * closes without a choice. showMenu() builds a PopupMenu and awaits the dialog service, which gets
 * it as a Question. Rows report hovering and clicks to their MenuBox, which highlights them, opens
 * a submenu box or calls choose(). Submenus pass choose() and dismissAll() up through m_opener
 * until the root PopupMenu finishes the question. A box needs layOut() before it is measured or
 * shown, and closing one takes its open submenu down too.
 */
#include "ui/widgets/popup_menu.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/color_math.h"
#include "ui/theme/palette.h"
#include "ui/theme/palette_zone.h"
#include "ui/widgets/dialog_service.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/popup_p.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace velumo {

namespace {

constexpr int kLabelPx = 13;
constexpr int kRowPadding = 16;
constexpr int kCheckSize = 15;
constexpr int kMarkGap = 12;
constexpr int kShortcutGap = 24;
constexpr int kDividerHeight = 9;
constexpr int kMenuPadding = 6;
constexpr int kMinMenuWidth = 112;
constexpr int kMaxMenuWidth = 320;

QFont labelFont(const QWidget* widget)
{
    QFont font = widget->font();
    font.setPixelSize(kLabelPx);
    return font;
}

// The columns the rows of one menu share at their right: the keys, then the slot of the check mark or the
// submenu arrow.
struct RowColumns {
    int shortcutWidth = 0;   // 0: no row shows keys
    bool markSlot = false;

    // The row width that shows a label `label` wide whole beside the columns.
    int rowWidth(int label) const
    {
        // Mirrors the subtractions in MenuRow::paintEvent(). A label 80 wide with keys 50 wide and
        // a mark slot needs 32 + 80 + 2 + 24 + 50 + 12 + 15 = 215; painting a row of that width
        // leaves 84 for the label, so it is not elided.
        return kRowPadding * 2 + label + 2 + (shortcutWidth > 0 ? kShortcutGap + shortcutWidth : 0)
            + (markSlot ? kMarkGap + kCheckSize : 0);
    }
};

// One item row: label, keys, check mark or submenu arrow; highlighted under the pointer or by the keyboard.
class MenuRow : public QWidget {
public:
    MenuRow(const MenuEntry& entry, int height, QWidget* parent) : QWidget(parent), m_entry(entry)
    {
        setObjectName(entry.value);
        setFixedHeight(height);
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
    }

    const MenuEntry& entry() const { return m_entry; }
    bool opensSubmenu() const { return !m_entry.submenu.isEmpty(); }
    int labelWidth() const { return QFontMetrics(labelFont(this)).horizontalAdvance(m_entry.label); }
    int shortcutWidth() const
    {
        return m_entry.shortcut.isEmpty() ? 0 : QFontMetrics(labelFont(this)).horizontalAdvance(m_entry.shortcut);
    }
    // Check and arrow share one slot: a checked row that also opens a submenu shows the check.
    bool hasMark() const { return m_entry.checked || opensSubmenu(); }
    void setColumns(RowColumns columns)
    {
        m_columns = columns;
        update();
    }

    void setHighlighted(bool on)
    {
        if (on != m_highlighted) {
            m_highlighted = on;
            update();
        }
    }
    bool isHighlighted() const { return m_highlighted; }

    std::function<void(MenuRow*)> onHover;
    std::function<void(MenuRow*)> onClick;

protected:
    void enterEvent(QEvent*) override
    {
        if (onHover)
            onHover(this);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && onClick)
            onClick(this);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const Palette& palette = *Palette::of(this);
        if (m_highlighted) {
            const Theme* theme = Theme::of(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme ? theme->hoverColor : palette.hover);
            painter.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 4, 4);
        }
        painter.setFont(labelFont(this));
        // The columns are taken off the right edge inwards, mark then keys, at widths shared by
        // the whole menu so that they line up; the label gets what is left.
        QRect text = rect().adjusted(kRowPadding, 0, -kRowPadding, 0);
        if (m_columns.markSlot) {
            const QRect mark(text.right() - kCheckSize + 1, (height() - kCheckSize) / 2, kCheckSize, kCheckSize);
            if (m_entry.checked)
                paintIcon(painter, Icon::check, QRectF(mark), palette.accent);
            else if (opensSubmenu())
                paintIcon(painter, Icon::chevronRight, QRectF(mark), palette.textSecondary);
            text.setRight(mark.left() - kMarkGap);
        }
        if (m_columns.shortcutWidth > 0) {
            const QRect keys(text.right() - m_columns.shortcutWidth + 1, 0, m_columns.shortcutWidth, height());
            painter.setPen(palette.textSecondary);
            painter.drawText(keys, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, m_entry.shortcut);
            text.setRight(keys.left() - kShortcutGap);
        }
        painter.setPen(m_entry.danger ? palette.accentOn(palette.raised) : palette.text);
        // Matters when the box was capped at kMaxMenuWidth: the label is the part that gives way.
        const QString shown = painter.fontMetrics().elidedText(m_entry.label, Qt::ElideRight, text.width());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    }

private:
    MenuEntry m_entry;
    RowColumns m_columns;
    bool m_highlighted = false;
};

// A one-pixel line across the middle, inset by 8 at both ends. It is not a MenuRow, so the arrow
// keys pass over it.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(kDividerHeight); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(8, height() / 2, width() - 16, 1), Palette::of(this)->line);
    }
};

// A box of menu rows: the menu itself, or a submenu opened from one of its rows (`opener`).
class MenuBox : public PopupFrame {
public:
    MenuBox(QWidget* parent, const QList<MenuEntry>& entries, int rowHeight, int minWidth, MenuBox* opener)
        : PopupFrame(parent), m_opener(opener), m_minWidth(std::max(minWidth, kMinMenuWidth))
    {
        // Moves over the menu a submenu opened from reach the submenu, which holds the pointer.
        setMouseTracking(true);
        auto* layout = new QVBoxLayout(content());
        layout->setContentsMargins(0, kMenuPadding, 0, kMenuPadding);
        layout->setSpacing(0);
        for (const MenuEntry& entry : entries) {
            switch (entry.kind) {
            case MenuEntry::Kind::divider:
                layout->addWidget(new Divider(content()));
                break;
            case MenuEntry::Kind::custom: {
                // The widget gets a callback that ends the whole menu. It goes into m_customs, not
                // m_rows, so it counts for the width but is not reached by the arrow keys.
                QWidget* custom = entry.build(content(), [this](const QString& value) { choose(value); });
                layout->addWidget(custom);
                m_customs.append(custom);
                break;
            }
            case MenuEntry::Kind::item: {
                auto* row = new MenuRow(entry, rowHeight, content());
                row->onHover = [this](MenuRow* hovered) { hover(hovered); };
                row->onClick = [this](MenuRow* clicked) { activate(clicked, false); };
                m_rows.append(row);
                layout->addWidget(row);
                break;
            }
            }
        }
    }

    // Ends the whole menu with the value.
    virtual void choose(const QString& value) { m_opener->choose(value); }
    // Closes the whole menu without an answer.
    virtual void dismissAll() { m_opener->dismissAll(); }

    // Gives the rows their shared columns and the box its width, once the rows have their final fonts.
    void layOut()
    {
        // Polishing settles the fonts; measuring before it could give widths for the wrong one.
        ensurePolished();
        RowColumns columns;
        int label = 0;
        for (MenuRow* row : std::as_const(m_rows)) {
            row->ensurePolished();
            label = std::max(label, row->labelWidth());
            columns.shortcutWidth = std::max(columns.shortcutWidth, row->shortcutWidth());
            columns.markSlot = columns.markSlot || row->hasMark();
        }
        // The widest label and the widest keys may come from different rows, so both maxima are
        // needed before the rows get their columns.
        int natural = m_rows.isEmpty() ? 0 : columns.rowWidth(label);
        for (MenuRow* row : std::as_const(m_rows))
            row->setColumns(columns);
        for (QWidget* custom : std::as_const(m_customs))
            natural = std::max(natural, custom->sizeHint().width());
        // The minimum wins over the cap: a natural width of 400 is cut to 320, but a drop-down
        // asking for at least 360 gets 360.
        content()->setFixedWidth(std::max(m_minWidth, std::min(natural, kMaxMenuWidth)));
    }

    // Keeps at most one row highlighted; current() reads the keyboard position back from these
    // flags. An index of -1 clears them.
    void highlight(qsizetype index)
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            m_rows[i]->setHighlighted(i == index);
    }

protected:
    // Takes an open submenu down with this box, then lets the opener drop its pointers to it.
    void closed() override
    {
        closeSubmenu();
        if (m_opener)
            m_opener->submenuClosed(this);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Down:
            // With nothing highlighted current() is -1, so Down starts at row 0; from the last of
            // three rows (2 + 1) % 3 wraps to 0. The empty case is split off because the remainder
            // would divide by zero.
            highlight(m_rows.isEmpty() ? -1 : (current() + 1) % m_rows.size());
            return;
        case Qt::Key_Up:
            highlight(m_rows.isEmpty() ? -1 : (current() <= 0 ? m_rows.size() - 1 : current() - 1));
            return;
        case Qt::Key_Right:
            if (current() >= 0 && m_rows[current()]->opensSubmenu())
                activate(m_rows[current()], true);
            return;
        case Qt::Key_Left:
            if (m_opener)
                dismiss();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (current() >= 0)
                activate(m_rows[current()], true);
            return;
        default:
            // Esc is handled there and closes this box alone, so in a submenu it goes back one
            // level.
            PopupFrame::keyPressEvent(event);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (!m_opener || rect().contains(event->pos())) {
            PopupFrame::mousePressEvent(event);
            return;
        }
        // Outside a submenu: on the menu it opened from, only the submenu closes; anywhere else, the menu.
        event->accept();
        if (m_opener->geometry().contains(event->globalPos()))
            dismiss();
        else
            dismissAll();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        // The pointer back over another row of the menu this submenu opened from.
        if (m_opener && !rect().contains(event->pos()))
            if (MenuRow* row = m_opener->rowAt(event->globalPos()); row && row != m_opener->m_submenuRow)
                m_opener->hover(row);
        // hover() may have dismissed this very box; Qt leaves the deletion for WA_DeleteOnClose to
        // the event loop, so the object is still there.
        PopupFrame::mouseMoveEvent(event);
    }

    QList<MenuRow*> m_rows;

private:
    int current() const
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i]->isHighlighted())
                return int(i);
        }
        return -1;
    }

    MenuRow* rowAt(QPoint global) const
    {
        for (MenuRow* row : m_rows)
            if (row->isVisible() && QRect(row->mapToGlobal(QPoint(0, 0)), row->size()).contains(global))
                return row;
        return nullptr;
    }

    // The window the menu stays inside, in global coordinates.
    QRect area() const { return m_opener ? m_opener->area() : windowRect(); }

    void hover(MenuRow* row)
    {
        highlight(m_rows.indexOf(row));
        if (row->opensSubmenu())
            openSubmenu(row, false);
        else
            closeSubmenu();
    }

    // Shared by clicks and keys; byKeyboard decides whether an opened submenu takes the focus and
    // highlights its first row.
    void activate(MenuRow* row, bool byKeyboard)
    {
        highlight(m_rows.indexOf(row));
        if (row->opensSubmenu())
            openSubmenu(row, byKeyboard);
        else
            choose(row->entry().value);
    }

    // Opens the row's submenu beside the box (on its left when the window has no room on its right), its
    // first row level with the row; with `selectFirst` that row is highlighted and the submenu takes the keys.
    void openSubmenu(MenuRow* row, bool selectFirst)
    {
        // The submenu of this row may already be open from hovering; then it is kept, and at most
        // the focus and highlight change.
        if (!m_submenu || m_submenuRow != row) {
            closeSubmenu();
            auto* submenu = new MenuBox(this, row->entry().submenu, row->height(), 0, this);
            submenu->setAttribute(Qt::WA_DeleteOnClose);
            submenu->layOut();
            const QSize size = submenu->boxSize();
            // area() goes up to the root menu, because a submenu's parent is the box that opened
            // it and its own windowRect() would give that box.
            const QRect window = area();
            const QPoint box = content()->mapToGlobal(QPoint(0, 0));
            QPoint at(box.x() + content()->width() + 2, row->mapToGlobal(QPoint(0, 0)).y() - kMenuPadding);
            // With this box at x 500 and 200 wide, at.x is 702. For a submenu 160 wide in a window
            // whose right edge is 799, 862 passes 791, so it moves to 500 - 160 - 2 = 338.
            if (at.x() + size.width() > window.right() - 8)
                at.setX(box.x() - size.width() - 2);
            // max() is outermost, so a submenu too tall for the window keeps its top inside.
            at.setY(std::max(window.top() + 8, std::min(at.y(), window.bottom() - 8 - size.height())));
            m_submenu = submenu;
            m_submenuRow = row;
            submenu->showAt(at);
            // showAt() gave the submenu the focus; one opened by the pointer hands it back to this
            // box.
            if (!selectFirst)
                setFocus(Qt::PopupFocusReason);
        }
        if (selectFirst) {
            m_submenu->setFocus(Qt::PopupFocusReason);
            m_submenu->highlight(0);
        }
    }

    void closeSubmenu()
    {
        if (MenuBox* submenu = m_submenu.data())
            submenu->dismiss();
    }

    void submenuClosed(MenuBox* submenu)
    {
        // Ignores a box that is no longer the current submenu, so its closing cannot clear the
        // pointers to a newer one.
        if (m_submenu != submenu)
            return;
        m_submenu = nullptr;
        m_submenuRow = nullptr;
        // When this box is closing as well it is no longer visible and must not take the focus.
        if (isVisible())
            setFocus(Qt::PopupFocusReason);
    }

    // Null in the root menu, which therefore has to override choose() and dismissAll().
    MenuBox* m_opener;
    QList<QWidget*> m_customs;
    int m_minWidth;
    // A guarded pointer, since the submenu is deleted after closing; m_submenuRow is set and
    // cleared along with it.
    QPointer<MenuBox> m_submenu;
    MenuRow* m_submenuRow = nullptr;
};

// The entries (submenus' included) in order, each with a callback.
void forEachItem(const QList<MenuEntry>& entries, const std::function<void(const MenuEntry&)>& visit)
{
    for (const MenuEntry& entry : entries) {
        // A parent comes before its submenu's entries. Dividers and custom entries are visited
        // too, so callbacks test the kind.
        visit(entry);
        forEachItem(entry.submenu, visit);
    }
}

// The root box in its second role as a Question: info() lists the possible answers, present()
// shows the menu and respond() answers it without a click. Choosing and closing both end in
// finish().
class PopupMenu : public MenuBox, public Question {
public:
    PopupMenu(QWidget* parent, const QList<MenuEntry>& entries, int rowHeight, int minWidth, QPoint anchor)
        : MenuBox(parent, entries, rowHeight, minWidth, nullptr), m_entries(entries), m_anchor(anchor)
    {
    }

    QuestionInfo info() const override
    {
        QuestionInfo info;
        info.kind = QuestionKind::menu;
        forEachItem(m_entries, [&info](const MenuEntry& entry) {
            if (entry.kind == MenuEntry::Kind::item && entry.submenu.isEmpty())
                info.choices.append(entry.value);
            else if (entry.kind == MenuEntry::Kind::custom)
                info.choices.append(entry.customValues);
        });
        return info;
    }

    void present() override
    {
        // popupAt() measures the box, so the width has to be fixed first.
        layOut();
        popupAt(m_anchor);
    }

    void respond(const DialogAnswer& answer) override
    {
        // An answer may give an item's value or its label, and the value is what is returned. The
        // first match in menu order wins; an answer that matches nothing closes the menu like a
        // dismissal.
        std::optional<QString> chosen;
        if (answer) {
            forEachItem(m_entries, [&](const MenuEntry& entry) {
                if (chosen)
                    return;
                if (entry.kind == MenuEntry::Kind::item && entry.submenu.isEmpty() && (entry.value == *answer || entry.label == *answer))
                    chosen = entry.value;
                else if (entry.kind == MenuEntry::Kind::custom && entry.customValues.contains(*answer))
                    chosen = *answer;
            });
        }
        if (chosen)
            choose(*chosen);
        else
            dismissAll();
    }

    void choose(const QString& value) override
    {
        // The value has to go first: dismiss() runs closed(), which finishes with nullopt.
        finish(value);
        dismiss();
    }

    void dismissAll() override { dismiss(); }

protected:
    void closed() override
    {
        MenuBox::closed();
        finish(std::nullopt);
    }

private:
    QList<MenuEntry> m_entries;
    QPoint m_anchor;
};

// The entries are taken by value because the coroutine stays suspended while the menu is open, and
// a reference could dangle by then.
QCoro::Task<std::optional<QString>> showMenu(QWidget* context, QPoint anchor, QList<MenuEntry> entries, int rowHeight,
                                             int minWidth)
{
    QWidget* outer = PaletteZone::outer(context);
    auto* menu = new PopupMenu(outer, entries, rowHeight, minWidth, anchor);
    DialogService& dialogs = DialogService::of(context);
    co_return co_await dialogs.ask(menu, menu);
}

} // namespace

MenuEntry menuItem(QString value, QString label, bool danger)
{
    MenuEntry entry;
    entry.value = std::move(value);
    entry.label = std::move(label);
    entry.danger = danger;
    return entry;
}

MenuEntry menuDivider()
{
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::divider;
    return entry;
}

// `values` is what info() offers and respond() accepts; what the widget itself passes to its
// callback is not checked against it.
MenuEntry menuCustom(std::function<QWidget*(QWidget* parent, MenuEntry::Choose choose)> build, QStringList values)
{
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::custom;
    entry.build = std::move(build);
    entry.customValues = std::move(values);
    return entry;
}

QPoint popupMenuPosition(QPoint anchor, QSize size, QRect window)
{
    // Shifts the popup to stay 8 pixels inside the window. In a window from 0 to 800, a menu 200
    // wide anchored at 700 has high = 592 and lands there. One 900 wide gives high = -108, and the
    // outer max() puts it at 8, so its start stays visible.
    const auto fit = [](int value, int extent, int start, int length) {
        const int high = start + length - extent - 8;
        return std::max(start + 8, std::min(value, high));
    };
    return {fit(anchor.x(), size.width(), window.left(), window.width()),
            fit(anchor.y(), size.height(), window.top(), window.height())};
}

QCoro::Task<std::optional<QString>> showContextMenu(QWidget* context, QPoint position, QList<MenuEntry> entries)
{
    // The minimum of 0 is raised to kMinMenuWidth by MenuBox. The position is in global
    // coordinates, like the window rectangle it is fitted into.
    return showMenu(context, position, std::move(entries), 32, 0);
}

QCoro::Task<std::optional<QString>> showDropDown(QWidget* context, QRect anchor, QList<MenuEntry> entries,
                                                 DropDownOptions options)
{
    // QRect::bottom() is the last row inside the rectangle, so + 1 starts the menu directly below:
    // top 10 and height 30 give 39, and the menu is anchored at 40.
    return showMenu(context, QPoint(anchor.left(), anchor.bottom() + 1), std::move(entries), options.rowHeight,
                    options.minWidth);
}

} // namespace velumo
