/*
 * Shows the controller's trash entries as cards and turns taps into selecting, putting back or
 * emptying. State flows one way: sync() rereads the entries, the texts, the read-only state and
 * the style, and rebuilds the cards from them, while user actions go to the controller and come
 * back through its signals and syncLater(). Putting back and emptying run as coroutines that ask
 * first and go on only if the pane still exists. The style switcher is the one part that sync()
 * keeps while its key stays the same.
 */
#include "ui/trash/trash_list.h"

#include "l10n/l.h"
#include "ui/actions/actions.h"
#include "ui/editor/paper_switcher.h"
#include "ui/theme/palette.h"
#include "ui/trash/trash_cards.h"
#include "ui/trash/trash_look.h"
#include "ui/trash/trash_painters.h"
#include "ui/trash/trash_texts.h"
#include "ui/widgets/bottom_bar.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/hover_row.h"
#include "ui/widgets/screen_fonts.h"
#include "workspace/workspace_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace velumo {

TrashList::TrashList(WorkspaceController& controller, QWidget* parent) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("trashList"));
    auto* column = new QVBoxLayout(this);
    // The right border.
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(18, 14, 18, 10);
    headerLine->setSpacing(8);
    m_title = new ElidedLabel(QString(), 0, header);
    m_title->setObjectName(QStringLiteral("trashTitle"));
    m_title->setFont(sizedFont(font(), 15, 600));
    m_count = new ElidedLabel(QString(), 12, header);
    m_count->setObjectName(QStringLiteral("trashItemCount"));
    m_count->setTone(ElidedLabel::Tone::muted);
    m_count->setAlignment(Qt::AlignRight);
    headerLine->addWidget(m_title, 0, Qt::AlignBottom);
    headerLine->addWidget(m_count, 1, Qt::AlignBottom);
    column->addWidget(header);

    m_cards = new TrashCards(controller, this);
    m_cards->setObjectName(QStringLiteral("trashCards"));
    m_cards->onTap = [this](int row) { m_controller.selectTrashItem(m_cards->card(row).id); };
    // Put Back asks before it acts, so it goes through putBack() and not straight to the
    // controller as a tap does.
    m_cards->onRestore = [this](int row) { putBack(row); };
    column->addWidget(m_cards, 1);

    m_emptyText = addEmptyCardsPane(column, QStringLiteral("trashEmptyText"));

    auto* emptyLabel = new ElidedLabel(QString(), 12);
    emptyLabel->setTone(ElidedLabel::Tone::accent);
    m_emptyTrash = new HoverRow(emptyLabel);
    m_emptyTrash->setObjectName(QStringLiteral("emptyTrashButton"));
    m_emptyTrash->setPadding(QMargins(6, 3, 6, 3));
    m_emptyTrash->setRadius(6);
    m_emptyTrash->setCursor(Qt::PointingHandCursor);
    connect(m_emptyTrash, &HoverRow::tapped, this, &TrashList::emptyTrash);
    m_footer = new QWidget;
    auto* footerLine = new QHBoxLayout(m_footer);
    footerLine->setContentsMargins(0, 0, 0, 0);
    footerLine->addWidget(m_emptyTrash, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The stretch holds the button at the left; syncSwitcher() appends the switcher after it,
    // which puts that at the right end.
    footerLine->addStretch(1);
    column->addWidget(new BottomBar(m_footer, 8));

    connect(&m_controller, &WorkspaceController::changed, this, &TrashList::syncLater);
    connect(&m_controller, &WorkspaceController::appearance, this, &TrashList::syncLater);
    // Comes last because sync() writes to the widgets made above, the footer's layout included.
    sync();
}

void TrashList::syncLater()
{
    // The signals must not lead straight into sync(): it can delete the switcher, and the signal
    // may come from a tap on one of the switcher's own options.
    m_syncLater.request();
}

void TrashList::sync()
{
    const L& l = L::of(*this);
    const QList<TrashItem>& items = m_controller.trashItems();
    const bool readOnly = trashReadOnly(m_controller);
    m_title->setText(l.libraryTrash());
    m_count->setText(l.trashItemCount(items.size()));
    QList<TrashCardText> cards;
    cards.reserve(items.size());
    for (const TrashItem& item : items)
        cards << trashItemCard(item, m_controller, l);
    // The cards are made anew on each sync, so an index is valid only until the next one;
    // putBack() therefore goes by id.
    m_cards->setCards(std::move(cards), m_controller.trashItemId().value_or(QString()));
    m_cards->setVisible(!items.isEmpty());
    m_emptyText->parentWidget()->setVisible(items.isEmpty());
    m_emptyText->setText(l.trashIsEmpty());
    // The cast holds because the constructor gave this row an ElidedLabel as its child.
    static_cast<ElidedLabel*>(m_emptyTrash->child())->setText(l.emptyTrash());
    m_emptyTrash->setVisible(!items.isEmpty() && !readOnly);
    syncSwitcher();
    update();
}

