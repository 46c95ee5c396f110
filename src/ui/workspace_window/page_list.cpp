/*
 * Shows the listed pages as a scrolling column of cards, with a title and count above, a button
 * for a new page below, and a message with a link in place of the cards when there are none.
 * sync() pulls the listing from the controller into the model; the delegate reads pages, selection
 * and hover while painting, so a repaint suffices when only those change. Clicks go from the card
 * view back to the controller. A changed reveal serial makes sync() queue two steps, a jump near
 * the card and then a smooth scroll, which both rely on cards of one height.
 */
#include "ui/workspace_window/page_list.h"

#include "kit/text/text.h"
#include "l10n/l.h"
#include "library/session/library_session.h"
#include "ui/actions/actions.h"
#include "ui/cards/page_card.h"
#include "ui/cards/page_text.h"
#include "ui/theme/color_math.h"
#include "ui/theme/deco.h"
#include "ui/theme/palette.h"
#include "ui/theme/textured_paper.h"
#include "ui/widgets/bottom_bar.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/hover_row.h"
#include "ui/widgets/keys.h"
#include "ui/widgets/screen_fonts.h"
#include "ui/workspace_window/page_list_model.h"
#include "ui/workspace_window/page_listing.h"
#include "ui/workspace_window/pane_box_p.h"
#include "workspace/workspace_controller.h"

#include <QAbstractItemDelegate>
#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <cmath>

namespace velumo {

namespace {

// Around each card: 10 px left and right and 5 px above and below on sheets, else 8 px left and right.
QMargins cardMargins(const Deco& deco)
{
    return deco.sheets ? QMargins(10, 5, 10, 5) : QMargins(8, 0, 8, 0);
}

// Space between a card's box and its text on all four sides. paint() insets by it and cardHeight()
// adds it twice, so the two must go on using the same value.
constexpr int kCardPadding = 10;
// A card rendered outside the viewport by more than this counts as far away: the reveal jumps to it first.
constexpr int kNearby = 250;

} // namespace

// ---- The list view of the cards ----

class PageList::CardView : public QListView {
public:
    explicit CardView(PageList* list) : QListView(list), m_list(list)
    {
        setObjectName(QStringLiteral("pageCards"));
        setUpCardList(this);
    }

    int hoveredRow() const { return m_hovered; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Off the cards indexAt() gives an invalid index whose row is -1, so moving into empty
        // space clears the hover.
        setHovered(indexAt(event->pos()).row());
        event->accept();
    }
    void leaveEvent(QEvent* event) override
    {
        setHovered(-1);
        QListView::leaveEvent(event);
    }
    // A left press only remembers its row; the choice is made on release. A right press opens the
    // menu at once. QListView's own handling is not called, so it neither changes its selection
    // nor starts a drag.
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        const int row = indexAt(event->pos()).row();
        if (event->button() == Qt::LeftButton) {
            m_pressed = row;
            return;
        }
        m_pressed = -1;
        if (event->button() == Qt::RightButton && row >= 0)
            openMenu(row, event->globalPos());
    }
    // Counts as a click only when press and release hit the same card: pressing row 3 and
    // releasing on row 4 does nothing.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() != Qt::LeftButton)
            return;
        const int row = indexAt(event->pos()).row();
        // Taking the row and resetting it in one step keeps a later release without its own press
        // from counting as a click.
        const int pressed = std::exchange(m_pressed, -1);
        if (row < 0 || row != pressed)
            return;
        const auto* model = m_list->model();
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        WorkspaceController& controller = m_list->controller();
        const QString id = model->ids().at(row);
        // Must be read before clickPage(), which can change the current page. The caret is asked
        // for only if the click moved to this page, so clicking the page already open, or a
        // modified click that leaves another page open, does not ask for it.
        const bool another = controller.pageId() != id;
        controller.clickPage(id, model->ids(), modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
        // A page chosen with the pointer is there to be written in: its editor takes the caret.
        if (another && controller.pageId() == id)
            controller.wantCaret();
    }
    // Qt sends a double click in place of the second press. Treated as a press, it lets the
    // release that follows count as a click too.
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }

