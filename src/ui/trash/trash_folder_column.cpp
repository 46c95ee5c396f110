/*
 * Mirrors the controller's selected trash entry as a column of page cards when that entry is a
 * folder. The constructor builds the widgets and runs sync() once; after that the controller's
 * signals and palette or locale changes ask for another sync through syncLater(). sync() reads
 * everything back from the controller, while a tap goes the other way, into selectTrashPage().
 * m_shownId and m_shownPages record what the cards were last filled with, so a mere change of
 * selection doesn't refill them.
 */
#include "ui/trash/trash_folder_column.h"

#include "l10n/l.h"
#include "ui/theme/palette.h"
#include "ui/trash/trash_cards.h"
#include "ui/trash/trash_look.h"
#include "ui/trash/trash_texts.h"
#include "ui/widgets/bottom_bar.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/screen_fonts.h"
#include "workspace/workspace_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace velumo {

TrashFolderColumn::TrashFolderColumn(WorkspaceController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("trashFolderColumn"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    // Keeps the last pixel column free of children, for the line paintEvent() draws there.
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(18, 14, 18, 10);
    m_name = new ElidedLabel(QString(), 0, header);
    m_name->setObjectName(QStringLiteral("trashFolderName"));
    m_name->setFont(sizedFont(font(), 15, 600));
    headerLine->addWidget(m_name, 1);
    column->addWidget(header);

    m_cards = new TrashCards(controller, this);
    m_cards->setObjectName(QStringLiteral("trashFolderCards"));
    m_cards->onTap = [this](int row) { m_controller.selectTrashPage(m_cards->card(row).id); };
    column->addWidget(m_cards, 1);

    m_emptyText = addEmptyCardsPane(column, QStringLiteral("trashFolderEmptyText"));

    column->addWidget(new BottomBar(new QWidget, 12));

    connect(&m_controller, &WorkspaceController::changed, this, &TrashFolderColumn::syncLater);
    connect(&m_controller, &WorkspaceController::appearance, this, &TrashFolderColumn::syncLater);
    sync();
}

void TrashFolderColumn::syncLater()
{
    m_syncLater.request();
}

void TrashFolderColumn::sync()
{
    const std::optional<TrashItem> item = m_controller.trashItem();
    // Without a folder the id and the pages stay empty, so the empty pane shows and the name keeps
    // its last text.
    const bool folder = item && item->folder();
    const QString id = folder ? item->id() : QString();
    const QList<TrashedPage> pages = folder ? m_controller.trashFolderPages().value(id) : QList<TrashedPage>();
    const QString selected = m_controller.trashPagePath().value_or(QString());
    if (folder)
        m_name->setText(item->name());
    // The cards are made anew only for another folder or other pages in it; a card is made when it is
    // first needed (a trashed folder may hold many thousands of pages).
    if (id != m_shownId || pages != m_shownPages) {
        m_shownId = id;
        m_shownPages = pages;
        const int count = int(pages.size());
        // Cards can be made long after sync() has returned, so the function holds its own copies
        // of the entry and the pages. Rows exist only for a selected folder, so the entry is set
        // whenever it is dereferenced.
        m_cards->setCards(count, [entry = item, pages](int row) { return trashPageCard(*entry, pages.at(row)); }, selected);
    } else {
        m_cards->setSelected(selected);
    }
    const bool empty = pages.isEmpty();
    m_cards->setVisible(!empty);
    // The line's parent is the whole pane; hiding just the line would leave the pane taking height
    // beside the cards.
    m_emptyText->parentWidget()->setVisible(empty);
    m_emptyText->setText(L::of(*this).noPagesInTrashedFolder());
    update();
}

void TrashFolderColumn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const PalettePtr palette = Palette::of(this);
    paintTrashBackground(painter, QRectF(0, 0, width() - 1, height()), trashBackground(trashStyle(m_controller), *palette));
    painter.fillRect(QRectF(width() - 1, 0, 1, height()), palette->line);
}

void TrashFolderColumn::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LocaleChange)
        syncLater();
    QWidget::changeEvent(event);
}

} // namespace velumo
