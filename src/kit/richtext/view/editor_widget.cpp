#include "kit/richtext/view/editor_widget.h"

#include "kit/richtext/model/node_builders.h"
#include "kit/richtext/view/clipboard.h"
#include "kit/richtext/view/components/standard_components.h"
#include "kit/richtext/view/document_layout.h"
#include "kit/richtext/view/editing.h"
#include "kit/richtext/view/input_method.h"
#include "kit/richtext/view/link_menu.h"
#include "kit/richtext/view/slash_menu.h"
#include "kit/richtext/view/text_navigation.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QIconEngine>
#include <QInputMethod>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QUrl>

namespace velumo::kit::richtext {

namespace {

const QString kHref = QStringLiteral("href");

// The selected range of one node's text, or (-1, -1) when the node is outside the selection.
std::pair<int, int> selectedPart(const std::optional<Selection>& selection, const Path& path, int length)
{
    if (!selection || selection->isCollapsed())
        return {-1, -1};
    const Selection normal = selection->normalized();
    const int afterStart = comparePaths(normal.start.path, path);
    const int beforeEnd = comparePaths(path, normal.end.path);
    if (afterStart > 0 || beforeEnd > 0)
        return {-1, -1};
    const int from = afterStart == 0 ? normal.start.offset : 0;
    const int to = beforeEnd == 0 ? normal.end.offset : length;
    return {std::clamp(from, 0, length), std::clamp(to, 0, length)};
}

// The top-level index of a node (the index of its top-level ancestor).
int topLevelIndex(const Node& node)
{
    const Node* current = &node;
    while (current->parent() && current->parent()->parent())
        current = current->parent();
    return current->index();
}

const BlockBox* innermostAt(const BlockBox& box, QPointF local)
{
    for (const auto& child : box.children) {
        if (child->rect.contains(local))
            return innermostAt(*child, local);
    }
    return &box;
}

void collectTextBoxes(const BlockBox& box, std::vector<const BlockBox*>& boxes)
{
    if (box.text)
        boxes.push_back(&box);
    for (const auto& child : box.children)
        collectTextBoxes(*child, boxes);
}

const HotSpot* hotSpotAt(const BlockBox& box, QPointF local, const EditorState& state)
{
    for (const HotSpot& spot : box.hotSpots) {
        if (spot.rect.contains(local) && (!spot.active || spot.active(state)))
            return &spot;
    }
    for (const auto& child : box.children) {
        if (const HotSpot* spot = hotSpotAt(*child, local, state))
            return spot;
    }
    return nullptr;
}

// The text a move up or down leaves a text node for: in a table the cell above or below, and past the
// first or last row the text before or after the table; elsewhere the previous or next text.
const Node* verticalNeighbour(const Node& node, bool up)
{
    const Node* cell = tableCellOf(&node);
    if (!cell)
        return up ? previousTextNode(node) : nextTextNode(node);
    const Node& table = *cell->parent();
    const QPoint at = tableCellPosition(*cell);
    const int index = tableCellIndex(table, at.x(), at.y() + (up ? -1 : 1));
    if (index >= 0) {
        const Node* target = table.child(index);
        return target->hasDelta() ? target : nextTextNode(*target);
    }
    if (up)
        return previousTextNode(table);
    const Node* last = &table;
    while (last->childCount() > 0)
        last = last->child(last->childCount() - 1);
    return nextTextNode(*last);
}

// A small text glyph as an icon (the slash menu's standard items).
class LetterIconEngine : public QIconEngine {
public:
    explicit LetterIconEngine(QString letters) : m_letters(std::move(letters)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        painter->save();
        painter->setPen(QColor(0x33, 0x33, 0x33));
        painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        QFont font = painter->font();
        font.setPixelSize(std::max(6, rect.height() / 2));
        painter->setFont(font);
        painter->drawText(rect, Qt::AlignCenter, m_letters);
        painter->restore();
    }
    QIconEngine* clone() const override { return new LetterIconEngine(m_letters); }

private:
    QString m_letters;
};

QIcon letterIcon(const QString& letters)
{
    return QIcon(new LetterIconEngine(letters));
}

} // namespace

EditorWidget::EditorWidget(EditorState* state, QWidget* parent)
    : QAbstractScrollArea(parent),
      m_state(state),
      m_layout(std::make_unique<DocumentLayout>(*state, m_components)),
      m_inputMethod(std::make_unique<InputMethodHandler>(*this)),
      m_commands(standardCommandShortcuts()),
      m_characters(standardCharacterShortcuts())
{
    registerStandardComponents(m_components);
    m_style.body.font = font();
    m_style.body.font.setPixelSize(15);
    m_style.body.lineHeight = 1.6;
    m_linkOpener = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
    // The kit's link handling: a Ctrl-click, a double click or any click in a read-only editor opens the
    // address; a single click in an editable editor selects the link and shows the link menu.
    m_linkClick = [](const RunClick& click) {
        EditorWidget& editor = *click.editor;
        const QString url = click.node->delta().attributesAt(click.offset).value(kHref).textOrEmpty();
        if (url.isEmpty())
            return false;
        if ((click.modifiers & (Qt::ControlModifier | Qt::MetaModifier)) || click.clickCount == 2
            || !editor.isEditable()) {
            editor.openLink(url);
            return true;
        }
        const Path path = click.node->path();
        editor.updateSelection(Selection::single(path, click.start, click.start + click.length));
        editor.linkMenu().open(path, click.start, click.length, url);
        return true;
    };

    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_slashMenu = new SlashMenu(*this);
    m_linkMenu = new LinkMenu(*this);

    connect(m_state, &EditorState::transactionEvent, this, &EditorWidget::onTransaction);
    connect(m_state, &EditorState::selectionChanged, this, &EditorWidget::onSelectionChanged);
    connect(m_state, &EditorState::toggledStyleChanged, viewport(), qOverload<>(&QWidget::update));
    connect(m_state, &EditorState::editableChanged, this, [this] { viewport()->update(); });

    m_caretBlink.setInterval(QGuiApplication::styleHints()->cursorFlashTime() / 2);
    connect(&m_caretBlink, &QTimer::timeout, this, [this] {
        m_caretVisible = !m_caretVisible;
        viewport()->update();
    });
    m_autoScroll.setInterval(30);
    connect(&m_autoScroll, &QTimer::timeout, this, &EditorWidget::autoScrollStep);
    m_layout->reset(pageWidth(), m_style);
}

EditorWidget::~EditorWidget() = default;

void EditorWidget::runGuarded(const char* what, const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        qWarning("rich-text editor: %s failed: %s", what, error.what());
    }
}