private:
    void setHovered(int row)
    {
        if (row == m_hovered)
            return;
        m_hovered = row;
        // The whole viewport: a lifted card's shadow reaches into its neighbours.
        viewport()->update();
    }

    // The menu covers the whole pick only when the clicked card belongs to it. With A and B
    // picked, a right click on A opens the menu for both, while one on C drops the pick and opens
    // the menu for C alone.
    void openMenu(int row, QPoint global)
    {
        WorkspaceController& controller = m_list->controller();
        const auto* model = m_list->model();
        const QString id = model->ids().at(row);
        const QStringList picked = controller.pickedIn(model->ids());
        if (picked.size() > 1 && picked.contains(id)) {
            startAction(controller, pagesMenu(m_list, controller, picked, global));
            return;
        }
        controller.clearPicked();
        startAction(controller, pageMenu(m_list, controller, model->pages().at(row), global));
    }

    PageList* m_list;
    int m_hovered = -1;
    int m_pressed = -1;
};

// ---- Painting a card ----

class PageList::Delegate : public QAbstractItemDelegate {
public:
    explicit Delegate(PageList* list) : QAbstractItemDelegate(list), m_list(list) {}

    // Every row gets the same height. revealJump() and revealScroll() depend on this when they
    // take row * cardHeight() as the top of a card.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, m_list->cardHeight()}; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* model = m_list->model();
        const PageMeta& page = model->pages().at(index.row());
        const Palette& palette = *Palette::of(m_list->m_cards);
        const Deco deco = Deco::of(m_list->m_cards);
        const WorkspaceController& controller = m_list->controller();
        const bool selected = controller.isPicked(page.id());
        const bool hovered = static_cast<CardView*>(m_list->m_cards)->hoveredRow() == index.row();
        const QRectF box = QRectF(option.rect).marginsRemoved(QMarginsF(cardMargins(deco)));
        const HoverRowLook look = hoverRowLook(palette, selected, hovered, deco.pageSelect, deco.sheets);

        // The transform set below for a lifted card would otherwise carry over to the next row
        // painted, so each save() needs the restore() at the end.
        painter->save();
        paintHoverRow(*painter, box, deco.r(8), look, palette.accent);
        if (look.card) {
            // The content moves with the lifted, tilted card.
            const QRectF card = box.translated(0, -look.lift);
            // Turns the content about the centre of the lifted card, then shifts it up by the
            // lift. With a centre at y 50 and a lift of 2, the content's centre lands at 48, which
            // is also the pivot. The tilt is in radians and QPainter::rotate() takes degrees, so
            // 0.01 becomes about 0.57.
            painter->translate(card.center());
            painter->rotate(look.tilt * 180 / 3.14159);
            painter->translate(-card.center());
            painter->translate(0, -look.lift);
        }
        const PalettePtr ink = look.marked ? palette.onSel() : palette.self();
        LibrarySession* session = controller.session();
        const Snapshot files = session ? session->library().files() : Snapshot();
        // May be null, when there is no session or the file is not in the snapshot. The excerpt is
        // then asked for without a hash, and the time comes from the page's own record.
        const FileEntry* entry = files.find(page.path());
        PageCardText card;
        card.title = pageTitle(page.path());
        card.excerpt = excerptOf(model->root(), page.path(), entry ? entry->hash : QString());
        card.time = formatTime(entry ? entry->modified : page.modifiedAt(), QDateTime::currentDateTime(), L::of(*m_list));
        card.format = page.format();
        card.selected = selected;
        card.fill = look.card ? look.cardFill : look.fill;
        if (model->showFolder())
            card.folder = parentDir(page.path());
        paintPageCardText(*painter, box.adjusted(kCardPadding, kCardPadding, -kCardPadding, -kCardPadding), card, *ink,
                          m_list->m_cards);
        painter->restore();
    }

private:
    PageList* m_list;
};

// ---- The empty state ----

class PageList::EmptyState : public QWidget {
public:
    explicit EmptyState(PageList* list) : QWidget(list), m_list(list)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 48, 16, 0);
        column->setSpacing(10);
        m_text = new ElidedLabel(QString(), 13, this);
        m_text->setObjectName(QStringLiteral("emptyText"));
        m_text->setTone(ElidedLabel::Tone::muted);
        m_text->setAlignment(Qt::AlignHCenter);
        column->addWidget(m_text);
        m_link = new ElidedLabel(QString(), 13, this);
        m_link->setObjectName(QStringLiteral("emptyLink"));
        m_link->setTone(ElidedLabel::Tone::accent);
        m_link->setAlignment(Qt::AlignHCenter);
        m_link->setCursor(Qt::PointingHandCursor);
        // The link is a plain label, so its clicks are picked up in eventFilter().
        m_link->installEventFilter(this);
        column->addWidget(m_link);
        column->addStretch(1);
    }

    // Called by PageList::sync() only while the list is empty. The search is kept because the link
    // acts on it later: with a search it creates a page of that name, without one it starts the
    // usual new page action.
    void sync(const QString& search)
    {
        const L& l = L::of(*this);
        m_search = search;
        if (search.isEmpty()) {
            m_text->setText(l.noPagesYet());
            m_link->setText(l.newPageWithKey(shortcutLabel(primaryKey(Qt::Key_N))));
        } else {
            m_text->setText(l.noResultsFor(search));
            m_link->setText(l.newPageNamed(search));
        }
        m_text->setToolTip(m_text->isElided() ? plainTextToolTip(m_text->text()) : QString());
        updateLinkTone();
    }

