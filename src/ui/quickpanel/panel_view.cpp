/*
 * Builds the quick panel's card, which switches between a search page and a note page, and turns
 * keys and clicks into calls on PanelEngine. A query is debounced and searched, and the first hit
 * then loads its matches; each stage stores its answer in members, and refresh() brings the
 * widgets in line with them. Requests run as coroutines, so serial numbers, the shared
 * PendingMatches object and QPointer checks keep a late answer out of changed or destroyed state.
 * Opening and creating pages both go through activate(), which hides the panel first.
 */
#include "ui/quickpanel/panel_view.h"

#include "kit/async/spawn.h"
#include "kit/text/text.h"
#include "kit/windows/compositing.h"
#include "l10n/l.h"
#include "ui/editor/paper_frame.h"
#include "ui/quickpanel/panel_engine.h"
#include "ui/quickpanel/panel_rows.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme_style.h"
#include "ui/widgets/keys.h"
#include "ui/widgets/rounded_box.h"
#include "ui/widgets/select_field.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace velumo {

namespace {

constexpr int kIntroMs = 180;
constexpr int kCardRadius = 12;
// At 40 pixels a row (38 plus the gap of 2) and 6 pixels of padding above and below, this height
// holds exactly five rows: 5 * 40 + 12 = 212.
constexpr int kHitListWithMatches = 212;
constexpr int kListPadding = 6;
// An int on purpose: folder values are strings, so the type alone tells the inbox from a folder,
// and the empty string stays free for the root folder.
constexpr int kInboxValue = -1;

// The color is looked up at each paint, so a theme change needs a repaint and no stored state.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::of(this)->line); }
};

// Runs the action on the next turn of the event loop. Qt drops it when the context object is
// destroyed first.
void runLater(QObject* context, std::function<void()> action)
{
    QTimer::singleShot(0, context, std::move(action));
}

} // namespace

// Without a scheduler the debounce runs on the system one. The widgets are built before the draft
// is read, because restoring it fills the note field and switches the mode.
PanelView::PanelView(PanelEngine& engine, kit::Scheduler* scheduler, QWidget* parent)
    : QWidget(parent),
      m_engine(engine),
      m_scheduler(scheduler ? scheduler : &kit::systemScheduler()),
      m_draft(engine.appDataDir())
{
    setAttribute(Qt::WA_TranslucentBackground);
    build();
    // The note left in the panel when the program last ended.
    const QString draft = m_draft.read();
    if (!draft.isEmpty()) {
        m_noteField->setPlainText(draft);
        m_noteMode = true;
        refresh();
    }
    // Connected only after the draft was restored, so that filling the field does not write the
    // same text back. From here on each edit is written, including the clear() after a save.
    connect(m_noteField, &QPlainTextEdit::textChanged, this, [this] { m_draft.write(m_noteField->toPlainText()); });
    connect(&m_engine, &PanelEngine::shownChanged, this, &PanelView::onShown);
    onShown();
}

PanelView::~PanelView()
{
    // Set only while a debounce is waiting: its callback resets the member before it searches.
    if (m_debounce)
        m_scheduler->cancel(*m_debounce);
}