// Configuration -----------------------------------------------------------------------------------------

void EditorWidget::componentsChanged()
{
    m_layout->reset(pageWidth(), m_style);
    updateGeometries();
    viewport()->update();
}

void EditorWidget::setEditorStyle(const EditorStyle& style)
{
    m_style = style;
    componentsChanged();
}

void EditorWidget::setRunDecorator(RunDecorator decorator)
{
    m_decorator = std::move(decorator);
    componentsChanged();
}

void EditorWidget::setBlockWrapper(std::shared_ptr<BlockWrapper> wrapper)
{
    m_wrapper = std::move(wrapper);
    m_layout->setWrapper(m_wrapper.get());
    componentsChanged();
}

void EditorWidget::setLook(const EditorStyle& style, std::shared_ptr<BlockWrapper> wrapper, RunDecorator decorator)
{
    m_style = style;
    m_wrapper = std::move(wrapper);
    m_layout->setWrapper(m_wrapper.get());
    m_decorator = std::move(decorator);
    componentsChanged();
}

void EditorWidget::decorationsChanged()
{
    m_layout->invalidateAll();
    viewport()->update();
}

void EditorWidget::setHeader(QWidget* header)
{
    if (m_header && m_header != header)
        m_header->deleteLater();
    m_header = header;
    if (header) {
        header->setParent(viewport());
        header->show();
    }
    updateGeometries();
}

void EditorWidget::setFooter(QWidget* footer)
{
    if (m_footer && m_footer != footer)
        m_footer->deleteLater();
    m_footer = footer;
    if (footer) {
        footer->setParent(viewport());
        footer->show();
    }
    updateGeometries();
}

void EditorWidget::openLink(const QString& url)
{
    if (m_linkOpener)
        m_linkOpener(url);
}

// Geometry ----------------------------------------------------------------------------------------------

namespace {

int chromeHeight(QWidget* widget, int width)
{
    if (!widget)
        return 0;
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

} // namespace

qreal EditorWidget::blocksTop() const
{
    return chromeHeight(m_header, viewport()->width()) + m_style.padding.top();
}

qreal EditorWidget::pageWidth() const
{
    return std::max<qreal>(60, viewport()->width() - m_style.padding.left() - m_style.padding.right());
}

qreal EditorWidget::blockTop(int index)
{
    return blocksTop() + m_layout->top(index);
}

QPointF EditorWidget::boxOrigin(int index)
{
    const QMarginsF margins = m_layout->margins(index);
    return QPointF(m_style.padding.left() + margins.left(),
                   blockTop(index) + margins.top() - verticalScrollBar()->value());
}

void EditorWidget::updateGeometries()
{
    const int blocksEnd = int(std::ceil(blockTop(m_layout->count()) + m_style.padding.bottom()));
    const int total = blocksEnd + chromeHeight(m_footer, viewport()->width());
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, total - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(24);
    placeChrome();
}

void EditorWidget::placeChrome()
{
    const int scroll = verticalScrollBar()->value();
    const int width = viewport()->width();
    if (m_header)
        m_header->setGeometry(0, -scroll, width, chromeHeight(m_header, width));
    if (m_footer) {
        const int top = int(std::ceil(blockTop(m_layout->count()) + m_style.padding.bottom()));
        m_footer->setGeometry(0, top - scroll, width, chromeHeight(m_footer, width));
    }
}

void EditorWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_layout->reset(pageWidth(), m_style);
    updateGeometries();
}

void EditorWidget::scrollContentsBy(int, int)
{
    placeChrome();
    viewport()->update();
}

LayoutContext EditorWidget::layoutContext() const
{
    const auto& selection = m_state->selection();
    const Node* caretNode = selection ? m_state->document().nodeAt(selection->end.path) : nullptr;
    return LayoutContext{m_style,
                         m_components,
                         *m_state,
                         m_decorator ? &m_decorator : nullptr,
                         m_inputMethod->preedit(),
                         const_cast<ImageCache*>(&m_images),
                         caretNode ? caretNode->id() : 0,
                         m_state->document().blocks().size() == 1,
                         0,
                         m_linkClick};
}

// Painting ----------------------------------------------------------------------------------------------

namespace {

struct BoxPainter {
    QPainter& painter;
    const EditorStyle& style;
    const EditorState& state;
    int blockIndex;
    int caretOffset;
    Path caretPath;

