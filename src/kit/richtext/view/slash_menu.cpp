/*
 * Shows the items that match the text typed behind a "/" and runs the chosen one. The document
 * itself holds the query: opening records where the "/" stands, and after a change of the editor's
 * state sync() reads the text between it and the caret again, filters, and moves or closes the
 * menu. Filtering keeps indices into the item list, so the highlight, the mouse rows and choosing
 * count in filtered rows, not in items. Choosing closes the menu first, then removes the typed
 * text, then runs the item's action.
 */
#include "kit/richtext/view/slash_menu.h"

#include "kit/richtext/view/editor_widget.h"
#include "kit/richtext/view/text_navigation.h"

#include <QKeyEvent>
#include <algorithm>
#include <QPainter>

namespace velumo::kit::richtext {

namespace {

constexpr int kRowHeight = 32;
constexpr int kWidth = 220;
constexpr int kMaxRows = 9;

} // namespace

SlashMenu::SlashMenu(EditorWidget& editor) : QFrame(editor.viewport()), m_editor(editor)
{
    setObjectName(QStringLiteral("slashMenu"));
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    hide();
}

void SlashMenu::open(QList<SlashItem> items, const Position& slash)
{
    m_items = std::move(items);
    m_slash = slash;
    m_query.clear();
    m_current = 0;
    m_open = true;
    // Filtering comes before placing because it resizes the menu and place() needs the final
    // height. The query is empty here, which matches any word.
    filter();
    place();
    show();
    raise();
}

void SlashMenu::close()
{
    if (!m_open)
        return;
    // The items, the query and the slash position stay as they are; choose() still reads them
    // after closing.
    m_open = false;
    hide();
}

QList<SlashItem> SlashMenu::visibleItems() const
{
    QList<SlashItem> items;
    for (int index : m_visible)
        items.append(m_items[index]);
    return items;
}

void SlashMenu::filter()
{
    m_visible.clear();
    const QString query = m_query.toLower();
    for (int i = 0; i < m_items.size(); ++i) {
        QStringList words = m_items[i].label.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& keyword : m_items[i].keywords)
            words.append(keyword.toLower());
        // "To-do list" gives the words "to-do" and "list" besides its keywords, so "li" and "ta"
        // (from "task") both find it.
        const bool match = std::any_of(words.cbegin(), words.cend(), [&](const QString& word) { return word.startsWith(query); });
        if (match)
            m_visible.append(i);
    }
    // A highlight on row 5 moves to row 1 when two matches remain, and to 0 when none do.
    m_current = std::clamp(m_current, 0, std::max(0, int(m_visible.size()) - 1));
    resize(sizeHint());
    update();
}

void SlashMenu::sync()
{
    if (!m_open)
        return;
    const auto& selection = m_editor.state().selection();
    const Node* node = m_editor.state().document().nodeAt(m_slash.path);
    if (!selection || !selection->isCollapsed() || selection->start.path != m_slash.path || !node) {
        close();
        return;
    }
    const QString text = node->delta().plainText();
    const int caret = selection->start.offset;
    // The caret must stand behind the "/": with the "/" at 4, a caret at 4 closes the menu. The
    // size check comes before at(), which needs a valid index.
    if (caret <= m_slash.offset || m_slash.offset >= text.size() || text.at(m_slash.offset) != QLatin1Char('/')) {
        close();
        return;
    }
    // In "abc /he" the "/" is at 4 and the caret at 7, so two characters from 5 on give "he".
    m_query = text.mid(m_slash.offset + 1, caret - m_slash.offset - 1);
    filter();
    // White space ends the query: the writer goes on writing text.
    if (m_visible.isEmpty() || std::any_of(m_query.cbegin(), m_query.cend(), [](QChar c) { return c.isSpace(); })) {
        close();
        return;
    }
    place();
}

bool SlashMenu::handleKey(QKeyEvent* event)
{
    if (!m_open)
        return false;
    switch (event->key()) {
    case Qt::Key_Up:
        // Adding the size first keeps the modulo from going negative: from row 0 of 4, (0 + 4 - 1)
        // % 4 wraps to 3.
        if (!m_visible.isEmpty())
            m_current = (m_current + int(m_visible.size()) - 1) % int(m_visible.size());
        update();
        return true;
    case Qt::Key_Down:
        if (!m_visible.isEmpty())
            m_current = (m_current + 1) % int(m_visible.size());
        update();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        choose(m_current);
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    default:
        return false;
    }
}

void SlashMenu::choose(int index)
{
    if (index < 0 || index >= m_visible.size())
        return;
    // A copy, since the action may open the menu again and replace m_items while it runs.
    const SlashItem item = m_items[m_visible[index]];
    close();
    EditorState& state = m_editor.state();
    // Remove the "/" and the typed query, then run the item as a change of its own.
    const Node* node = state.document().nodeAt(m_slash.path);
    if (node && state.isEditable()) {
        Transaction transaction = state.transaction();
        // The query "he" makes 3 characters with the "/"; the minimum keeps the deletion within
        // what the block has left from the "/" on.
        const int length = std::min(int(m_query.size()) + 1, textLength(*node) - m_slash.offset);
        transaction.deleteText(m_slash.path, m_slash.offset, length);
        transaction.setAfterSelection(Selection::collapsed(m_slash));
        state.apply(transaction);
    }
    if (item.action)
        item.action(m_editor);
}

void SlashMenu::place()
{
    const QList<QRectF> rects = m_editor.rangeRects(Selection::collapsed(m_slash));
    QPoint at(8, 8);
    if (!rects.isEmpty())
        at = rects.first().bottomLeft().toPoint() + QPoint(0, 4);
    const QRect area = parentWidget()->rect();
    if (at.y() + height() > area.bottom() && !rects.isEmpty())
        at.setY(int(rects.first().top()) - height() - 4);
    // The inner max keeps the upper bound from falling below 0 in a viewport narrower than the
    // menu, as clamp needs ordered bounds.
    at.setX(std::clamp(at.x(), 0, std::max(0, area.width() - width())));
    at.setY(std::max(0, at.y()));
    move(at);
}

QSize SlashMenu::sizeHint() const
{
    // Four pixels of margin above and below: one match gives a height of 40, nine or more give
    // 296.
    return QSize(kWidth, 8 + kRowHeight * std::clamp(int(m_visible.size()), 1, kMaxRows));
}

int SlashMenu::rowAt(QPoint point) const
{
    // Row 1 begins at y 36. The division rounds towards zero, so the upper margin counts as row 0.
    const int row = (point.y() - 4) / kRowHeight;
    return row >= 0 && row < m_visible.size() ? row : -1;
}

void SlashMenu::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    for (int row = 0; row < std::min(int(m_visible.size()), kMaxRows); ++row) {
        const SlashItem& item = m_items[m_visible[row]];
        const QRect rect(4, 4 + row * kRowHeight, width() - 8, kRowHeight);
        const bool highlighted = row == m_current;
        if (highlighted)
            painter.fillRect(rect, palette().color(QPalette::Highlight).lighter(180));
        if (item.icon)
            item.icon(highlighted).paint(&painter, QRect(rect.left() + 6, rect.center().y() - 9, 18, 18));
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(rect.adjusted(32, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, item.label);
    }
}

void SlashMenu::mousePressEvent(QMouseEvent* event)
{
    const int row = rowAt(event->pos());
    if (row >= 0)
        choose(row);
}

void SlashMenu::mouseMoveEvent(QMouseEvent* event)
{
    const int row = rowAt(event->pos());
    if (row >= 0 && row != m_current) {
        m_current = row;
        update();
    }
}

} // namespace velumo::kit::richtext