void PanelView::build()
{
    m_card = new RoundedBox(&Palette::surface, kCardRadius, this);
    m_card->setObjectName(QStringLiteral("panelScale"));
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    m_header = new QWidget(m_card);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(12, 10, 12, 10);
    header->setSpacing(6);
    m_tabSearch = new QLabel(m_header);
    m_tabSearch->setObjectName(QStringLiteral("panelTab:search"));
    m_tabNote = new QLabel(m_header);
    m_tabNote->setObjectName(QStringLiteral("panelTab:note"));
    for (QLabel* tab : {m_tabSearch, m_tabNote}) {
        tab->setContentsMargins(12, 4, 12, 4);
        tab->installEventFilter(this);
        header->addWidget(tab);
    }
    header->addStretch(1);
    m_saveTo = new QLabel(m_header);
    header->addWidget(m_saveTo);
    m_folderField = new SelectField(m_header);
    m_folderField->setObjectName(QStringLiteral("panelSaveFolder"));
    m_folderField->setMinimumWidth(160);
    header->addWidget(m_folderField);
    // A string is a chosen folder, even an empty one; the int of the inbox entry clears the
    // choice, and save() then passes no folder to the engine.
    connect(m_folderField, &SelectField::changed, this, [this](const QVariant& value) {
        if (value.userType() == QMetaType::QString)
            m_saveFolder = value.toString();
        else
            m_saveFolder.reset();
        refreshFolders();
    });
    column->addWidget(m_header);
    column->addWidget(new Divider(m_card));

    m_content = new QStackedWidget(m_card);
    m_noLibrary = new QLabel(m_content);
    m_noLibrary->setObjectName(QStringLiteral("panelNoLibrary"));
    m_noLibrary->setAlignment(Qt::AlignCenter);
    m_noLibrary->setWordWrap(true);
    m_noLibrary->setTextFormat(Qt::PlainText);
    m_content->addWidget(m_noLibrary);

    m_noteField = new QPlainTextEdit(m_content);
    m_noteField->setObjectName(QStringLiteral("panelCapture"));
    m_noteField->setFrameShape(QFrame::NoFrame);
    m_noteField->document()->setDocumentMargin(16);
    m_noteField->installEventFilter(this);
    trackComposing(m_noteField);
    m_content->addWidget(m_noteField);

    m_searchPage = new QWidget(m_content);
    auto* search = new QVBoxLayout(m_searchPage);
    search->setContentsMargins(0, 0, 0, 0);
    search->setSpacing(0);
    m_queryField = new QLineEdit(m_searchPage);
    m_queryField->setObjectName(QStringLiteral("panelSearch"));
    m_queryField->setFrame(false);
    m_queryField->setTextMargins(12, 10, 12, 10);
    m_queryField->addAction(searchIcon(), QLineEdit::LeadingPosition);
    m_queryField->installEventFilter(this);
    trackComposing(m_queryField);
    connect(m_queryField, &QLineEdit::textChanged, this, &PanelView::onQuery);
    connect(m_queryField, &QLineEdit::selectionChanged, this, &PanelView::onQuery);
    search->addWidget(m_queryField);
    search->addWidget(new Divider(m_searchPage));

    m_hitModel = new HitModel(this);
    m_hitList = listView(m_searchPage, QStringLiteral("panelHits"), m_hitModel, new HitDelegate(this));
    // Without mouse tracking Qt sends move events only while a button is held, and the hover row
    // would not follow the pointer.
    m_hitList->setMouseTracking(true);
    m_hitList->viewport()->setMouseTracking(true);
    m_hitList->viewport()->setAutoFillBackground(false);
    m_hitList->setStyleSheet(QStringLiteral("QListView { background: transparent; padding: %1px 8px; }").arg(kListPadding));
    search->addWidget(m_hitList, 1);

    m_matchDivider = new Divider(m_searchPage);
    search->addWidget(m_matchDivider);
    m_matchPane = new QWidget(m_searchPage);
    auto* pane = new QVBoxLayout(m_matchPane);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(14, 6, 14, 6);
    m_matchCount = new QLabel(m_matchPane);
    m_matchCount->setObjectName(QStringLiteral("panelMatchCount"));
    m_matchHint = new QLabel(m_matchPane);
    top->addWidget(m_matchCount);
    top->addStretch(1);
    top->addWidget(m_matchHint);
    pane->addLayout(top);
    pane->addWidget(new Divider(m_matchPane));
    // One model serves both looks, so refresh() sets the cards once and switches only the visible
    // list.
    m_matchModel = new MatchModel(this);
    // The source look sits in the main window's source paper; the rendered look on the card itself.
    m_matchStack = new QStackedWidget(m_matchPane);
    m_sourceMatches = listView(m_matchStack, QStringLiteral("panelMatches:source"), m_matchModel, new MatchDelegate(this));
    // Adjust lays the cards out again when the view is resized; the default mode would keep the
    // layout of the old width.
    m_sourceMatches->setResizeMode(QListView::Adjust);
    m_sourceMatches->setStyleSheet(QStringLiteral("QListView { background: transparent; padding: 14px 0; }"));
    m_sourceMatches->viewport()->setAutoFillBackground(false);
    // The frame holds the source list, so the stack's page for the source look is the frame and
    // not the list. refresh() keeps the two apart: it shows m_paperFrame but scrolls through
    // m_matchList.
    m_paperFrame = new PaperFrame(sourcePaperOf(m_paper), m_sourceMatches, m_matchStack);
    m_renderedMatches = listView(m_matchStack, QStringLiteral("panelMatches:rendered"), m_matchModel, new MatchDelegate(this));
    m_renderedMatches->setResizeMode(QListView::Adjust);
    m_renderedMatches->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_renderedMatches->viewport()->setAutoFillBackground(false);
    m_matchStack->addWidget(m_paperFrame);
    m_matchStack->addWidget(m_renderedMatches);
    // eventFilter() passes everything through while this pointer is null. The widgets it compares
    // against must therefore all exist before this line.
    m_matchList = m_sourceMatches;
    pane->addWidget(m_matchStack, 1);
    search->addWidget(m_matchPane, 1);
    m_content->addWidget(m_searchPage);
    column->addWidget(m_content, 1);

    column->addWidget(new Divider(m_card));
    m_footer = new QLabel(m_card);
    m_footer->setObjectName(QStringLiteral("panelFooter"));
    m_footer->setContentsMargins(14, 7, 14, 8);
    column->addWidget(m_footer);

    m_intro = new QVariantAnimation(this);
    m_intro->setDuration(kIntroMs);
    m_intro->setStartValue(0.0);
    m_intro->setEndValue(1.0);
    connect(m_intro, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_card->graphicsEffect()))
            effect->setOpacity(std::clamp(t, 0.0, 1.0));
        // Ease out with a slight overshoot before settling at full size.
        static const QEasingCurve grow = [] {
            QEasingCurve curve(QEasingCurve::OutBack);
            curve.setOvershoot(0.9);
            return curve;
        }();
        // The opacity follows t directly, the size follows the curve from 0.96 to 1. At t = 0.7
        // the curve gives about 1.03, a scale of about 1.001, so the card is briefly a little
        // larger than the view.
        layoutCard(0.96 + 0.04 * grow.valueForProgress(t));
    });
    // Removing the effect deletes it, and the card is painted directly again. An intro stopped
    // halfway does not get here; onShown() replaces or removes its effect.
    connect(m_intro, &QVariantAnimation::finished, this, [this] {
        m_card->setGraphicsEffect(nullptr);
        layoutCard(1);
    });
    // Texts come first: the hit model needs its labels before refresh() hands it rows.
    retranslate();
    refresh();
}