    void paint(const BlockBox& box)
    {
        Path path{blockIndex};
        path.append(box.relativePath);
        PaintContext context{style, state, false};
        if (!box.text && state.selection() && !state.selection()->isCollapsed()) {
            const Selection normal = state.selection()->normalized();
            context.selected = (comparePaths(normal.start.path, path) < 0 && comparePaths(path, normal.end.path) < 0)
                || (normal.start.path == path && selectedBlock(state.document(), normal) == box.node);
        }
        box.paintBehind(painter, context);
        if (box.text) {
            const auto [from, to] = selectedPart(state.selection(), path, box.text->length());
            box.text->draw(painter, box.textOrigin, from, to, path == caretPath ? caretOffset : -1, style);
        }
        for (const auto& child : box.children)
            paint(*child);
        box.paintOver(painter, context);
    }
};

} // namespace

void EditorWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_layout->count() == 0)
        return;
    const qreal scroll = verticalScrollBar()->value();
    const qreal height = viewport()->height();
    const LayoutContext context = layoutContext();
    const auto& selection = m_state->selection();
    const bool showCaret = (hasFocus() || m_keepFocus > 0) && m_caretVisible && selection && selection->isCollapsed();
    const bool showEnd = (hasFocus() || m_keepFocus > 0) && selection && !selection->isCollapsed() && m_caretVisible;
    const NodeList& blocks = m_state->document().blocks();

    const int first = m_layout->indexAt(scroll - blocksTop());
    const qreal totalBefore = m_layout->top(m_layout->count());
    int index = first;
    for (; index < m_layout->count(); ++index) {
        if (blockTop(index) - scroll > height)
            break;
        const BlockBox& box = m_layout->box(index, context);
        const QPointF origin = boxOrigin(index);
        if (origin.y() + box.rect.bottom() < 0)
            continue;
        const Node& node = *blocks[std::size_t(index)];
        const WrapContext wrap{node, index > 0 ? blocks[std::size_t(index - 1)].get() : nullptr, selection, index,
                               QRectF(origin, box.rect.size()), qreal(viewport()->width()), m_style};
        painter.save();
        if (m_wrapper)
            m_wrapper->paintBehind(painter, wrap);
        if (!m_wrapper || !m_wrapper->hidesContent(wrap)) {
            painter.translate(origin);
            BoxPainter boxPainter{painter, m_style, *m_state, index,
                                  showCaret || showEnd ? selection->end.offset : -1,
                                  selection ? selection->end.path : Path()};
            boxPainter.paint(box);
            painter.translate(-origin);
        }
        if (m_wrapper)
            m_wrapper->paintOver(painter, wrap);
        painter.restore();
    }
    m_layout->evictOutside(first, index);
    if (m_layout->top(m_layout->count()) != totalBefore)
        QMetaObject::invokeMethod(this, [this] { updateGeometries(); }, Qt::QueuedConnection);
}

bool EditorWidget::isLaidOut(int index) const
{
    return index >= 0 && index < m_layout->count() && m_layout->isLaidOut(index);
}

int EditorWidget::laidOutCount() const
{
    return m_layout->laidOutCount();
}

// Model events ------------------------------------------------------------------------------------------

void EditorWidget::onTransaction(TransactionTime time, const Transaction& transaction)
{
    if (time != TransactionTime::after)
        return;
    m_layout->apply(transaction);
    updateGeometries();
    viewport()->update();
    m_slashMenu->sync();
    if (m_linkMenu->isOpen())
        m_linkMenu->close();
}

void EditorWidget::onSelectionChanged()
{
    const auto& selection = m_state->selection();
    const Node* caretNode = selection ? m_state->document().nodeAt(selection->end.path) : nullptr;
    // Placeholders show in the block holding the caret: the blocks it left and entered lay out again.
    const NodeId caretId = caretNode ? caretNode->id() : 0;
    if (caretId != m_placeholderNode) {
        if (const Node* old = m_state->document().nodeById(m_placeholderNode); old && textLength(*old) == 0)
            m_layout->invalidate(topLevelIndex(*old));
        if (caretNode && textLength(*caretNode) == 0)
            m_layout->invalidate(topLevelIndex(*caretNode));
        m_placeholderNode = caretId;
    }
    if (m_inputMethod->preedit() && (!caretNode || caretNode->id() != m_inputMethod->preedit()->node))
        m_inputMethod->reset();
    m_caretVisible = true;
    if (m_caretBlink.isActive())
        m_caretBlink.start();
    m_slashMenu->sync();
    viewport()->update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    Q_EMIT selectionUpdated(m_state->selectionReason());
}

void EditorWidget::updateSelection(std::optional<Selection> selection, SelectionReason reason, Attributes extraInfo)
{
    m_state->setSelection(std::move(selection), reason, std::move(extraInfo));
}

void EditorWidget::repaintNode(NodeId id)
{
    if (const Node* node = m_state->document().nodeById(id); node && node->parent()) {
        m_layout->invalidate(topLevelIndex(*node));
        viewport()->update();
    }
}

void EditorWidget::releaseFocus()
{
    m_keepFocus = std::max(0, m_keepFocus - 1);
    viewport()->update();
}

QString EditorWidget::preeditText() const
{
    return m_inputMethod->preedit() ? m_inputMethod->preedit()->text : QString();
}

// Services ----------------------------------------------------------------------------------------------

EditorWidget::Hit EditorWidget::hitAt(QPoint point)
{
    Hit hit;
    if (m_layout->count() == 0)
        return hit;
    const qreal y = point.y() + verticalScrollBar()->value() - blocksTop();
    hit.index = m_layout->indexAt(y);
    const BlockBox& box = m_layout->box(hit.index, layoutContext());
    hit.local = QPointF(point) - boxOrigin(hit.index);
    hit.box = innermostAt(box, hit.local);
    return hit;
}

