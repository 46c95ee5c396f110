/*
 * Shows trash cards as a list view whose model keeps the texts, whose delegate paints them, and
 * whose own mouse handlers turn clicks into onTap or onRestore. Cards arrive either as a full list
 * or as a count with a function that makes each one when it is first asked for. The look is worked
 * out from the controller's style and the palette whenever it is needed, both for painting and for
 * geometry. Painting and hit testing share restoreRect, so the put-back link reacts where it is
 * drawn. Hover and selection are kept here and in the model, not in Qt's selection model.
 */
#include "ui/trash/trash_cards.h"

#include "l10n/l.h"
#include "ui/cards/page_card.h"
#include "ui/cards/page_text.h"
#include "ui/theme/palette.h"
#include "ui/trash/trash_look.h"
#include "ui/trash/trash_painters.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/hover_row.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/item_key.h"
#include "ui/widgets/screen_fonts.h"
#include "workspace/workspace_controller.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <optional>
#include <vector>

namespace velumo {

namespace {

// These measures are used both to size the link in restoreRect and to draw it in paintRestore; the
// two must stay in step or the label gets cut.
constexpr double kRestoreGap = 6;
constexpr double kRestorePaddingX = 6;
constexpr double kRestorePaddingY = 2;
constexpr double kGridBar = 6;
constexpr double kGridSquare = 8;
constexpr double kGridSquareGap = 5;

QFont restoreFont(const QFont& base, bool grid)
{
    return sizedFont(base, 11.5, grid ? 600 : 0);
}

double restoreHeight(const QFont& base)
{
    // Measured with the non-grid font for both kinds of theme, so the row height and the link's
    // box agree. A font height of 15.3 gives 16 + 2 × 2 = 20.
    return std::ceil(QFontMetricsF(restoreFont(base, false)).height()) + 2 * kRestorePaddingY;
}

// The card's box inside the row, and its content inside the card.
QRectF cardBox(const QRect& row, const TrashCardLook& look)
{
    return QRectF(row).marginsRemoved(QMarginsF(look.margins));
}

QRectF contentBox(const QRectF& card, const TrashCardLook& look)
{
    QRectF content = card.marginsRemoved(QMarginsF(look.padding));
    // The bar takes its width from the content, not from the card: with the card's left edge at 10
    // and a left padding of 12, the content starts at 22, or at 28 with a bar.
    if (look.bar)
        content.setLeft(content.left() + kGridBar);
    return content;
}

} // namespace

// ---- The cards' texts ----

class TrashCards::Model : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // A flat list: a valid parent is a card, and cards have no children.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= count)
            return {};
        if (role == ItemKeyRole)
            return card(index.row()).key;
        if (role == Qt::DisplayRole)
            return card(index.row()).title;
        return {};
    }

    // Makes the card on first use and keeps it, so make runs at most once per row between two
    // calls of set. The row must lie in 0 to count - 1; it is not checked here. The reference
    // holds until the next set replaces the vector.
    const TrashCardText& card(int row) const
    {
        std::optional<TrashCardText>& made = cards[std::size_t(row)];
        if (!made)
            made = make(row);
        return *made;
    }

    // Replaces the cards; resets the view only when the keys change.
    void set(QList<TrashCardText> next, const QString& nextSelected)
    {
        // Compared before take runs, because card(i) may still need the old make function to
        // produce an old card. The loop stops at the first differing key.
        bool same = next.size() == count;
        for (int i = 0; same && i < count; ++i)
            same = next.at(i).key == card(i).key;
        // Shared by both paths below, since a reset has to enclose the change of the data.
        // Dropping make is fine here as each slot is filled from the list.
        const auto take = [&] {
            count = int(next.size());
            make = nullptr;
            cards.assign(next.cbegin(), next.cend());
            restore = std::any_of(next.cbegin(), next.cend(), [](const TrashCardText& c) { return !c.restoreKey.isEmpty(); });
            selected = nextSelected;
        };
        // With the same keys in the same order the rows stay valid, so announcing changed data is
        // enough. An empty list has no last index to announce, hence the test of count.
        if (same) {
            take();
            if (count > 0)
                Q_EMIT dataChanged(index(0), index(count - 1));
            return;
        }
        beginResetModel();
        take();
        endResetModel();
    }

    void set(int nextCount, std::function<TrashCardText(int)> nextMake, const QString& nextSelected)
    {
        // Resets without comparing keys, as that would mean making all the cards at once.
        beginResetModel();
        count = nextCount;
        make = std::move(nextMake);
        cards.assign(std::size_t(nextCount), std::nullopt);
        // Not known without making the cards, so cardHeight leaves no room for the put-back link
        // in this mode.
        restore = false;
        selected = nextSelected;
        endResetModel();
    }

    int count = 0;
    // Makes the cards not yet made; none when all were given.
    std::function<TrashCardText(int)> make;
    // One slot per row, empty until the card is made; mutable because the const card() fills it.
    mutable std::vector<std::optional<TrashCardText>> cards;
    // Whether at least one card has a put-back link. All rows share one height, so a single such
    // card makes every row taller.
    bool restore = false;
    QString selected;
};

