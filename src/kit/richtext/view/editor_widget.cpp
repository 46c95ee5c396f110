/*
 * Shows an editor state as a scrolled page of blocks and turns keys, input methods and the mouse
 * into changes of that state. An edit or a caret move goes to the EditorState, whose signals come
 * back through onTransaction and onSelectionChanged to refresh layout, geometry and menus.
 * Painting asks DocumentLayout for the boxes in view, which can change the known page height, so
 * the scroll geometry is brought up to date after the paint. A mouse gesture is held in the drag
 * members from press to release. Event handlers run their work through runGuarded.
 */
#include "kit/richtext/view/editor_widget.h"

#include "kit/guarded.h"
#include "kit/richtext/view/components/standard_components.h"
#include "kit/richtext/view/document_layout.h"
#include "kit/richtext/view/editing.h"
#include "kit/richtext/view/input_method.h"
#include "kit/richtext/view/link_menu.h"
#include "kit/richtext/view/slash_menu.h"
#include "kit/richtext/view/text_navigation.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QUrl>
#include <utility>

namespace velumo::kit::richtext {

namespace {

const char* const kOwner = "rich-text editor";
const QString kHref = QStringLiteral("href");

// The selected range of one node's text, or (-1, -1) when the node is outside the selection.
std::pair<int, int> selectedPart(const std::optional<Selection>& selection, const Path& path, int length)
{
    // A collapsed caret covers no text, so it gives the same answer as a node outside the
    // selection.
    if (!selection || selection->isCollapsed())
        return {-1, -1};
    const Selection normal = selection->normalized();
    const int afterStart = comparePaths(normal.start.path, path);
    const int beforeEnd = comparePaths(path, normal.end.path);
    if (afterStart > 0 || beforeEnd > 0)
        return {-1, -1};
    // Only the first and last node are cut by an offset; nodes between them are covered whole. A
    // selection from offset 3 in [0] to offset 4 in [2] gives {3, length} for [0], {0, length} for
    // [1] and {0, 4} for [2].
    const int from = afterStart == 0 ? normal.start.offset : 0;
    const int to = beforeEnd == 0 ? normal.end.offset : length;
    // The clamp keeps the range inside the text even if an offset lies beyond the length given.
    return {std::clamp(from, 0, length), std::clamp(to, 0, length)};
}

// The top-level index of a node (the index of its top-level ancestor).
int topLevelIndex(const Node& node)
{
    const Node* current = &node;
    // Climbs until the parent is the root, which has no parent itself. For path [2, 0, 1] it stops
    // at the node [2] and answers 2. Callers pass a node below the root.
    while (current->parent() && current->parent()->parent())
        current = current->parent();
    return current->index();
}

const HotSpot* hotSpotAt(const BlockBox& box, QPointF local, const EditorState& state)
{
    // A box's own spots win over those of its children, and earlier ones over later ones. The
    // point is handed down unchanged, so spot rectangles at every depth are in the coordinates of
    // the top-level block. The pointer returned lives inside the box and lasts no longer than it.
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

} // namespace

EditorWidget::EditorWidget(EditorState* state, QWidget* parent)
    : QAbstractScrollArea(parent),
      m_state(state),
      m_layout(std::make_unique<DocumentLayout>(*state, m_components)),
      m_inputMethod(std::make_unique<InputMethodHandler>(*this)),
      m_commands(standardCommandShortcuts()),
      m_characters(standardCharacterShortcuts())
{
    // The layout was built with a reference to m_components; the standard components must be in it
    // before the first reset at the end of this constructor.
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
        // Answering false lets the press go on and place the caret as in plain text.
        if (url.isEmpty())
            return false;
        if ((click.modifiers & (Qt::ControlModifier | Qt::MetaModifier)) || click.clickCount == 2
            || !editor.isEditable()) {
            editor.openLink(url);
            return true;
        }
        const Path path = click.node->path();
        // The link's whole range is selected before the menu opens on it. The path is a copy, so
        // the menu does not depend on the clicked node staying where it is.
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
    // Single shot, so each slice of layout work has to ask for the next; events get their turn in
    // between.
    m_longTexts.setSingleShot(true);
    connect(&m_longTexts, &QTimer::timeout, this, &EditorWidget::layOutLongTexts);
    m_layout->reset(pageWidth(), m_style);
}

EditorWidget::~EditorWidget() = default;

// Configuration -----------------------------------------------------------------------------------------

void EditorWidget::componentsChanged()
{
    // Lays the whole page out afresh. A hidden editor puts off the scroll geometry and lets
    // showEvent catch up, so several settings made before the first show cost one update.
    m_layout->reset(pageWidth(), m_style);
    m_geometriesPending = !isVisible();
    if (!m_geometriesPending)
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
    // The layout gets a bare pointer; m_wrapper holds the share that keeps the wrapper alive, so
    // the two must be changed together.
    m_layout->setWrapper(m_wrapper.get());
    componentsChanged();
}

void EditorWidget::setLook(const EditorStyle& style, std::shared_ptr<BlockWrapper> wrapper, RunDecorator decorator)
{
    // Sets all three before one componentsChanged, where the separate setters would reset the
    // layout three times.
    m_style = style;
    m_wrapper = std::move(wrapper);
    m_layout->setWrapper(m_wrapper.get());
    m_decorator = std::move(decorator);
    componentsChanged();
}

void EditorWidget::decorationsChanged()
{
    // Laid-out text carries the decorations it was built with, so a repaint alone would show the
    // old ones.
    m_layout->invalidateAll();
    viewport()->update();
}

void EditorWidget::openLink(const QString& url)
{
    if (m_linkOpener)
        m_linkOpener(url);
}

void EditorWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Lines wrap at the page width, so a new size calls for a new layout before the scroll
    // geometry is worked out.
    m_layout->reset(pageWidth(), m_style);
    updateGeometries();
}

void EditorWidget::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // The exchange clears the flag as it reads it, so showing the editor again later does not
    // repeat the work.
    if (std::exchange(m_geometriesPending, false))
        updateGeometries();
}