const Node* EditorWidget::blockAt(QPoint point)
{
    const qreal y = point.y() + verticalScrollBar()->value() - blocksTop();
    if (m_layout->count() == 0 || y < 0 || y > m_layout->top(m_layout->count()))
        return nullptr;
    const Hit hit = hitAt(point);
    return hit.box ? hit.box->node : nullptr;
}

const BlockBox* EditorWidget::textBoxAt(QPoint point, int* index)
{
    const Hit hit = hitAt(point);
    if (!hit.box)
        return nullptr;
    if (index)
        *index = hit.index;
    if (hit.box->text)
        return hit.box;
    // The nearest text of the block by vertical distance.
    std::vector<const BlockBox*> boxes;
    collectTextBoxes(*hit.box, boxes);
    if (boxes.empty())
        collectTextBoxes(m_layout->box(hit.index, layoutContext()), boxes);
    const BlockBox* best = nullptr;
    qreal bestDistance = 0;
    for (const BlockBox* box : boxes) {
        const QRectF rect(box->textOrigin, QSizeF(box->text->width(), box->text->height()));
        const qreal dy = hit.local.y() < rect.top() ? rect.top() - hit.local.y()
                                                    : std::max<qreal>(0, hit.local.y() - rect.bottom());
        const qreal dx = hit.local.x() < rect.left() ? rect.left() - hit.local.x()
                                                     : std::max<qreal>(0, hit.local.x() - rect.right());
        const qreal distance = dy * 4 + dx;
        if (!best || distance < bestDistance) {
            best = box;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<Position> EditorWidget::positionAt(QPoint point)
{
    int index = -1;
    const BlockBox* box = textBoxAt(point, &index);
    if (!box) {
        // A block without text (a divider, an image): the nearest text around it.
        const Hit hit = hitAt(point);
        if (hit.index < 0)
            return std::nullopt;
        const Node& node = *m_state->document().blocks()[std::size_t(hit.index)];
        if (const Node* next = nextTextNode(node); next && hit.local.y() > hit.box->rect.center().y())
            return Position{next->path(), 0};
        if (const Node* previous = previousTextNode(node))
            return Position{previous->path(), textLength(*previous)};
        if (const Node* next = nextTextNode(node))
            return Position{next->path(), 0};
        return std::nullopt;
    }
    const QPointF local = QPointF(point) - boxOrigin(index) - box->textOrigin;
    Path path{index};
    path.append(box->relativePath);
    return Position{path, box->text->offsetAt(local)};
}

const BlockBox* EditorWidget::boxOf(const Path& path, int* index)
{
    if (path.isEmpty() || path.first() < 0 || path.first() >= m_layout->count())
        return nullptr;
    if (index)
        *index = path.first();
    const BlockBox* box = &m_layout->box(path.first(), layoutContext());
    for (int depth = 1; depth < path.size(); ++depth) {
        const Path wanted = path.mid(1, depth);
        const BlockBox* next = nullptr;
        for (const auto& child : box->children) {
            if (child->relativePath == wanted) {
                next = child.get();
                break;
            }
        }
        if (!next)
            return nullptr;
        box = next;
    }
    return box;
}

QList<QRectF> EditorWidget::rangeRects(const Selection& selection)
{
    QList<QRectF> rects;
    auto add = [&](const Path& path, int from, int to, bool caret) {
        int index = -1;
        const BlockBox* box = boxOf(path, &index);
        if (!box || !box->text)
            return;
        const QPointF origin = boxOrigin(index) + box->textOrigin;
        if (caret) {
            rects.append(box->text->caretRect(from).translated(origin));
            return;
        }
        for (const QRectF& rect : box->text->rangeRects(from, to))
            rects.append(rect.translated(origin));
    };
    if (selection.isCollapsed()) {
        add(selection.start.path, selection.start.offset, selection.start.offset, true);
        return rects;
    }
    // Far-away parts of huge selections are not laid out for this.
    int budget = 400;
    for (const TextRange& range : textRangesIn(m_state->document(), selection)) {
        if (--budget < 0)
            break;
        add(range.path, range.start, range.end, false);
    }
    return rects;
}

std::optional<QRectF> EditorWidget::caretRectInViewport()
{
    if (!m_state->selection())
        return std::nullopt;
    const QList<QRectF> rects = rangeRects(Selection::collapsed(m_state->selection()->end));
    if (rects.isEmpty())
        return std::nullopt;
    return rects.first();
}

void EditorWidget::scrollToIndex(int index)
{
    if (index < 0 || index >= m_layout->count())
        return;
    m_layout->box(index, layoutContext());
    updateGeometries();
    verticalScrollBar()->setValue(int(blockTop(index)));
}

void EditorWidget::ensureCaretVisible()
{
    const auto rect = caretRectInViewport();
    if (!rect)
        return;
    updateGeometries();
    QScrollBar* bar = verticalScrollBar();
    const int margin = 8;
    if (rect->top() < margin)
        bar->setValue(bar->value() + int(std::floor(rect->top())) - margin);
    else if (rect->bottom() > viewport()->height() - margin)
        bar->setValue(bar->value() + int(std::ceil(rect->bottom() - viewport()->height())) + margin);
}

// Caret movement ----------------------------------------------------------------------------------------

void EditorWidget::moveCaret(Move move, bool extend)
{
    const auto& current = m_state->selection();
    if (!current) {
        if (const auto first = firstTextPosition(m_state->document()))
            updateSelection(Selection::collapsed(*first));
        return;
    }
    const Selection selection = *current;
    const Document& document = m_state->document();
    if (const Node* block = selectedBlock(document, current)) {
        // Off a block selected as a whole: to the text before or after it.
        const bool back = move == Move::left || move == Move::wordLeft || move == Move::up || move == Move::pageUp
            || move == Move::lineStart || move == Move::documentStart;
        const Node* previous = previousTextNode(*block);
        const Node* next = nextTextNode(*block);
        std::optional<Position> target;
        if (move == Move::down && !next && !extend && addParagraphAtEnd())
            return;
        if (move == Move::documentStart || move == Move::documentEnd)
            target = back ? firstTextPosition(document) : lastTextPosition(document);
        else if (previous && (back || !next))
            target = Position{previous->path(), textLength(*previous)};
        else if (next)
            target = Position{next->path(), 0};
        if (target) {
            updateSelection(Selection::collapsed(*target));
            ensureCaretVisible();
        }
        return;
    }
    Position caret = selection.end;
    const Node* node = document.nodeAt(caret.path);
    int index = -1;
    const BlockBox* box = boxOf(caret.path, &index);
    if (!node || !box || !box->text)
        return;
    const TextBox& text = *box->text;
    const bool vertical = move == Move::up || move == Move::down || move == Move::pageUp || move == Move::pageDown;
    if (!vertical)
        m_goalX.reset();

    auto atEndOf = [](const Node* other) { return Position{other->path(), textLength(*other)}; };
    Position target = caret;
    switch (move) {
    case Move::left:
    case Move::wordLeft:
        if (!extend && !selection.isCollapsed()) {
            target = selection.normalized().start;
        } else if (caret.offset > 0) {
            target.offset = text.previousOffset(caret.offset, move == Move::wordLeft);
        } else if (const Node* previous = previousTextNode(*node)) {
            target = atEndOf(previous);
        }
        break;
    case Move::right:
    case Move::wordRight:
        if (!extend && !selection.isCollapsed()) {
            target = selection.normalized().end;
        } else if (caret.offset < text.length()) {
            target.offset = text.nextOffset(caret.offset, move == Move::wordRight);
        } else if (const Node* next = nextTextNode(*node)) {
            target = Position{next->path(), 0};
        }
        break;
    case Move::lineStart:
        target.offset = text.lineStart(text.lineOf(caret.offset));
        break;
    case Move::lineEnd:
        target.offset = text.lineEnd(text.lineOf(caret.offset));
        break;
    case Move::documentStart:
        target = firstTextPosition(document).value_or(caret);
        break;
    case Move::documentEnd:
        target = lastTextPosition(document).value_or(caret);
        break;
    case Move::up:
    case Move::down: {
        const QPointF origin = boxOrigin(index) + box->textOrigin;
        if (!m_goalX)
            m_goalX = origin.x() + text.caretRect(caret.offset).x();
        const int line = text.lineOf(caret.offset);
        const bool up = move == Move::up;
        if (up ? line > 0 : line + 1 < text.lineCount()) {
            target.offset = text.offsetOnLine(line + (up ? -1 : 1), *m_goalX - origin.x());
        } else if (const Node* other = verticalNeighbour(*node, up)) {
            const Path path = other->path();
            int otherIndex = -1;
            const BlockBox* otherBox = boxOf(path, &otherIndex);
            if (otherBox && otherBox->text) {
                const QPointF otherOrigin = boxOrigin(otherIndex) + otherBox->textOrigin;
                const int otherLine = up ? otherBox->text->lineCount() - 1 : 0;
                target = Position{path, otherBox->text->offsetOnLine(otherLine, *m_goalX - otherOrigin.x())};
            }
        } else if (!up && !extend && addParagraphAtEnd()) {
            return;
        } else {
            target.offset = up ? 0 : text.length();
        }
        break;
    }
    case Move::pageUp:
    case Move::pageDown: {
        const auto rect = caretRectInViewport();
        QScrollBar* bar = verticalScrollBar();
        const int step = viewport()->height();
        const int before = bar->value();
        bar->setValue(before + (move == Move::pageUp ? -step : step));
        if (rect) {
            const int moved = bar->value() - before;
            const QPoint point(int(rect->center().x()), int(rect->center().y()) + (moved == 0 ? (move == Move::pageUp ? -step : step) : 0));
            if (const auto position = positionAt(point))
                target = *position;
        }
        break;
    }
    }
    updateSelection(extend ? Selection{selection.start, target} : Selection::collapsed(target));
    ensureCaretVisible();
}

void EditorWidget::selectWordAt(const Position& position)
{
    const Node* node = m_state->document().nodeAt(position.path);
    const BlockBox* box = boxOf(position.path);
    if (!node || !box || !box->text)
        return;
    const TextBox& text = *box->text;
    const int length = text.length();
    const QString plain = text.text();
    int start = position.offset;
    int end = position.offset;
    auto isWordChar = [&](int i) { return i >= 0 && i < length && (plain.at(i).isLetterOrNumber() || plain.at(i) == QLatin1Char('_')); };
    if (!isWordChar(start) && isWordChar(start - 1))
        --start, --end;
    if (isWordChar(start)) {
        while (isWordChar(start - 1))
            --start;
        while (isWordChar(end))
            ++end;
    } else {
        end = std::min(length, start + 1);
    }
    updateSelection(Selection::single(position.path, start, end));
}

void EditorWidget::selectBlockAt(const Position& position)
{
    if (const Node* node = m_state->document().nodeAt(position.path))
        updateSelection(Selection::single(position.path, 0, textLength(*node)));
}

bool EditorWidget::addParagraphAtEnd()
{
    const NodeList& blocks = m_state->document().blocks();
    if (blocks.empty() || editing::continuesAsText(*blocks.back())
        || !editing::addParagraphAfter(*m_state, {int(blocks.size()) - 1}))
        return false;
    ensureCaretVisible();
    return true;
}

bool EditorWidget::tab(bool backward)
{
    const auto& selection = m_state->selection();
    if (!selection)
        return false;
    const Node* node = m_state->document().nodeAt(selection->end.path);
    if (const Node* cell = tableCellOf(node)) {
        const Node& table = *cell->parent();
        const QPoint at = tableCellPosition(*cell);
        const int columns = int(table.attribute(QStringLiteral("colsLen")).integer().value_or(1));
        const int rows = int(table.attribute(QStringLiteral("rowsLen")).integer().value_or(1));
        int linear = at.y() * columns + at.x() + (backward ? -1 : 1);
        if (linear < 0 || linear >= columns * rows)
            return true;
        const int index = tableCellIndex(table, linear % columns, linear / columns);
        if (index < 0)
            return true;
        const Node* target = table.child(index);
        if (!target->hasDelta())
            target = nextTextNode(*target);
        if (target && tableCellOf(target) == table.child(index)) {
            updateSelection(Selection::collapsed({target->path(), textLength(*target)}));
            ensureCaretVisible();
        }
        return true;
    }
    if (node && m_lineBlockTypes.contains(node->type()))
        return editing::indentLines(*m_state, backward);
    return backward ? editing::outdentListItem(*m_state) : editing::indentListItem(*m_state);
}

// Clipboard ---------------------------------------------------------------------------------------------

void EditorWidget::copy()
{
    const auto& selection = m_state->selection();
    if (!selection || selection->isCollapsed())
        return;
    const NodeList nodes = selectedNodes(m_state->document(), *selection);
    QImage picture;
    if (const Node* block = selectedBlock(m_state->document(), selection)) {
        const QString url = block->attribute(QStringLiteral("url")).textOrEmpty();
        if (!url.isEmpty())
            picture = m_images.image(url);
    }
    QMimeData* data = nodesMimeData(nodes, picture);
    data->setText(selectedPlainText(m_state->document(), *selection));
    if (m_htmlWriter) {
        const QString html = m_htmlWriter(nodes);
        if (!html.isEmpty())
            data->setHtml(html);
    }
    QGuiApplication::clipboard()->setMimeData(data);
}

void EditorWidget::cut()
{
    if (!m_state->isEditable())
        return;
    copy();
    editing::deleteSelection(*m_state);
    ensureCaretVisible();
}

void EditorWidget::paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !m_state->isEditable())
        return;
    const bool plain = pastesAsPlainText(*m_state, m_lineBlockTypes);
    NodeList nodes;
    if (!plain) {
        nodes = nodesFromMimeData(*data);
        if (nodes.empty() && m_pasteReader)
            nodes = m_pasteReader(*data);
    }
    if (!nodes.empty())
        editing::pasteNodes(*m_state, std::move(nodes), m_lineBlockTypes);
    else if (data->hasText())
        editing::pastePlainText(*m_state, data->text(), m_lineBlockTypes);
    else
        return;
    ensureCaretVisible();
}

// Menus -------------------------------------------------------------------------------------------------

bool EditorWidget::openSlashMenu(QList<SlashItem> items)
{
    const auto& selection = m_state->selection();
    if (!selection || !selection->isCollapsed() || !m_state->isEditable())
        return false;
    // A "/" inside a word (km/h, and/or), in code or in a table cell is text.
    const Position caret = selection->end;
    const Node* node = m_state->document().nodeAt(caret.path);
    if (!node || !node->hasDelta() || m_lineBlockTypes.contains(node->type()) || tableCellOf(node)
        || editing::typingAttributes(*m_state, *node, caret.offset).value(QStringLiteral("code")).isTrue())
        return false;
    if (caret.offset > 0 && !node->delta().plainText().at(caret.offset - 1).isSpace())
        return false;
    if (!editing::insertText(*m_state, QStringLiteral("/")))
        return false;
    m_slashMenu->open(std::move(items), caret);
    return true;
}

QList<SlashItem> EditorWidget::standardSlashItems()
{
    auto turn = [](const char* type, Attributes attributes = {}) {
        const QString name = QString::fromLatin1(type);
        return [name, attributes](EditorWidget& editor) { editing::turnBlockInto(editor.state(), name, attributes); };
    };
    auto icon = [](const QString& letters) { return [letters](bool) { return letterIcon(letters); }; };
    QList<SlashItem> items{
        {QStringLiteral("Text"), icon(QStringLiteral("T")), {QStringLiteral("text"), QStringLiteral("paragraph")},
         turn("paragraph")},
    };
    for (int level = 1; level <= 3; ++level) {
        items.append({QStringLiteral("Heading %1").arg(level), icon(QStringLiteral("H%1").arg(level)),
                      {QStringLiteral("h%1").arg(level), QStringLiteral("heading")},
                      turn("heading", {{QStringLiteral("level"), level}})});
    }
    items.append({QStringLiteral("Bulleted list"), icon(QStringLiteral("•")),
                  {QStringLiteral("bullet"), QStringLiteral("list")}, turn("bulleted_list")});
    items.append({QStringLiteral("Numbered list"), icon(QStringLiteral("1.")),
                  {QStringLiteral("number"), QStringLiteral("ordered"), QStringLiteral("list")}, turn("numbered_list")});
    items.append({QStringLiteral("To-do list"), icon(QStringLiteral("☐")),
                  {QStringLiteral("todo"), QStringLiteral("task"), QStringLiteral("checkbox")},
                  turn("todo_list", {{QStringLiteral("checked"), false}})});
    items.append({QStringLiteral("Quote"), icon(QStringLiteral("“")), {QStringLiteral("quote")}, turn("quote")});
    items.append({QStringLiteral("Code"), icon(QStringLiteral("{}")), {QStringLiteral("code")}, turn("code")});
    items.append({QStringLiteral("Divider"), icon(QStringLiteral("—")),
                  {QStringLiteral("divider"), QStringLiteral("line"), QStringLiteral("rule")},
                  [](EditorWidget& editor) {
                      editing::insertBlockAfter(editor.state(), Node::create(QStringLiteral("divider")));
                  }});
    return items;
}

// Keys and input methods --------------------------------------------------------------------------------

namespace {

// The text a key press carries starts with a printable character; one outside the Basic Multilingual Plane
// (an emoji) is two UTF-16 units, whose first alone is no character.
bool startsPrintable(const QString& text)
{
    const QVector<uint> characters = text.toUcs4();
    return !characters.isEmpty() && QChar::isPrint(characters.first());
}

// A key that types its text: a printable one without Ctrl, Meta or Alt. Alt with a letter is a menu's
// mnemonic (Alt+F opens File), as in every text field of the desktop; AltGr's characters come without Alt.
bool typesText(const QKeyEvent& key)
{
    return startsPrintable(key.text()) && !(key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier));
}

} // namespace