// Makes, replaces or removes the style switcher. The key joins what its options depend on, the
// current style and the language's tooltip, as in "dim/" followed by the tooltip; an equal key
// leaves the switcher alone. The grid look has an empty key and no switcher, since the three
// styles have no effect there.
void TrashList::syncSwitcher()
{
    const PalettePtr palette = Palette::of(this);
    const bool grid = trashGridOf(*palette).has_value();
    const TrashStyle current = trashStyle(m_controller);
    const L& l = L::of(*this);
    const QString key = grid ? QString() : trashStyleName(current) + QLatin1Char('/') + l.trashStyleTooltip();
    if (key == m_switcherKey && (grid || m_switcher))
        return;
    m_switcherKey = key;
    delete m_switcher;
    // Cleared at once, because the grid case returns below and would otherwise leave a dangling
    // pointer for the next call to delete.
    m_switcher = nullptr;
    if (grid)
        return;
    QList<GlyphOption*> options;
    for (const TrashStyle style : trashStyles()) {
        // Both functions capture the style by value, as they are called after the loop variable is
        // gone.
        auto* option = new GlyphOption(
            style == current,
            [this, style] { m_controller.setTrashStyle(trashStyleName(style)); },
            [style](QPainter& painter, const QSizeF& size, const QColor& color, const Palette& palette) {
                paintStyleGlyph(painter, size, style, palette, color);
            });
        option->setObjectName(QStringLiteral("trashStyle:") + trashStyleName(style));
        option->setToolTip(l.trashStyleTooltip() + QStringLiteral("：") + trashStyleLabel(style, l));
        options << option;
    }
    m_switcher = new GlyphSwitcher(options, m_footer);
    m_footer->layout()->addWidget(m_switcher);
}

void TrashList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const PalettePtr palette = Palette::of(this);
    const QRectF box(0, 0, width() - 1, height());
    paintTrashBackground(painter, box, trashBackground(trashStyle(m_controller), *palette));
    painter.fillRect(QRectF(width() - 1, 0, 1, height()), palette->line);
}

void TrashList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LocaleChange)
        syncLater();
    QWidget::changeEvent(event);
}

void TrashList::emptyTrash()
{
    // The button follows the controller only at the next sync, so the count and the read-only
    // state are checked again here. The count only words the question; emptyTrash() is called
    // without it.
    const qint64 count = m_controller.trashItems().size();
    if (count == 0 || trashReadOnly(m_controller))
        return;
    // The lambda captures nothing and takes all it needs as parameters: those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension. The texts are read before the dialog is awaited, while the pane surely exists.
    startAction(m_controller, [](QPointer<TrashList> self, WorkspaceController& controller, qint64 count) -> QCoro::Task<> {
        const L& l = L::of(*self);
        const QString title = l.emptyTrash();
        const QString message = emptyTrashMessage(count, l);
        const bool confirmed = co_await confirmDialog(self, title, message, title);
        // The pane may have been destroyed while the dialog was open, which leaves the QPointer
        // null.
        if (confirmed && self)
            co_await controller.emptyTrash();
    }(this, m_controller, count));
}

// Looks the entry up by the card's id, because the controller's list may have changed since the
// cards were made. If the cards show A and B and A has since gone, row 1 still finds B, though the
// list now ends at index 0. An entry that is gone ends the call without a question.
void TrashList::putBack(int row)
{
    const QString id = m_cards->card(row).id;
    std::optional<TrashItem> item;
    for (const TrashItem& each : m_controller.trashItems())
        if (each.id() == id)
            item = each;
    if (!item || trashReadOnly(m_controller))
        return;
    // The entry is passed by value, so it outlives any change to the controller's list while the
    // dialog is open.
    startAction(m_controller, [](QPointer<TrashList> self, WorkspaceController& controller, TrashItem item) -> QCoro::Task<> {
        const L& l = L::of(*self);
        const QString title = l.putBack();
        const QString message = putBackMessage(item, controller, l);
        const bool confirmed = co_await confirmDialog(self, title, message, title);
        if (confirmed && self)
            co_await controller.restoreFromTrash(item);
    }(this, m_controller, *item));
}

} // namespace velumo