// ---- Painting a card ----

class TrashCards::Delegate : public QAbstractItemDelegate {
public:
    explicit Delegate(TrashCards* view) : QAbstractItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, m_view->cardHeight()}; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        const TrashCardText& text = m_view->m_model->card(row);
        const Palette& palette = *Palette::of(m_view);
        // Selection is matched by the card's id, while the model's keys identify rows and click
        // targets.
        const bool selected = text.id == m_view->m_model->selected;
        const bool hovered = m_view->m_hovered == row;
        const TrashStyle style = trashStyle(m_view->m_controller);
        const TrashCardLook look = trashCardLook(style, palette, hovered, selected);
        const QRectF card = cardBox(option.rect, look);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(look.fill);
        painter->drawRoundedRect(card, look.radius, look.radius);
        if (look.outline) {
            // The border painter gets only a size, so the origin is moved to the card's corner;
            // the inner save and restore keep that shift from the drawing that follows.
            painter->save();
            painter->translate(card.topLeft());
            paintDashedBorder(*painter, card.size(), *look.outline, look.radius, 1, look.dashedOutline, false);
            painter->restore();
        }
        if (look.bar)
            painter->fillRect(QRectF(card.left(), card.top(), kGridBar, card.height()), *look.bar);

        const PalettePtr ink = look.reink ? palette.onSel() : palette.self();
        PageCardText content;
        content.title = text.title;
        // The excerpt of a file is asked for at paint time, so rows that are not painted cost
        // nothing.
        content.excerpt = text.excerptFile.isEmpty() ? text.excerpt : trashExcerpt(text.excerptFile);
        content.time = formatTime(text.time, QDateTime::currentDateTime(), L::of(*m_view));
        content.format = text.format;
        content.selected = selected;
        content.fill = look.fill;
        content.folder = text.folder;
        if (text.folderIcon) {
            // Copied so that the icon callback holds a plain colour and no reference to the ink
            // palette.
            const QColor iconColor = ink->textSecondary;
            content.icon = [iconColor](QPainter& p, const QRectF& box) {
                paintIcon(p, Icon::folder, box, iconColor);
            };
        }
        paintPageCardText(*painter, contentBox(card, look), content, *ink, m_view);

        if (!text.restoreKey.isEmpty())
            paintRestore(*painter, m_view->restoreRect(row), palette, selected, hovered && m_view->m_hoveredRestore);
        painter->restore();
    }

private:
    void paintRestore(QPainter& painter, const QRectF& box, const Palette& palette, bool selected,
                      bool hovered) const
    {
        const std::optional<TrashGrid> grid = trashGridOf(palette);
        const QColor hoverFill = hoverRowLook(palette, false, hovered, SelectStyle::fill, false).fill;
        painter.setPen(Qt::NoPen);
        painter.setBrush(hoverFill);
        painter.drawRoundedRect(box, 4, 4);
        QColor color = palette.accent;
        if (grid)
            color = selected ? palette.selInk.value_or(palette.text) : grid->accent;
        // Walks x from left to right: with the box at 20 the label starts at 26, or in a grid
        // theme at 26 + 8 + 5 = 39, after the square.
        double x = box.left() + kRestorePaddingX;
        if (grid) {
            painter.fillRect(QRectF(x, box.center().y() - kGridSquare / 2, kGridSquare, kGridSquare), color);
            x += kGridSquare + kGridSquareGap;
        }
        // The pen was switched off for the hover fill; without setting it again the text would not
        // be drawn.
        painter.setPen(color);
        painter.setFont(restoreFont(m_view->font(), bool(grid)));
        painter.drawText(QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         L::of(*m_view).putBack());
    }

    TrashCards* m_view;
};

// ---- The view ----

TrashCards::TrashCards(WorkspaceController& controller, QWidget* parent)
    : QListView(parent), m_controller(controller), m_model(new Model(this))
{
    setUpCardList(this);
    setModel(m_model);
    setItemDelegate(new Delegate(this));
}

TrashCards::~TrashCards() = default;

void TrashCards::setCards(QList<TrashCardText> cards, const QString& selected)
{
    // Replacing the cards can reset the view and its scroll position. The offset is saved first,
    // the layout is run at once so that the scroll bar knows its new range, and only then is the
    // offset put back; the scroll bar clamps it if the list got shorter.
    const int offset = verticalScrollBar()->value();
    m_model->set(std::move(cards), selected);
    doItemsLayout();
    verticalScrollBar()->setValue(offset);
    viewport()->update();
}

void TrashCards::setCards(int count, std::function<TrashCardText(int row)> card, const QString& selected)
{
    const int offset = verticalScrollBar()->value();
    m_model->set(count, std::move(card), selected);
    doItemsLayout();
    verticalScrollBar()->setValue(offset);
    viewport()->update();
}

void TrashCards::setSelected(const QString& selected)
{
    if (selected == m_model->selected)
        return;
    // A repaint is enough: cardHeight measures the unselected look, so selecting a card moves
    // nothing.
    m_model->selected = selected;
    viewport()->update();
}