// Sets up a list whose clicks and hovers arrive in eventFilter() through its viewport. The
// delegate is moved under the list, since a view does not own its delegate; each list therefore
// needs one of its own, while the model may be shared.
QListView* PanelView::listView(QWidget* parent, const QString& key, QAbstractItemModel* model, QAbstractItemDelegate* delegate)
{
    auto* list = new QListView(parent);
    list->setObjectName(key);
    list->setModel(model);
    delegate->setParent(list);
    list->setItemDelegate(delegate);
    list->setFrameShape(QFrame::NoFrame);
    // The keys stay with the view's fields; clicks and hovers are read from the viewport.
    list->setFocusPolicy(Qt::NoFocus);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The lists scroll with the wheel and follow the selection; a scroll bar would only crowd the card.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->viewport()->installEventFilter(this);
    return list;
}

// The card is in no layout, so its geometry is set here, centered in the view. A view of 600 x 400
// at scale 0.96 gives a card of 576 x 384 at (12, 8).
void PanelView::layoutCard(double scale)
{
    const QSizeF full = size();
    const QSizeF scaled = full * scale;
    const QPointF origin((full.width() - scaled.width()) / 2, (full.height() - scaled.height()) / 2);
    m_card->setGeometry(QRectF(origin, scaled).toRect());
}

void PanelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize during the intro falls back to the starting size until the next animation step sets
    // the current one.
    layoutCard(m_intro->state() == QAbstractAnimation::Running ? 0.96 : 1);
}