protected:
    // The link's tone is computed from the palette, so it has to be chosen again whenever the
    // palette changes.
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            updateLinkTone();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_link && event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            WorkspaceController& controller = m_list->controller();
            if (m_search.isEmpty())
                startAction(controller, newPage(m_list, controller));
            else
                startAction(controller, [](WorkspaceController& controller, QString name) -> QCoro::Task<> {
                    // The lambda takes parameters instead of capturing, because a coroutine keeps
                    // its parameters in its own frame while captures would go with the temporary
                    // lambda. The name is a copy, so a later sync() may change m_search while the
                    // page is being created.
                    const QString topFolder;
                    co_await controller.createPage(topFolder, name);
                }(controller, m_search));
            return true;
        }
        return false;
    }

private:
    // The link is in the accent where the accent reads on what lies behind the list: its paper, or the desk
    // of the themes that draw sheets ("paper3d" has its red on a grey desk at 3.9:1); else in the text colour.
    void updateLinkTone()
    {
        const Palette& palette = *Palette::of(this);
        const QColor ground = Deco::of(this).sheets ? palette.paper2 : palette.listPaper;
        // 4.5:1 is the WCAG AA minimum for text of normal size. An accent at 3.9:1 falls below it,
        // so the link takes the text colour.
        m_link->setTone(contrastRatio(palette.accent, ground) >= 4.5 ? ElidedLabel::Tone::accent : ElidedLabel::Tone::text);
    }

    PageList* m_list;
    ElidedLabel* m_text;
    ElidedLabel* m_link;
    QString m_search;
};

// ---- The pane ----

PageList::PageList(WorkspaceController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_model(new PageListModel(this)), m_scroll(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("pageList"));
    // Holds all the content and has no parent yet; buildFrame() puts it into a frame and moves it
    // to a new one when the look changes.
    m_column = new QWidget;
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(m_column);
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(18, 14, 18, 10);
    headerLine->setSpacing(8);
    m_title = new ElidedLabel(QString(), 0, header);
    m_title->setObjectName(QStringLiteral("pageListTitle"));
    m_title->setFont(sizedFont(font(), 15, 600));
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_count = new ElidedLabel(QString(), 12, header);
    m_count->setObjectName(QStringLiteral("pageListCount"));
    m_count->setTone(ElidedLabel::Tone::muted);
    headerLine->addWidget(m_title, 0, Qt::AlignBottom);
    headerLine->addWidget(m_count, 1, Qt::AlignBottom);
    column->addWidget(header);

    // Has to be a CardView, as the delegate casts m_cards to it to read the hovered row.
    m_cards = new CardView(this);
    m_cards->setModel(m_model);
    // The view does not take ownership of its delegate; the PageList owns it as its parent.
    m_cards->setItemDelegate(new Delegate(this));
    column->addWidget(m_cards, 1);
    m_empty = new EmptyState(this);
    m_empty->hide();
    // Shares the stretch with the cards. sync() shows exactly one of the two, which then fills the
    // room between header and footer.
    column->addWidget(m_empty, 1);

    auto* newPageLabel = new ElidedLabel(QString(), 12);
    newPageLabel->setObjectName(QStringLiteral("newPageLabel"));
    newPageLabel->setTone(ElidedLabel::Tone::muted);
    newPageLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_newPage = new HoverRow(newPageLabel);
    m_newPage->setObjectName(QStringLiteral("newPageButton"));
    m_newPage->setPadding(QMargins(4, 3, 4, 3));
    m_newPage->setRadius(6);
    m_newPage->setCursor(Qt::PointingHandCursor);
    auto* footer = new QWidget;
    auto* footerLine = new QHBoxLayout(footer);
    footerLine->setContentsMargins(0, 0, 0, 0);
    footerLine->addWidget(m_newPage, 0, Qt::AlignLeft | Qt::AlignVCenter);
    footerLine->addStretch(1);
    column->addWidget(new BottomBar(footer, 12));
    connect(m_newPage, &HoverRow::tapped, this, [this] { startAction(m_controller, newPage(this, m_controller)); });

    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_cards->verticalScrollBar()->setValue(int(std::lround(value.toDouble()))); });

    // Must exist before the first sync(), since buildFrame() adds the frame through layout().
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_revealSerial = m_controller.revealSerial();
    sync();
    // A list that starts with a revealed page shows it.
    if (m_listShown && m_revealSerial > 0)
        scheduleReveal();
}