int TrashCards::count() const
{
    return m_model->count;
}

const TrashCardText& TrashCards::card(int row) const
{
    return m_model->card(row);
}

int TrashCards::cardHeight() const
{
    const TrashCardLook look = trashCardLook(trashStyle(m_controller), *Palette::of(this), false, false);
    double height = look.margins.top() + look.margins.bottom() + look.padding.top() + look.padding.bottom()
                    + pageCardTextHeight(font());
    if (m_model->restore)
        height += kRestoreGap + restoreHeight(font());
    return int(std::ceil(height));
}

// The link's box in viewport coordinates, below the card's text. It is empty for a card without a
// restoreKey and for a row out of range, so callers may pass the -1 of an invalid index.
QRectF TrashCards::restoreRect(int row) const
{
    if (row < 0 || row >= m_model->count || m_model->card(row).restoreKey.isEmpty())
        return {};
    const Palette& palette = *Palette::of(this);
    const TrashCardLook look = trashCardLook(trashStyle(m_controller), palette, false, false);
    const QRectF content = contentBox(cardBox(visualRect(m_model->index(row)), look), look);
    const bool grid = trashGridOf(palette).has_value();
    const double label = QFontMetricsF(restoreFont(font(), grid)).horizontalAdvance(L::of(*this).putBack());
    // A label 40.2 wide counts as 41, giving 12 + 41 = 53, or 66 in a grid theme with its square
    // and gap.
    const double width = 2 * kRestorePaddingX + (grid ? kGridSquare + kGridSquareGap : 0) + std::ceil(label);
    return QRectF(content.left(), content.top() + pageCardTextHeight(font()) + kRestoreGap, width, restoreHeight(font()));
}

// Finds the rectangle behind a key, which may name a card or its put-back link; an unknown key
// gives an empty one. The search goes row by row and makes cards not yet made until it finds a
// match.
QRect TrashCards::keyRect(const QString& key) const
{
    for (int row = 0; row < m_model->count; ++row) {
        const TrashCardText& card = m_model->card(row);
        if (card.key == key) {
            const TrashCardLook look = trashCardLook(trashStyle(m_controller), *Palette::of(this), false, false);
            return cardBox(visualRect(m_model->index(row)), look).toAlignedRect();
        }
        if (!card.restoreKey.isEmpty() && card.restoreKey == key)
            return restoreRect(row).toAlignedRect();
    }
    return {};
}

void TrashCards::setHovered(int row, bool restore)
{
    // Mouse moves come in quick succession, so the view is repainted only when the hovered row or
    // link changes.
    if (row == m_hovered && restore == m_hoveredRestore)
        return;
    m_hovered = row;
    m_hoveredRestore = restore;
    viewport()->update();
}

void TrashCards::mouseMoveEvent(QMouseEvent* event)
{
    // Off the cards the row is -1 and restoreRect is empty, so the hover is cleared.
    const int row = indexAt(event->pos()).row();
    setHovered(row, restoreRect(row).contains(event->pos()));
    event->accept();
}

void TrashCards::leaveEvent(QEvent* event)
{
    setHovered(-1, false);
    QListView::leaveEvent(event);
}

void TrashCards::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Remembers the row for the release; pressing another button stores -1 and so cancels a click
    // in progress. The base class is not called, which keeps Qt's own selection and dragging out
    // of it.
    m_pressed = event->button() == Qt::LeftButton ? indexAt(event->pos()).row() : -1;
}

void TrashCards::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const int row = indexAt(event->pos()).row();
    // A click needs press and release on the same row: pressing row 2 and releasing on row 3 does
    // nothing. The exchange clears the remembered row, so one press yields at most one click.
    if (row < 0 || row != std::exchange(m_pressed, -1))
        return;
    // The place of the release decides between link and card, and a click on the link does not
    // also count as a tap, even when onRestore is not set.
    if (restoreRect(row).contains(event->pos())) {
        if (onRestore)
            onRestore(row);
    } else if (onTap) {
        onTap(row);
    }
}

void TrashCards::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a quick pair as a double click. Treating it as a press lets the
    // following release count as a click of its own.
    mousePressEvent(event);
}

// Adds a pane that takes the column's spare height, with a centred label that the stretch below
// holds at the top. The label starts empty and belongs to the pane; the caller gets it back to set
// its text.
ElidedLabel* addEmptyCardsPane(QBoxLayout* column, const QString& objectName)
{
    auto* pane = new QWidget;
    auto* paneColumn = new QVBoxLayout(pane);
    paneColumn->setContentsMargins(16, 24, 16, 0);
    auto* text = new ElidedLabel(QString(), 13, pane);
    text->setObjectName(objectName);
    text->setTone(ElidedLabel::Tone::muted);
    text->setAlignment(Qt::AlignHCenter);
    paneColumn->addWidget(text);
    paneColumn->addStretch(1);
    column->addWidget(pane, 1);
    return text;
}

} // namespace velumo