// Keys are tried before QWidget::event(), which would otherwise use Tab to move the focus instead
// of switching the mode. Changes of language, palette or style are handled here and still passed
// on.
bool PanelView::event(QEvent* event)
{
    // Keys that reach the view itself (no field has the focus, as without a library).
    if (event->type() == QEvent::KeyPress && onKey(static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::PaletteChange
        || event->type() == QEvent::StyleChange) {
        retranslate();
        refresh();
    }
    // In an opaque window (no compositing manager) rounded corners would show the window's own background.
    if (event->type() == QEvent::Show)
        m_card->setRadius(kit::isTranslucentWindow(this) ? kCardRadius : 0);
    return QWidget::event(event);
}

void PanelView::retranslate()
{
    const L& l = L::of(*this);
    m_tabSearch->setText(l.panelTabSearch());
    m_tabNote->setText(l.panelTabNote());
    m_saveTo->setText(l.panelSaveTo());
    m_noLibrary->setText(l.panelNoLibrary());
    m_noteField->setPlaceholderText(l.panelNoteHint());
    m_queryField->setPlaceholderText(l.panelSearchHint());
    m_matchHint->setText(l.panelMatchHint());
    // The lambda keeps a reference to the texts, not a copy, so they must stay alive until the
    // next retranslate() replaces it.
    m_hitModel->setTexts(l.panelContentMatch(), [&l](const QString& title) { return l.panelNewPage(title); });
    refreshFolders();
}

void PanelView::setHasLibrary(bool hasLibrary)
{
    if (m_hasLibrary == hasLibrary)
        return;
    m_hasLibrary = hasLibrary;
    // The folder answer arrives later and updates the folder field by itself; refresh() below does
    // not wait for it.
    if (m_hasLibrary)
        loadFolders();
    refresh();
}

void PanelView::setPaper(const QString& paper)
{
    if (m_paper == paper)
        return;
    m_paper = paper;
    // The paper is needed twice: the frame takes it here, the match model gets it from refresh().
    m_paperFrame->setPaper(sourcePaperOf(paper));
    refresh();
}

// Brings the widgets in line with the members and may be called after any change to them. It
// starts no request, so the code that changes the selection has to call loadMatches() itself.
void PanelView::refresh()
{
    const L& l = L::of(*this);
    const PalettePtr palette = Palette::of(this);
    const auto tabStyle = [&](bool current) {
        // The current tab is filled with the highlight: its label takes the selection ink where there is one.
        return current ? QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; }")
                             .arg(cssColor(palette->highlight), cssColor(palette->onSel()->text))
                       : QStringLiteral("QLabel { background: transparent; color: %1; border-radius: 6px; }")
                             .arg(cssColor(palette->textSecondary));
    };
    // Style sheets are set again only when the palette or the mode changed: setting one re-polishes.
    const QString styleKey = palette->id + QLatin1Char('|') + QString::number(m_noteMode) + QLatin1Char('|')
        + QString::number(m_hasLibrary) + QLatin1Char('|') + l.panelTabSearch();
    // In search mode with a library the key is the palette id, then "|0|1|" and the tab's label.
    // The label is included because the footer text is set in this block and has to follow a
    // change of language.
    if (styleKey != m_styleKey) {
        m_styleKey = styleKey;
        m_tabSearch->setStyleSheet(tabStyle(!m_noteMode));
        m_tabNote->setStyleSheet(tabStyle(m_noteMode));
        // The current tab is semi-bold; style sheets would read a CSS 600 as Qt's bold.
        for (QLabel* tab : {m_tabSearch, m_tabNote}) {
            QFont font = tab->font();
            font.setWeight((tab == m_tabNote) == m_noteMode ? QFont::DemiBold : QFont::Normal);
            tab->setFont(font);
        }
        m_tabSearch->setCursor(m_noteMode ? Qt::PointingHandCursor : Qt::ArrowCursor);
        m_tabNote->setCursor(m_noteMode ? Qt::ArrowCursor : Qt::PointingHandCursor);
        m_saveTo->setVisible(m_noteMode && m_hasLibrary);
        m_folderField->setVisible(m_noteMode && m_hasLibrary);
        m_saveTo->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(palette->muted)));
        m_footer->setText(m_noteMode ? l.panelNoteFooter() : l.panelSearchFooter());
        m_footer->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(cssColor(palette->muted)));
        m_noLibrary->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(palette->muted)));
        m_matchCount->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(cssColor(palette->textSecondary)));
        m_matchHint->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(cssColor(palette->muted)));
        m_queryField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; font-size: 16px; }")
                                        .arg(cssColor(palette->text)));
        m_noteField->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; font-size: 14px; }")
                                       .arg(cssColor(palette->text)));
    }

    // A missing library wins over the mode, so the message stays in place even when Tab switches
    // between search and note.
    QWidget* page = !m_hasLibrary ? static_cast<QWidget*>(m_noLibrary) : m_noteMode ? m_noteField : m_searchPage;
    if (m_content->currentWidget() != page)
        m_content->setCurrentWidget(page);

    m_hitModel->setHits(m_hits, m_selected, m_hovered);
    // Unset matches mean the answer is still awaited, an empty list means there are none. Both
    // hide the pane and give the whole page to the hits.
    const bool showMatches = !m_hits.isEmpty() && m_matches && !m_matches->isEmpty();
    m_hitList->setMaximumHeight(showMatches ? kHitListWithMatches : QWIDGETSIZE_MAX);
    m_matchDivider->setVisible(showMatches);
    m_matchPane->setVisible(showMatches);
    auto* searchLayout = static_cast<QVBoxLayout*>(m_searchPage->layout());
    // With matches the hit list stops stretching and stays within its maximum height, so the match
    // pane takes the remaining space.
    searchLayout->setStretchFactor(m_hitList, showMatches ? 0 : 1);
    if (showMatches) {
        const int count = int(m_matches->size());
        const int index = std::clamp(m_matchIndex, 0, count - 1);
        m_matchCount->setText(l.panelMatchCount(index + 1, count));
        // value() yields a default hit instead of failing when the selection lies outside the
        // list.
        const bool rendered = m_hits.value(m_selected).rendered;
        m_matchList = rendered ? m_renderedMatches : m_sourceMatches;
        QWidget* page = rendered ? static_cast<QWidget*>(m_renderedMatches) : m_paperFrame;
        if (m_matchStack->currentWidget() != page)
            m_matchStack->setCurrentWidget(page);
        m_matchModel->setMatches(*m_matches, index, rendered, m_paper);
    } else {
        m_matchModel->setMatches({}, 0, false, m_paper);
    }
}