bool EditorWidget::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool typed = typesText(*key);
        bool bound = m_slashMenu->isOpen() && (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return);
        for (const CommandShortcut& command : m_commands)
            bound = bound || command.matches(*key);
        if (typed || bound) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            // Tab never takes the focus out of an editable page: where it has nothing to do, it does nothing.
            const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
            const bool handled = key->isAccepted() || (plain && m_state->isEditable());
            // Handled here, or left to Qt's focus move as a key that was never looked at.
            key->accept();
            if (handled)
                return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool EditorWidget::viewportEvent(QEvent* event)
{
    // A header or footer whose size hint changed (its content grew or shrank) asks its parent, the
    // viewport, to lay out again: the blocks below it and the footer move.
    if (event->type() == QEvent::LayoutRequest && (m_header || m_footer)) {
        updateGeometries();
        viewport()->update();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool EditorWidget::typeCharacter(const QString& text)
{
    if (!m_state->isEditable() || !m_state->selection())
        return false;
    if (text.size() == 1) {
        for (const CharacterShortcut& shortcut : m_characters) {
            if (shortcut.character == text.at(0) && shortcut.handler && shortcut.handler(*this))
                return true;
        }
    }
    return editing::insertText(*m_state, text);
}

bool EditorWidget::handleKey(QKeyEvent* event)
{
    if (m_slashMenu->handleKey(event))
        return true;
    if (m_linkMenu->isOpen() && event->key() == Qt::Key_Escape) {
        m_linkMenu->close();
        return true;
    }
    for (const CommandShortcut& command : m_commands) {
        if (command.handler && command.matches(*event) && command.handler(*this) == ShortcutResult::handled)
            return true;
    }
    const KeyCombination combination = combinationOf(*event);
    if (combination.key == Qt::Key_Return && combination.modifiers == Qt::NoModifier)
        return typeCharacter(QStringLiteral("\n"));
    if (typesText(*event))
        return typeCharacter(event->text());
    return false;
}

void EditorWidget::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    runGuarded("key", [&] { handled = handleKey(event); });
    if (!handled) {
        event->ignore();
        return;
    }
    event->accept();
    m_caretVisible = true;
    runGuarded("scroll", [&] { ensureCaretVisible(); });
}

void EditorWidget::inputMethodEvent(QInputMethodEvent* event)
{
    runGuarded("input method", [&] { m_inputMethod->handle(event); });
    runGuarded("scroll", [&] { ensureCaretVisible(); });
}

QVariant EditorWidget::inputMethodQuery(Qt::InputMethodQuery query) const
{
    QVariant answer;
    const_cast<EditorWidget*>(this)->runGuarded("input method query", [&] { answer = m_inputMethod->query(query); });
    return answer;
}

// Mouse -------------------------------------------------------------------------------------------------

bool EditorWidget::clickDecoration(const Hit& hit, const QMouseEvent& event, int clickCount)
{
    if (!hit.box || !hit.box->text)
        return false;
    const QPointF local = hit.local - hit.box->textOrigin;
    const QRectF area(QPointF(0, 0), QSizeF(hit.box->text->width(), hit.box->text->height()));
    if (!area.contains(local))
        return false;
    const int offset = hit.box->text->offsetAt(local);
    int start = 0;
    int length = 0;
    const RunDecoration* decoration = hit.box->text->decorationAt(offset, &start, &length);
    if (!decoration || !decoration->onClick)
        return false;
    const auto onClick = decoration->onClick;
    return onClick(RunClick{this, hit.box->node, start, length, offset, event.modifiers(), clickCount});
}

void EditorWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Presses the header or footer widgets pass on take part in no selection.
    if ((m_header && m_header->geometry().contains(event->pos()))
        || (m_footer && m_footer->geometry().contains(event->pos())))
        return;
    setFocus(Qt::MouseFocusReason);
    runGuarded("mouse press", [&] {
        m_linkMenu->close();
        m_slashMenu->close();
        m_pressPoint = event->pos();
        const Hit hit = hitAt(event->pos());
        if (hit.box) {
            if (const HotSpot* spot = hotSpotAt(m_layout->box(hit.index, layoutContext()), hit.local, *m_state)) {
                // A press that changes the document rebuilds the box that holds the spot: its handlers are
                // taken out of it first.
                const HotSpot handlers = *spot;
                if (handlers.press && handlers.press(*this)) {
                    m_hotSpotDrag = handlers.drag;
                    m_hotSpotRelease = handlers.release;
                    return;
                }
            }
        }
        if (hit.box && hit.box->node && isWholeBlock(*hit.box->node) && hit.box->rect.contains(hit.local)
            && !(event->modifiers() & Qt::ShiftModifier)) {
            // A divider or an image is selected as a whole.
            Path path{hit.index};
            path.append(hit.box->relativePath);
            m_dragAnchor.reset();
            m_lastDoubleClick.invalidate();
            updateSelection(blockSelection(path));
            return;
        }
        const auto position = positionAt(event->pos());
        if (!position)
            return;
        const bool triple = m_lastDoubleClick.isValid()
            && m_lastDoubleClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
        m_lastDoubleClick.invalidate();
        if (triple) {
            selectBlockAt(*position);
            return;
        }
        if (!(event->modifiers() & Qt::ShiftModifier) && clickDecoration(hit, *event, 1))
            return;
        const auto& selection = m_state->selection();
        if ((event->modifiers() & Qt::ShiftModifier) && selection) {
            m_dragAnchor = selection->start;
            updateSelection(Selection{selection->start, *position});
        } else {
            m_dragAnchor = *position;
            updateSelection(Selection::collapsed(*position));
        }
        m_dragging = true;
        m_goalX.reset();
    });
}