PageList::~PageList() = default;

// The text height is rounded up so that the last line is not cut. A text of 57.2 px gives 58 + 2 *
// 10 = 78 px, and 88 px on sheets with their margins of 5 px above and below.
int PageList::cardHeight() const
{
    const QMargins margins = cardMargins(Deco::of(m_cards));
    return margins.top() + margins.bottom() + 2 * kCardPadding + int(std::ceil(pageCardTextHeight(m_cards->font())));
}

const QStringList& PageList::listedIds() const
{
    return m_model->ids();
}

// In viewport coordinates, so the rectangle of a card scrolled out of sight lies outside the
// viewport. Empty when the page is not listed.
QRect PageList::cardRect(const QString& pageId) const
{
    const int row = m_model->rowOf(pageId);
    return row < 0 ? QRect() : m_cards->visualRect(m_model->index(row));
}

// The step is non-zero while a queued step waits and the animation covers the scroll itself, so
// there is no gap between the two for a caller that waits for the end.
bool PageList::isRevealing() const
{
    return m_revealStep != 0 || m_scroll->state() == QAbstractAnimation::Running;
}

// Nests the column, from the inside out, in a box with the list's paper colour (not on sheets),
// the textured paper and, for leather, the binding shadow. Rebuilt only when one of the values in
// the key changes, since this runs on each sync().
void PageList::buildFrame()
{
    const Deco deco = Deco::of(this);
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(deco.sheets).arg(int(deco.pageTexture)).arg(deco.leather).arg(deco.borderWidth);
    if (key == m_lookKey)
        return;
    m_lookKey = key;
    // Must come before the delete: a widget deletes its children, so the old frame would take the
    // column with the header, cards and footer along.
    m_column->setParent(nullptr);
    delete m_frame;
    QWidget* inner = m_column;
    if (!deco.sheets) {
        auto* box = new PaneBox([](const Palette& palette) { return palette.listPaper; }, m_column);
        box->setBorder(deco.borderWidth);
        inner = box;
    }
    auto* paper = new TexturedPaper(deco.sheets ? PaperTexture::none : deco.pageTexture, inner);
    m_frame = deco.leather ? static_cast<QWidget*>(new BindingShadow(10, paper)) : paper;
    layout()->addWidget(m_frame);
    // Changing the parent hides a widget, so the column has to be shown again.
    m_column->show();
    // The card margins depend on deco.sheets, so a new look can change the height of the rows.
    m_cards->doItemsLayout();
}

void PageList::sync()
{
    buildFrame();
    const L& l = L::of(*this);
    Listing listing = listPages(m_controller);
    const ListHeader header = listHeader(m_controller, listing.mode, listing.pages.size(), l);
    m_title->setText(header.title);
    m_count->setText(header.count);
    m_count->setShortText(header.shortCount);
    m_title->setToolTip(m_title->isElided() ? plainTextToolTip(header.title) : QString());

    LibrarySession* session = m_controller.session();
    // Read before the model is changed, because a reset may move the scroll bar.
    const int offset = m_cards->verticalScrollBar()->value();
    // Moves the pages out of the listing, so their number has to be taken before this, as the
    // header above does. The mode is not moved and is still read below.
    const bool reset = m_model->setPages(std::move(listing.pages), listing.showFolder,
                                         session ? session->library().store().root() : QString());
    const bool empty = m_model->rowCount() == 0;
    const bool wasShown = m_listShown;
    m_listShown = !empty;
    m_cards->setVisible(!empty);
    m_empty->setVisible(empty);
    if (empty)
        m_empty->sync(listing.mode == ListMode::search ? kit::trimJs(m_controller.query()) : QString());
    if (reset) {
        // Laying out now gives the scroll bar the range of the new rows before the value is set,
        // as setValue() clamps to the range. An offset of 900 in a list that now scrolls only to
        // 400 becomes 400.
        m_cards->doItemsLayout();
        // A list that comes back after the empty state starts at the top; otherwise the offset stays, within
        // the new list's extent.
        m_cards->verticalScrollBar()->setValue(wasShown ? offset : 0);
    }
    // Needed without a reset too: selection, excerpts and times are read while painting and may
    // have changed though the rows did not.
    m_cards->viewport()->update();
    qobject_cast<ElidedLabel*>(m_newPage->child())->setText(l.newPageButton());

    const int serial = m_controller.revealSerial();
    // The second condition catches a reveal asked for while the list was empty. If the serial goes
    // from 4 to 5 then, 5 is stored and nothing is scheduled; the next sync() with pages sees no
    // new serial, but the list has just come back, so it reveals.
    if (serial != m_revealSerial || (!wasShown && m_listShown && serial > 0)) {
        m_revealSerial = serial;
        if (m_listShown)
            scheduleReveal();
    }
}