void PanelView::refreshFolders()
{
    const L& l = L::of(*this);
    // The inbox is the first entry under its own value and is skipped in the loop, so it does not
    // appear twice. The root folder has an empty path and needs a label.
    QList<SelectItem> items{{QVariant(kInboxValue), m_inbox}};
    for (const QString& folder : m_folders) {
        if (folder == m_inbox)
            continue;
        items.append({QVariant(folder), folder.isEmpty() ? l.panelRootFolder() : folder});
    }
    m_folderField->setItems(items);
    m_folderField->setValue(m_saveFolder ? QVariant(*m_saveFolder) : QVariant(kInboxValue));
}

QWidget* PanelView::activeField() const
{
    return m_noteMode ? static_cast<QWidget*>(m_noteField) : m_queryField;
}

// The field is chosen when the delayed call runs, not now, so after two quick switches both calls
// focus the final one. Without a library the view takes the focus itself, which keeps Escape and
// Tab working through event().
void PanelView::focusActiveField()
{
    QPointer<PanelView> self = this;
    runLater(this, [self] {
        if (self && self->m_hasLibrary)
            self->activeField()->setFocus(Qt::OtherFocusReason);
        else if (self)
            self->setFocus(Qt::OtherFocusReason);
    });
}

void PanelView::onShown()
{
    // Selecting the kept query reruns its search when the selection changes (onQuery).
    m_queryField->selectAll();
    // A panel shown again during its intro starts over; stopping does not emit finished, so the
    // old effect may still be on the card.
    m_intro->stop();
    // In an opaque window (no compositing manager) the card is shown at once: the growing intro would show
    // the window's own background around it.
    if (kit::isTranslucentWindow(this)) {
        // Setting a new effect deletes one left by an interrupted intro.
        m_card->setGraphicsEffect(new QGraphicsOpacityEffect(m_card));
        static_cast<QGraphicsOpacityEffect*>(m_card->graphicsEffect())->setOpacity(0);
        m_intro->start();
    } else {
        m_card->setGraphicsEffect(nullptr);
        layoutCard(1);
    }
    focusActiveField();
    // Asked on each showing, so folders added or removed in the meantime turn up in the field.
    if (m_hasLibrary)
        loadFolders();
}

void PanelView::loadFolders()
{
    QPointer<PanelView> self = this;
    // The view is passed as a parameter because parameters are copied into the coroutine's frame.
    // A capture would live in the lambda object, which is gone by the time the coroutine resumes.
    kit::spawn([](QPointer<PanelView> self) -> QCoro::Task<> {
        auto asking = self->m_engine.folders();
        const auto [folders, inbox] = co_await std::move(asking);
        // The view may have been destroyed during the wait, so no member is touched before this
        // check.
        if (!self)
            co_return;
        self->m_folders = folders;
        self->m_inbox = inbox;
        self->refreshFolders();
    }(self));
}

void PanelView::toggleMode()
{
    m_noteMode = !m_noteMode;
    // The page is switched before the focus moves, since a field on a hidden page cannot take it.
    refresh();
    focusActiveField();
}

void PanelView::onQuery()
{
    // Text or selection changes restart the debounce; a selection that did not change is not a change.
    const QString state = m_queryField->text() + QChar(0) + QString::number(m_queryField->selectionStart())
        + QChar(0) + QString::number(m_queryField->selectedText().size());
    // One edit can emit both signals, and the second finds the same state. "abc" fully selected
    // gives the text, 0 and 3; without a selection it gives the text, -1 and 0, which counts as a
    // change although runSearch() reads only the text. The null characters keep digits in the text
    // apart from the numbers.
    if (state == m_lastQueryState)
        return;
    m_lastQueryState = state;
    if (m_debounce)
        m_scheduler->cancel(*m_debounce);
    QPointer<PanelView> self = this;
    m_debounce = m_scheduler->start(kDebounceMs, [self] {
        if (!self)
            return;
        // Reset before the search, so that neither onQuery() nor the destructor cancels a timer
        // that has already fired.
        self->m_debounce.reset();
        self->runSearch();
    });
}