void EditorWidget::mouseMoveEvent(QMouseEvent* event)
{
    runGuarded("mouse move", [&] {
        m_lastMouse = event->pos();
        if (m_hotSpotDrag) {
            m_hotSpotDrag(*this, QPointF(event->pos() - m_pressPoint));
            return;
        }
        if (m_dragging && m_dragAnchor) {
            if (!viewport()->rect().contains(QPoint(viewport()->width() / 2, event->pos().y())))
                startAutoScroll();
            else
                m_autoScroll.stop();
            if (const auto position = positionAt(event->pos()))
                updateSelection(Selection{*m_dragAnchor, *position});
            return;
        }
        // The pointer's shape: hot spots and decorated runs may ask for their own.
        Qt::CursorShape shape = Qt::IBeamCursor;
        const Hit hit = hitAt(event->pos());
        if (hit.box) {
            if (const HotSpot* spot = hotSpotAt(m_layout->box(hit.index, layoutContext()), hit.local, *m_state)) {
                shape = spot->cursor;
            } else if (hit.box->text) {
                const QPointF local = hit.local - hit.box->textOrigin;
                if (QRectF(0, 0, hit.box->text->width(), hit.box->text->height()).contains(local)) {
                    const RunDecoration* decoration = hit.box->text->decorationAt(hit.box->text->offsetAt(local));
                    if (decoration && decoration->cursor)
                        shape = *decoration->cursor;
                }
            }
        }
        if (viewport()->cursor().shape() != shape)
            viewport()->setCursor(shape);
    });
}