void EditorWidget::scrollContentsBy(int, int)
{
    // The offsets are not needed: painting reads the scroll bar's value itself, and placeChrome
    // runs here since it has to follow each scroll.
    placeChrome();
    viewport()->update();
}

LayoutContext EditorWidget::layoutContext() const
{
    // The context refers to members of the editor and to the current selection and composition.
    // Build a fresh one for each pass instead of keeping it, since any edit can make it stale. An
    // id of 0 stands for no caret node.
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

// Paints one top-level block and the boxes nested in it. The painter is already moved to the
// block's origin, and the children are painted without a further move, so their geometry is in the
// same coordinates.
struct BoxPainter {
    QPainter& painter;
    const EditorStyle& style;
    const EditorState& state;
    int blockIndex;
    int caretOffset;
    Path caretPath;

    void paint(const BlockBox& box)
    {
        // A box knows its path below its top-level block; putting the block's index in front gives
        // the document path that selections use.
        Path path{blockIndex};
        path.append(box.relativePath);
        PaintContext context{style, state, false};
        // Text boxes show their selection in their own drawing. A box without text counts as
        // selected when it lies strictly between the two ends, or when it is itself the block
        // selected as a whole.
        if (!box.text && state.selection() && !state.selection()->isCollapsed()) {
            const Selection normal = state.selection()->normalized();
            context.selected = (comparePaths(normal.start.path, path) < 0 && comparePaths(path, normal.end.path) < 0)
                || (normal.start.path == path && selectedBlock(state.document(), normal) == box.node);
        }
        box.paintBehind(painter, context);
        if (box.text) {
            const auto [from, to] = selectedPart(state.selection(), path, box.text->length());
            // An offset of -1 means no caret here, and a range of (-1, -1) no selected text.
            box.text->draw(painter, box.textOrigin, from, to, path == caretPath ? caretOffset : -1, style);
        }
        // Children go between the two passes: over the parent's background and under whatever it
        // paints last.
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
    // m_keepFocus counts as focus, so the caret stays in view while a holder of it has the
    // keyboard.
    const bool showCaret = (hasFocus() || m_keepFocus > 0) && m_caretVisible && selection && selection->isCollapsed();
    const bool showEnd = (hasFocus() || m_keepFocus > 0) && selection && !selection->isCollapsed() && m_caretVisible;
    const NodeList& blocks = m_state->document().blocks();

    // The first block in view is looked up by its height, so blocks above it are neither visited
    // nor laid out.
    const int first = m_layout->indexAt(scroll - blocksTop());
    // Taken before any box is fetched, because fetching can replace an estimated height with a
    // measured one; the comparison after the loop relies on it.
    const qreal totalBefore = m_layout->top(m_layout->count());
    int index = first;
    for (; index < m_layout->count(); ++index) {
        // Blocks follow each other downwards, so the first one that starts below the viewport ends
        // the loop.
        if (blockTop(index) - scroll > height)
            break;
        const BlockBox& box = m_layout->box(index, context);
        const QPointF origin = boxOrigin(index);
        // A block found by its earlier height may turn out shorter and end above the view once it
        // is laid out.
        if (origin.y() + box.rect.bottom() < 0)
            continue;
        const Node& node = *blocks[std::size_t(index)];
        const WrapContext wrap{node, index > 0 ? blocks[std::size_t(index - 1)].get() : nullptr, selection, index,
                               QRectF(origin, box.rect.size()), qreal(viewport()->width()), m_style};
        painter.save();
        if (m_wrapper)
            m_wrapper->paintBehind(painter, wrap);
        // The wrapper paints in viewport coordinates and the content in block coordinates, hence
        // the move there and back between its two calls. A wrapper may hide the content and still
        // paint behind and over it.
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
    // index is now where painting stopped, so boxes away from the painted stretch can be given up
    // and memory stays bound to what is in view.
    m_layout->evictOutside(first, index);
    // Long texts laid out further to be shown are measured again at the next paint.
    if (!m_layout->dropGrownBoxes().empty())
        viewport()->update();
    // New scroll ranges may move the page, which must not happen in the middle of a paint; the
    // update is queued for the event loop.
    if (m_layout->top(m_layout->count()) != totalBefore)
        QMetaObject::invokeMethod(this, [this] { updateGeometries(); }, Qt::QueuedConnection);
    // The deadline has already passed, so the paint itself gives long texts no time. If work is
    // left, the timer goes on with it in layOutLongTexts.
    if (!m_longTexts.isActive() && m_layout->layOutLongTexts(QDeadlineTimer(0)))
        m_longTexts.start();
}

void EditorWidget::layOutLongTexts()
{
    // Works in slices of 15 milliseconds so that typing and scrolling stay fluent while a long
    // text is measured.
    const bool left = m_layout->layOutLongTexts(QDeadlineTimer(15));
    const std::vector<int> grown = m_layout->dropGrownBoxes();
    if (!grown.empty()) {
        // The block at the top of the view stays where it is when a block above it grows.
        const qreal scroll = verticalScrollBar()->value();
        const int anchor = m_layout->indexAt(scroll - blocksTop());
        // How far the view's top edge is inside the anchor block. With scroll 500 and the block's
        // top at 480 this is 20; if blocks above grow by 30, the top becomes 510 and the scroll
        // value 530, so the same line stays at the edge.
        const qreal offset = scroll - blockTop(anchor);
        const LayoutContext context = layoutContext();
        // The grown boxes are laid out at once, so blockTop below works with their new heights.
        for (const int index : grown)
            m_layout->box(index, context);
        // Has to come before setValue, which would otherwise cut the new value to the old scroll
        // range.
        updateGeometries();
        verticalScrollBar()->setValue(int(std::round(blockTop(anchor) + offset)));
        viewport()->update();
    }
    if (left)
        m_longTexts.start();
}

bool EditorWidget::isLaidOut(int index) const
{
    // The bounds are tested first, so any index may be asked about.
    return index >= 0 && index < m_layout->count() && m_layout->isLaidOut(index);
}

int EditorWidget::laidOutCount() const
{
    return m_layout->laidOutCount();
}

// Model events ------------------------------------------------------------------------------------------

void EditorWidget::onTransaction(TransactionTime time, const Transaction& transaction)
{
    // The layout follows the finished document, so other stages of a transaction are passed over.
    if (time != TransactionTime::after)
        return;
    // The layout takes in the change first; the geometry and the slash menu are then brought up to
    // date against the new blocks.
    m_layout->apply(transaction);
    updateGeometries();
    viewport()->update();
    m_slashMenu->sync();
    // The menu was opened with a path and a range of the old text, which an edit may have moved or
    // removed.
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
        // The remembered node may be gone by now, so it is looked up by id. Blocks with text show
        // no placeholder and keep their layout.
        if (const Node* old = m_state->document().nodeById(m_placeholderNode); old && textLength(*old) == 0)
            m_layout->invalidate(topLevelIndex(*old));
        if (caretNode && textLength(*caretNode) == 0)
            m_layout->invalidate(topLevelIndex(*caretNode));
        m_placeholderNode = caretId;
    }
    // A composition belongs to one node; once the caret leaves that node, or there is no caret, it
    // is dropped.
    if (m_inputMethod->preedit() && (!caretNode || caretNode->id() != m_inputMethod->preedit()->node))
        m_inputMethod->reset();
    // The caret shows at once after a move and the blink starts its interval over, so it does not
    // vanish while it travels. A stopped timer is left stopped, as the editor is then without
    // focus.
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
    // The state is the one holder of the selection; what the widget does about a change happens in
    // onSelectionChanged.
    m_state->setSelection(std::move(selection), reason, std::move(extraInfo));
}

void EditorWidget::repaintNode(NodeId id)
{
    // An id no longer in the document is ignored, and so is the root, which has no top-level block
    // to lay out again.
    if (const Node* node = m_state->document().nodeById(id); node && node->parent()) {
        m_layout->invalidate(topLevelIndex(*node));
        viewport()->update();
    }
}

void EditorWidget::releaseFocus()
{
    // Gives back one hold. The floor at 0 keeps a surplus release from cancelling a later hold.
    m_keepFocus = std::max(0, m_keepFocus - 1);
    viewport()->update();
}

QString EditorWidget::preeditText() const
{
    return m_inputMethod->preedit() ? m_inputMethod->preedit()->text : QString();
}

// Keys and input methods --------------------------------------------------------------------------------

namespace {

// The text a key press carries starts with a printable character; one outside the Basic Multilingual Plane
// (an emoji) is two UTF-16 units, whose first alone is no character.
bool startsPrintable(const QString& text)
{
    const QVector<uint> characters = text.toUcs4();
    // Keys such as Return and Backspace carry control characters as text; they fail this test and
    // are not typed. A key without text fails it as well.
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
    // Accepting this event makes Qt deliver the key to the editor as a normal press instead of
    // firing a window or menu shortcut bound to it. Claimed are typed text, the editor's own
    // commands, and Escape and Return while the slash menu is open.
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
        // Tab is caught before the base class, which would use it to move the focus without the
        // key handlers seeing it.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            // Tab never takes the focus out of an editable page: where it has nothing to do, it does nothing.
            const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
            // Read before the accept below overwrites the answer. Shift is not among the excluded
            // modifiers, so Shift+Tab also stays in an editable page, while a read-only one lets
            // Tab move on.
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
    // Character shortcuts match a single UTF-16 unit, so an emoji of two units goes straight to
    // insertText. A handler that declines lets the next one try, and the text is inserted if none
    // takes it.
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
    // The order is the precedence: an open menu comes before the commands, and these before typed
    // text. A command that matches but does not answer handled leaves the key to those after it.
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
    // The text of a Return press is a carriage return, which typesText refuses; it is passed on as
    // a line feed so that character shortcuts can react to Enter too.
    if (combination.key == Qt::Key_Return && combination.modifiers == Qt::NoModifier)
        return typeCharacter(QStringLiteral("\n"));
    if (typesText(*event))
        return typeCharacter(event->text());
    return false;
}

void EditorWidget::keyPressEvent(QKeyEvent* event)
{
    // Starts as false, so a key whose handling does not finish is ignored and can go on to the
    // parent widget.
    bool handled = false;
    runGuarded(kOwner, "key", [&] { handled = handleKey(event); });
    if (!handled) {
        event->ignore();
        return;
    }
    event->accept();
    m_caretVisible = true;
    // Guarded apart from the key, so trouble in scrolling does not undo the key's acceptance.
    runGuarded(kOwner, "scroll", [&] { ensureCaretVisible(); });
}

void EditorWidget::inputMethodEvent(QInputMethodEvent* event)
{
    runGuarded(kOwner, "input method", [&] { m_inputMethod->handle(event); });
    runGuarded(kOwner, "scroll", [&] { ensureCaretVisible(); });
}

QVariant EditorWidget::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Stays an invalid QVariant, the usual form of no answer, if the handler sets nothing.
    QVariant answer;
    runGuarded(kOwner, "input method query", [&] { answer = m_inputMethod->query(query); });
    return answer;
}

// Mouse -------------------------------------------------------------------------------------------------

bool EditorWidget::clickDecoration(const Hit& hit, const QMouseEvent& event, int clickCount)
{
    if (!hit.box || !hit.box->text)
        return false;
    // Hit points are relative to the block and text offsets to the text's own origin. The area
    // test keeps a click in the space beside the text from reaching the decoration nearest to it.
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
    // Copied out because the handler may change the document, and with it the box that owns the
    // decoration. Its answer tells the caller whether the click is used up.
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
    runGuarded(kOwner, "mouse press", [&] {
        // Both menus close before anything else, so a link menu opened further down by this same
        // press stays open.
        m_linkMenu->close();
        m_slashMenu->close();
        // Hot spot drags report their distance from this point.
        m_pressPoint = event->pos();
        const Hit hit = hitAt(event->pos());
        if (hit.box) {
            if (const HotSpot* spot = hotSpotAt(m_layout->box(hit.index, layoutContext()), hit.local, *m_state)) {
                // A press that changes the document rebuilds the box that holds the spot: its handlers are
                // taken out of it first.
                const HotSpot handlers = *spot;
                // A press handler that answers true takes over the whole gesture; mouseMoveEvent
                // and mouseReleaseEvent then serve its drag and release handlers. One that
                // declines lets the press go on as an ordinary click.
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
            // With no anchor, moving the pointer from here does not stretch a text selection out
            // of the block.
            m_dragAnchor.reset();
            m_lastDoubleClick.invalidate();
            updateSelection(blockSelection(path));
            return;
        }
        const auto position = positionAt(event->pos());
        if (!position)
            return;
        // Qt has no triple click event: a press that comes within the double-click interval after
        // a double click counts as the third. With an interval of 400 ms, a press 250 ms later
        // selects the block and one after 500 ms places the caret.
        const bool triple = m_lastDoubleClick.isValid()
            && m_lastDoubleClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
        // Cleared in either case, so a fourth quick press starts over as a single click.
        m_lastDoubleClick.invalidate();
        if (triple) {
            selectBlockAt(*position);
            return;
        }
        // A press with Shift skips this, so a selection can be extended to a point within a link
        // without triggering it.
        if (!(event->modifiers() & Qt::ShiftModifier) && clickDecoration(hit, *event, 1))
            return;
        const auto& selection = m_state->selection();
        if ((event->modifiers() & Qt::ShiftModifier) && selection) {
            // The old start stays as the fixed end and the clicked position becomes the moving
            // one, also when it lies before the start; users of the selection normalize it where
            // order matters.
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
    runGuarded(kOwner, "mouse move", [&] {
        m_lastMouse = event->pos();
        // A hot spot's drag excludes text selection and pointer shapes for as long as it lasts.
        if (m_hotSpotDrag) {
            m_hotSpotDrag(*this, QPointF(event->pos() - m_pressPoint));
            return;
        }
        if (m_dragging && m_dragAnchor) {
            // The middle of the width stands in for x, so leaving the viewport sideways does not
            // scroll; only leaving above or below does.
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
            // Hot spots come before decorations, the same order as for a press, so the pointer's
            // shape announces what a click would do.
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
        // Sets the cursor when it differs, as this runs for every move of the mouse.
        if (viewport()->cursor().shape() != shape)
            viewport()->setCursor(shape);
    });
}

void EditorWidget::mouseReleaseEvent(QMouseEvent* event)
{
    runGuarded(kOwner, "mouse release", [&] {
        if (m_hotSpotRelease)
            m_hotSpotRelease(*this, QPointF(event->pos() - m_pressPoint));
    });
    // Cleared outside the guard, so the gesture ends even if the release handler fails.
    m_hotSpotDrag = nullptr;
    m_hotSpotRelease = nullptr;
    m_dragging = false;
    m_autoScroll.stop();
}

void EditorWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    runGuarded(kOwner, "double click", [&] {
        const Hit hit = hitAt(event->pos());
        // A block selected as a whole stays selected.
        if (hit.box && hit.box->node && isWholeBlock(*hit.box->node) && hit.box->rect.contains(hit.local))
            return;
        // Starts the span in which mousePressEvent takes the next press for a triple click.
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
    // Restarting a running timer would begin its interval anew; moves arriving faster than every
    // 30 ms would then keep it from firing at all.
    if (!m_autoScroll.isActive())
        m_autoScroll.start();
}

void EditorWidget::autoScrollStep()
{
    if (!m_dragging || !m_dragAnchor) {
        m_autoScroll.stop();
        return;
    }
    runGuarded(kOwner, "auto scroll", [&] {
        const int y = m_lastMouse.y();
        // The speed grows with the distance from the edge. In a view 400 high, y = 430 scrolls 30
        // pixels a step and y = -100 gives -100, cut to -60 below.
        const int distance = y < 0 ? y : y - viewport()->height();
        if (distance == 0 || (y >= 0 && y <= viewport()->height())) {
            m_autoScroll.stop();
            return;
        }
        verticalScrollBar()->setValue(verticalScrollBar()->value() + std::clamp(distance, -60, 60));
        // Brought back inside the view so that the selection ends at the edge row just scrolled
        // in. This extends it even while the mouse is held still.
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
    // While the focus is held, the caret goes on blinking and a composition stays open.
    if (m_keepFocus == 0) {
        m_caretBlink.stop();
        m_inputMethod->reset();
        if (!m_linkMenu->isAncestorOf(QApplication::focusWidget()))
            m_slashMenu->close();
    }
    viewport()->update();
}

} // namespace velumo::kit::richtext