void PanelView::runSearch()
{
    // Each search takes a new number and an answer counts only while its number is the latest. If
    // search 3 starts while 2 is waiting, the answer to 2 is dropped. An empty query takes a
    // number too, so a late answer cannot refill the cleared list.
    const int serial = ++m_searchSerial;
    const QString query = m_queryField->text();
    // Trimming only decides whether to ask; the engine receives the query as typed.
    const bool ask = m_hasLibrary && !kit::trimJs(query).isEmpty();
    QPointer<PanelView> self = this;
    kit::spawn([](QPointer<PanelView> self, int serial, QString query, bool ask) -> QCoro::Task<> {
        QList<PanelHit> hits;
        if (ask) {
            auto searching = self->m_engine.search(query);
            hits = co_await std::move(searching);
        }
        if (!self || serial != self->m_searchSerial)
            co_return;
        self->m_hits = hits;
        // The selection is reset before loadMatches(), which reads it to pick the hit.
        self->m_selected = 0;
        self->m_hovered.reset();
        self->m_hitList->verticalScrollBar()->setValue(0);
        self->loadMatches();
    }(self, serial, query, ask));
}

// Starts the matches of the selected hit and replaces m_pendingMatches, which enter() and
// tapHitAsync() wait on. A request that is replaced still completes its own object, so whoever
// waits on it is resumed, but it no longer changes the view.
void PanelView::loadMatches()
{
    m_matches.reset();
    m_matchIndex = 0;
    auto pending = std::make_shared<PendingMatches>();
    pending->serial = ++m_matchSerial;
    m_pendingMatches = pending;
    const PanelHit* hit = m_selected >= 0 && m_selected < m_hits.size() ? &m_hits.at(m_selected) : nullptr;
    // Nothing to ask for without a hit or for a new page: the matches are set to an empty list and
    // the pending object completes at once with an empty answer.
    if (!hit || hit->isNewPage()) {
        m_matches = QList<PanelMatch>();
        pending->done.complete(true);
        refresh();
        return;
    }
    // The matches are unset at this point, so this hides the cards of the previous hit while the
    // new ones load.
    refresh();
    QPointer<PanelView> self = this;
    kit::spawn([](QPointer<PanelView> self, std::shared_ptr<PendingMatches> pending, QString pageId,
                  QString query) -> QCoro::Task<> {
        QList<PanelMatch> found;
        try {
            auto asking = self->m_engine.matches(pageId, query);
            found = co_await std::move(asking);
        } catch (...) {
            // The failure also goes to the pending object, because the normal completion below is
            // not reached.
            pending->done.fail(std::current_exception());
            throw;
        }
        // Comparing the pointers tells whether this request is still the current one, even when
        // the same hit was asked for again.
        if (self && self->m_pendingMatches == pending) {
            self->m_matches = found;
            self->m_matchIndex = 0;
            self->refresh();
            // Showing the match pane shortens the hit list, which can push the selected row out of
            // sight.
            self->revealHit();
        }
        // Stored before done completes, because the waiting coroutines read the answer as soon as
        // they resume.
        pending->answer = found;
        pending->done.complete(true);
    }(self, pending, *hit->pageId, m_queryField->text()));
}

// Scrolls by the smallest distance that shows the selected row. It runs later because refresh()
// may just have changed the list's height. With 200 visible pixels, no scrolling and row 7, top is
// 280, and the row's end plus 12 is 332, so the list scrolls to 132.
void PanelView::revealHit()
{
    QPointer<PanelView> self = this;
    runLater(this, [self] {
        if (!self)
            return;
        QScrollBar* bar = self->m_hitList->verticalScrollBar();
        const int rowHeight = HitDelegate::kRowHeight + HitDelegate::kGap;
        const int top = self->m_selected * rowHeight;
        const int visible = self->m_hitList->viewport()->height();
        int target = bar->value();
        if (bar->value() > top)
            target = top;
        else if (top + rowHeight + 12 > bar->value() + visible)
            target = top + rowHeight + 12 - visible;
        bar->setValue(std::clamp(target, bar->minimum(), bar->maximum()));
    });
}