void EditorWidget::mouseReleaseEvent(QMouseEvent* event)
{
    runGuarded("mouse release", [&] {
        if (m_hotSpotRelease)
            m_hotSpotRelease(*this, QPointF(event->pos() - m_pressPoint));
    });
    m_hotSpotDrag = nullptr;
    m_hotSpotRelease = nullptr;
    m_dragging = false;
    m_autoScroll.stop();
}

void EditorWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    runGuarded("double click", [&] {
        const Hit hit = hitAt(event->pos());
        // A block selected as a whole stays selected.
        if (hit.box && hit.box->node && isWholeBlock(*hit.box->node) && hit.box->rect.contains(hit.local))
            return;
        m_lastDoubleClick.start();
        if (clickDecoration(hit, *event, 2))
            return;
        if (const auto position = positionAt(event->pos()))
            selectWordAt(*position);
        m_dragging = false;
    });
}

void EditorWidget::startAutoScroll()
{
    if (!m_autoScroll.isActive())
        m_autoScroll.start();
}

void EditorWidget::autoScrollStep()
{
    if (!m_dragging || !m_dragAnchor) {
        m_autoScroll.stop();
        return;
    }
    runGuarded("auto scroll", [&] {
        const int y = m_lastMouse.y();
        const int distance = y < 0 ? y : y - viewport()->height();
        if (distance == 0 || (y >= 0 && y <= viewport()->height())) {
            m_autoScroll.stop();
            return;
        }
        verticalScrollBar()->setValue(verticalScrollBar()->value() + std::clamp(distance, -60, 60));
        const QPoint inside(m_lastMouse.x(), std::clamp(y, 0, viewport()->height() - 1));
        if (const auto position = positionAt(inside))
            updateSelection(Selection{*m_dragAnchor, *position});
    });
}

void EditorWidget::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_caretVisible = true;
    m_caretBlink.start();
    viewport()->update();
}

void EditorWidget::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (m_keepFocus == 0) {
        m_caretBlink.stop();
        m_inputMethod->reset();
        if (!m_linkMenu->isAncestorOf(QApplication::focusWidget()))
            m_slashMenu->close();
    }
    viewport()->update();
}

} // namespace velumo::kit::richtext