void PageList::scheduleReveal()
{
    // Setting step 1 also cancels a second step still waiting in the queue, which returns unless
    // it finds 2.
    m_revealStep = 1;
    QMetaObject::invokeMethod(this, &PageList::revealJump, Qt::QueuedConnection);
}

// The first step, after the list has laid out the new rows: a selected card far out of sight is jumped to,
// a third of the height from the top.
void PageList::revealJump()
{
    // Two schedules in a row queue two calls. The first moves the step on to 2 or back to 0, so
    // the second returns here and the reveal runs once.
    if (m_revealStep != 1)
        return;
    m_revealStep = 0;
    if (!m_cards->isVisible())
        return;
    const int row = m_model->rowOf(m_controller.pageId().value_or(QString()));
    if (row < 0)
        return;
    // A scroll still running from an earlier reveal would overwrite the jump with its next value.
    m_scroll->stop();
    const QRect card = m_cards->visualRect(m_model->index(row));
    const QRect nearby = m_cards->viewport()->rect().adjusted(0, -kNearby, 0, kNearby);
    if (!card.intersects(nearby)) {
        QScrollBar* bar = m_cards->verticalScrollBar();
        // With cards of 80 px and a viewport of 600 px at offset 0, row 10 starts at 800, within
        // 600 + 250, and is left to the smooth scroll. Row 20 starts at 1600, so the list jumps to
        // 1600 - 200 = 1400.
        const int target = row * cardHeight() - m_cards->viewport()->height() / 3;
        bar->setValue(std::clamp(target, bar->minimum(), bar->maximum()));
    }
    // Queued again, so that the second step measures from the offset the jump has left.
    m_revealStep = 2;
    QMetaObject::invokeMethod(this, &PageList::revealScroll, Qt::QueuedConnection);
}

// The second step: a card that is still not fully visible scrolls so that its top lies at 30 % of the
// room the viewport has beside it.
void PageList::revealScroll()
{
    if (m_revealStep != 2)
        return;
    m_revealStep = 0;
    if (!m_cards->isVisible())
        return;
    const int row = m_model->rowOf(m_controller.pageId().value_or(QString()));
    if (row < 0)
        return;
    QScrollBar* bar = m_cards->verticalScrollBar();
    const double height = cardHeight();
    const double top = row * height;
    const double viewport = m_cards->viewport()->height();
    const double offset = bar->value();
    // Fully visible: the offset lies between the one that puts the card at the viewport's end and the one
    // that puts it at the start, with half a pixel of tolerance.
    if (offset >= top + height - viewport - 0.5 && offset <= top + 0.5)
        return;
    // With the card's top at 800, a height of 80 and a viewport of 600, offsets from 280 to 800
    // show it whole. From offset 0 the target is 800 - 0.3 * 520 = 644, which leaves 156 px above
    // the card. Near the ends of the list the clamp wins, and the card lies higher or lower.
    const double target = std::clamp(top - 0.3 * (viewport - height), double(bar->minimum()), double(bar->maximum()));
    // A duration of zero or less means no animation: the list goes to the target at once.
    if (m_revealMs <= 0) {
        bar->setValue(int(std::lround(target)));
        return;
    }
    m_scroll->setDuration(m_revealMs);
    // Start and end are both doubles, so the animation interpolates between them; the handler
    // connected in the constructor rounds each value for the scroll bar.
    m_scroll->setStartValue(offset);
    m_scroll->setEndValue(target);
    m_scroll->start();
}

} // namespace velumo