void PanelView::select(int index)
{
    // Selecting the same row again keeps its request and answer, as happens when an arrow key
    // wraps around in a list of one hit.
    if (index == m_selected && m_pendingMatches)
        return;
    m_selected = index;
    loadMatches();
    revealHit();
}

void PanelView::tapHit(int index)
{
    kit::spawn(tapHitAsync(index));
}

// The first tap on a hit selects it and shows its matches; a tap on the selected hit, once they
// have arrived, acts like Enter. A hit that turns out to have no matches is opened by the first
// tap, and the row for a new page creates it directly.
QCoro::Task<> PanelView::tapHitAsync(int index)
{
    if (index < 0 || index >= m_hits.size())
        co_return;
    // Copied, because a new search can replace m_hits while this coroutine waits.
    const PanelHit hit = m_hits.at(index);
    const std::optional<PanelMatch> noMatch;
    if (hit.isNewPage()) {
        co_await activate(hit, noMatch);
        co_return;
    }
    if (index == m_selected && m_matches) {
        co_await enter();
        co_return;
    }
    select(index);
    if (!m_pendingMatches)
        loadMatches();
    QPointer<PanelView> self = this;
    // Held separately, because another selection replaces m_pendingMatches during the wait. The
    // check below then drops the tap if a different row is selected.
    std::shared_ptr<PendingMatches> pending = m_pendingMatches;
    co_await pending->done;
    const QList<PanelMatch> found = pending->answer;
    if (!self || self->m_selected != index)
        co_return;
    if (found.isEmpty())
        co_await self->activate(hit, noMatch);
}

void PanelView::tapMatch(int index)
{
    if (!m_matches || index < 0 || index >= m_matches->size())
        return;
    const int current = std::clamp(m_matchIndex, 0, int(m_matches->size()) - 1);
    // A tap on the current card opens the page at that match; a tap on another card only makes it
    // the current one.
    if (index == current) {
        kit::spawn(activate(m_hits.value(m_selected), m_matches->at(index)));
        return;
    }
    m_matchIndex = index;
    refresh();
}

void PanelView::setHovered(std::optional<int> index)
{
    if (m_hovered == index)
        return;
    m_hovered = index;
    // Only the hit model depends on the hover, so moving the mouse does not go through a full
    // refresh().
    m_hitModel->setHits(m_hits, m_selected, m_hovered);
}

// Opens the selected hit at its current match. When the matches are still loading it waits for
// them, so a quick Enter does not open the page without its match.
QCoro::Task<> PanelView::enter()
{
    if (m_hits.isEmpty())
        co_return;
    const PanelHit hit = m_hits.value(std::clamp(m_selected, 0, int(m_hits.size()) - 1));
    const std::optional<PanelMatch> noMatch;
    if (hit.isNewPage()) {
        co_await activate(hit, noMatch);
        co_return;
    }
    if (!m_pendingMatches)
        loadMatches();
    QPointer<PanelView> self = this;
    std::shared_ptr<PendingMatches> pending = m_pendingMatches;
    co_await pending->done;
    const QList<PanelMatch> found = pending->answer;
    if (!self)
        co_return;
    if (found.isEmpty()) {
        co_await self->activate(hit, noMatch);
        co_return;
    }
    // The index is read after the wait, so a card chosen in the meantime counts.
    const std::optional<PanelMatch> match = found.at(std::clamp(self->m_matchIndex, 0, int(found.size()) - 1));
    co_await self->activate(hit, match);
}

// The hit and the match are taken by value, so they survive changes to the lists. After hide()
// only the engine pointer and these copies are used, not the view's members.
QCoro::Task<> PanelView::activate(PanelHit hit, std::optional<PanelMatch> match)
{
    PanelEngine* engine = &m_engine;
    engine->hide();
    if (hit.isNewPage())
        co_await engine->create(hit.title);
    else
        co_await engine->open(*hit.pageId, match);
}

void PanelView::moveMatch(int step)
{
    if (!m_matches || m_matches->isEmpty())
        return;
    const int count = int(m_matches->size());
    // Wraps at both ends. In C++ the remainder of a negative number is negative, hence the added
    // count: with 3 cards, going up from 0 gives (-1 + 3) % 3 = 2.
    m_matchIndex = ((m_matchIndex + step) % count + count) % count;
    refresh();
    QPointer<PanelView> self = this;
    runLater(this, [self, step] {
        if (!self)
            return;
        const QModelIndex index = self->m_matchModel->cardIndex(self->m_matchIndex);
        self->m_matchList->scrollTo(index, step < 0 ? QAbstractItemView::PositionAtTop : QAbstractItemView::PositionAtBottom);
    });
}

// Blank text is not saved, other text is passed on untrimmed. Without a path in the answer the
// note and the panel stay as they are.
QCoro::Task<> PanelView::save()
{
    const QString text = m_noteField->toPlainText();
    if (kit::trimJs(text).isEmpty())
        co_return;
    QPointer<PanelView> self = this;
    auto capturing = m_engine.capture(text, m_saveFolder);
    const std::optional<QString> path = co_await std::move(capturing);
    if (!path || !self)
        co_return;
    // Clearing also triggers textChanged, which overwrites the stored draft with empty text.
    self->m_noteField->clear();
    self->m_engine.hide();
}

// Returns true when the key is used up; false leaves it to the field. The order of the tests
// matters: Escape and Tab come before the library check so that they also work without one.
bool PanelView::onKey(QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // While an input method is composing, Return, Escape and the arrows belong to it.
    if (isComposing(activeField()))
        return false;
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    const bool alt = modifiers & Qt::AltModifier;
    const bool enter = key == Qt::Key_Return;

    if (key == Qt::Key_Escape) {
        // In search the first Escape clears the query and the next one hides the panel. In a note
        // it hides at once; the text is already in the draft.
        if (!m_noteMode && !m_queryField->text().isEmpty())
            m_queryField->clear();
        else
            m_engine.hide();
        return true;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        toggleMode();
        return true;
    }
    if (!m_hasLibrary)
        return false;
    if (m_noteMode) {
        // Return without Ctrl or Meta falls through to the editor and makes a new line.
        if (enter && command) {
            kit::spawn(save());
            return true;
        }
        return false;
    }
    // Has to come before the plain arrows, whose test ignores modifiers and would also accept Alt.
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && alt) {
        moveMatch(key == Qt::Key_Down ? 1 : -1);
        return true;
    }
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        if (!m_hits.isEmpty()) {
            const int count = int(m_hits.size());
            // Wraps like moveMatch(): with 4 hits, Down from 3 gives 4 % 4 = 0.
            select(((m_selected + (key == Qt::Key_Down ? 1 : -1)) % count + count) % count);
        }
        return true;
    }
    if (enter && command) {
        // Creates a page from the query even when hits exist; a hit without a page id stands for a
        // new page.
        const QString title = kit::trimJs(m_queryField->text());
        if (!title.isEmpty())
            kit::spawn(activate(PanelHit{std::nullopt, title, QString(), false, false}, std::nullopt));
        return true;
    }
    if (enter) {
        // Needs this->, because the local bool of the same name hides the method.
        kit::spawn(this->enter());
        return true;
    }
    return false;
}

bool PanelView::eventFilter(QObject* watched, QEvent* event)
{
    // Children report their own construction to this filter before the view is complete.
    if (!m_matchList)
        return QWidget::eventFilter(watched, event);
    if ((watched == m_queryField || watched == m_noteField)
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::ShortcutOverride) {
            // Claim the table's keys before any shortcut of the window does.
            return false;
        }
        return onKey(key);
    }
    if ((watched == m_tabSearch || watched == m_tabNote) && event->type() == QEvent::MouseButtonRelease) {
        // A click on the tab that is already current changes nothing but is still consumed.
        if ((watched == m_tabNote) != m_noteMode)
            toggleMode();
        return true;
    }
    if (watched == m_hitList->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            // Where there is no row under the pointer, the hover is cleared, so no row stays
            // marked.
            const QModelIndex index = m_hitList->indexAt(static_cast<QMouseEvent*>(event)->pos());
            if (index.isValid())
                setHovered(index.row());
            else if (m_hovered)
                setHovered(std::nullopt);
        } else if (event->type() == QEvent::Leave) {
            setHovered(std::nullopt);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const QModelIndex index = m_hitList->indexAt(static_cast<QMouseEvent*>(event)->pos());
            if (index.isValid())
                tapHit(index.row());
            return true;
        }
    }
    // Both lists share the model, so a row means the same match in either. The click is consumed
    // even when it hits no card.
    if ((watched == m_sourceMatches->viewport() || watched == m_renderedMatches->viewport())
        && event->type() == QEvent::MouseButtonRelease) {
        auto* list = watched == m_sourceMatches->viewport() ? m_sourceMatches : m_renderedMatches;
        const QModelIndex index = list->indexAt(static_cast<QMouseEvent*>(event)->pos());
        if (const std::optional<int> card = m_matchModel->matchAt(index))
            tapMatch(*card);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velumo
