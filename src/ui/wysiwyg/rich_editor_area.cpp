/*
 * Builds the rich-text area of the editor pane and the set of functions through which the pane
 * reaches it. The area wires document, editor, toolbar, tag bar and backlinks together and records
 * itself in a map from document to area, so that functions given only a document can find the view
 * showing it. Where no area shows the document, jumps and caret moves act on its state directly.
 * Change signals from the document and the controller flow back into the tag bar and the link
 * resolver. Closures that may outlive their objects hold guarded pointers and check them first.
 */
#include "ui/wysiwyg/rich_editor_area.h"

#include "domain/name_order.h"
#include "kit/richtext/view/editor_widget.h"
#include "library/library.h"
#include "l10n/l.h"
#include "library/session/library_session.h"
#include "markdown/auto_format.h"
#include "markdown/wysiwyg/caret_places.h"
#include "ui/actions/actions.h"
#include "ui/editor_pane/rich_editor_slot.h"
#include "ui/editor_pane/tag_bar.h"
#include "ui/theme/deco.h"
#include "ui/theme/decoration_painters.h"
#include "ui/theme/palette.h"
#include "ui/wysiwyg/body_decorations.h"
#include "ui/wysiwyg/wysiwyg_commands.h"
#include "ui/wysiwyg/wysiwyg_document.h"
#include "ui/wysiwyg/wysiwyg_editor.h"
#include "ui/wysiwyg/wysiwyg_find.h"
#include "ui/wysiwyg/wysiwyg_toolbar.h"
#include "workspace/workspace_controller.h"

#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace velumo {

namespace rt = kit::richtext;

namespace {

// Shared by the areas of the program and created on first use. The document pointers serve only as
// lookup keys; an entry stays until the destructor of its area takes it out, or until a newer area
// for the same document replaces it.
QHash<const EditingDoc*, RichEditorArea*>& areas()
{
    static QHash<const EditingDoc*, RichEditorArea*> shown;
    return shown;
}

// Gives null for a null pointer and for a document of another kind, so callers test the result
// before using it.
WysiwygDocument* rich(EditingDoc* document)
{
    return qobject_cast<WysiwygDocument*>(document);
}

// The theme's frame over the page, letting every click through.
class FrameOverlay : public QWidget {
public:
    explicit FrameOverlay(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor color = Palette::of(this)->accent;
        color.setAlphaF(0.35);
        paintFrame(painter, size(), color);
    }
};

// The page under the editor: the ruled page behind it, the frame over it.
class PagePaper : public QWidget {
public:
    PagePaper(QWidget* editor, QWidget* parent) : QWidget(parent), m_frame(new FrameOverlay(this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(editor);
        restyle();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintRuledPage(painter, size(), *Palette::of(this), Deco::of(this));
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The frame is not in the layout, which holds only the editor, so its size has to follow
        // the page by hand.
        m_frame->setGeometry(rect());
    }
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            restyle();
    }

private:
    // Runs at construction and on each palette change, since the theme decides whether there is a
    // frame. Raising is needed because the frame is created before the editor joins as its
    // sibling, and a later sibling lies on top.
    void restyle()
    {
        m_frame->setVisible(Deco::of(this).framed);
        m_frame->raise();
        update();
    }

    FrameOverlay* m_frame;
};

// The resolver is built from the file keys as they are at the call and does not follow later
// changes; onLibraryChanged() makes a new one when the revision moves. Without a session it knows
// no files, but it is never null.
std::shared_ptr<const LinkResolver> linkResolverOf(WorkspaceController* controller)
{
    LibrarySession* session = controller ? controller->session() : nullptr;
    if (!session)
        return std::make_shared<LinkResolver>(QStringList());
    return std::make_shared<LinkResolver>(session->library().files().keys());
}

} // namespace

QWidget* makeRichToolbar(const RichToolbarInputs& inputs, QWidget* parent)
{
    WysiwygToolbarArgs args;
    args.editor = inputs.editor;
    args.find = inputs.find;
    args.undoAcross = inputs.undoAcross;
    args.onTidy = inputs.onTidy;
    args.pickImage = inputs.pickImage;
    return new WysiwygToolbar(std::move(args), parent);
}

// The order matters: the tag bar has to exist before the editor takes it as its header, the editor
// before the toolbar that acts on it, and both before syncTags() and the signals, whose handlers
// use them. If the document is not a WysiwygDocument, m_document is null and the editor gets a
// null state.
RichEditorArea::RichEditorArea(const RichEditorArgs& args, QWidget* parent)
    : QWidget(parent), m_document(rich(args.document)), m_controller(args.controller), m_allTags(args.allTags),
      m_editable(args.editable)
{
    setObjectName(QStringLiteral("richEditorArea"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* find = qobject_cast<WysiwygFind*>(args.find);
    PageEditorState* state = m_document ? m_document->state() : nullptr;

    m_tagBar = new TagBar({});
    WysiwygEditorConfig config;
    config.state = state;
    config.linkResolver = linkResolverOf(args.controller);
    config.onOpenLink = args.openLink;
    config.onOpenHref = args.openHref;
    // A read-only page gets an empty function here and, below, no toolbar at all.
    config.onTidy = args.editable ? args.tidy : std::function<void()>();
    config.editable = args.editable;
    config.undoAcross = args.undoAcross;
    config.find = find;
    config.resolveImage = [document = QPointer<WysiwygDocument>(m_document)](const QString& source) {
        return document ? document->imagePath(source) : std::nullopt;
    };
    if (args.controller) {
        // The session is looked up at each paste rather than captured, because it may have been
        // closed or replaced since the area was built. The area itself is checked too, as the
        // texts are taken from it.
        config.takeInImage = [self = QPointer<QWidget>(this), controller = QPointer<WorkspaceController>(args.controller),
                              pagePath = args.pagePath](const QString& file) -> std::optional<std::pair<QString, QString>> {
            LibrarySession* session = controller ? controller->session() : nullptr;
            if (!self || !session)
                return std::nullopt;
            return takePastedImageIntoLibrary(L::of(*self), *session, pagePath, file);
        };
    }
    config.header = m_tagBar;
    config.footer = args.backlinks;
    m_editor = new WysiwygEditor(std::move(config));
    // Giving focus to the area puts it in the editor.
    setFocusProxy(m_editor);

    if (args.editable) {
        RichToolbarInputs inputs;
        inputs.state = state;
        inputs.editor = m_editor;
        inputs.find = args.find;
        inputs.undoAcross = args.undoAcross;
        inputs.onTidy = args.tidy;
        if (args.controller) {
            QPointer<QWidget> self(this);
            QPointer<WorkspaceController> controller(args.controller);
            const QString pagePath = args.pagePath;
            inputs.pickImage = [self, controller, pagePath]() -> QCoro::Task<std::optional<std::pair<QString, QString>>> {
                // The area or the controller may be gone by the time an image is asked for; the
                // answer is then the same as when none is chosen.
                if (!self || !controller)
                    co_return std::nullopt;
                co_return co_await pickImageForPage(self, *controller, pagePath);
            };
        }
        m_toolbar = makeRichToolbar(inputs, this);
        if (m_toolbar)
            layout->addWidget(m_toolbar);
    }
    // The stretch of 1 gives the page the height that the toolbar leaves.
    layout->addWidget(new PagePaper(m_editor, this), 1);

    syncTags();
    if (m_document) {
        // A second area for the same document replaces the first in the map, so of() answers with
        // the newest.
        areas().insert(m_document, this);
        connect(m_document, &EditingDoc::changed, this, &RichEditorArea::syncTags);
    }
    if (args.controller) {
        // Noted because the constructor has already built a resolver for this revision; a change
        // signal that leaves the revision alone then builds no second one.
        m_revision = args.controller->revision();
        connect(args.controller, &WorkspaceController::changed, this, &RichEditorArea::onLibraryChanged);
    }
}

void RichEditorArea::onLibraryChanged()
{
    if (!m_controller)
        return;
    // The names are sorted before the comparison because it depends on order: the same names in
    // another order would count as a change and refresh the tag bar.
    QStringList names = m_controller->tagCounts().keys();
    std::sort(names.begin(), names.end(), nameLess);
    if (names != m_allTags) {
        m_allTags = names;
        syncTags();
    }
    // Wiki links show whether they resolve over the library's files as they are now.
    if (m_controller->revision() != m_revision) {
        m_revision = m_controller->revision();
        m_editor->setLinkResolver(linkResolverOf(m_controller));
    }
}

void RichEditorArea::setUndoAcross(const std::optional<UndoAcross>& undoAcross)
{
    m_editor->setUndoAcross(undoAcross);
    // On a read-only page m_toolbar is null, the cast gives null, and only the editor is told.
    if (auto* toolbar = qobject_cast<WysiwygToolbar*>(m_toolbar))
        toolbar->setUndoAcross(undoAcross);
}

// Entries are found by their value, not by the document, because m_document may already have
// become null. If a newer area has taken over the document, the value differs and its entry stays.
RichEditorArea::~RichEditorArea()
{
    for (auto it = areas().begin(); it != areas().end();)
        it = it.value() == this ? areas().erase(it) : std::next(it);
}

RichEditorArea* RichEditorArea::of(const EditingDoc* document)
{
    return areas().value(document);
}

// Builds the configuration the tag bar should have and hands it over only if it differs from the
// one shown. Called once by the constructor, then whenever the document changes or the library's
// tag names do.
void RichEditorArea::syncTags()
{
    if (!m_document)
        return;
    TagBar::Config config;
    config.tags = m_document->tags();
    config.inlineTags = m_document->inlineTags();
    config.suggestions = m_allTags;
    // Without these functions the bar has nothing to call for an edit, which is how a read-only
    // page shows its tags. They hold the document guarded, as the bar could call them after it is
    // gone.
    if (m_editable) {
        QPointer<WysiwygDocument> document(m_document);
        config.onChange = [document](const QStringList& tags) { if (document) document->setTags(tags); };
        config.onRemoveInline = [document](const QString& tag) { if (document) document->removeInlineTag(tag); };
    }
    const TagBar::Config& shown = m_tagBar->config();
    // Functions cannot be compared with each other, so only whether one is set counts. Returning
    // here leaves the bar alone when the document changed in something other than its tags.
    if (shown.tags == config.tags && shown.inlineTags == config.inlineTags && shown.suggestions == config.suggestions
        && bool(shown.onChange) == bool(config.onChange))
        return;
    m_tagBar->setConfig(std::move(config));
}

bool tidyRichDocument(WysiwygDocument& document)
{
    const QString markdown = document.markdown();
    const QString tidied = autoFormat(markdown);
    // Comes before the write, so a page that is already tidy is not replaced by its own text.
    if (tidied == markdown)
        return false;
    return document.replaceAll(tidied);
}

// The pane knows documents and areas only by their base types, so each function casts first and
// answers null, false or nothing when the document is of another kind.
RichEditorSlot richEditorFunctions()
{
    RichEditorSlot slot;
    slot.makeDocument = [](DocContext context, QString pageId, bool locked, QObject* parent) -> EditingDoc* {
        auto* document = new WysiwygDocument(std::move(context), std::move(pageId), parent);
        document->setLocked(locked);
        return document;
    };
    slot.setLocked = [](EditingDoc* document, bool locked) {
        if (WysiwygDocument* page = rich(document))
            page->setLocked(locked);
    };
    slot.hasEditor = [](EditingDoc* document) {
        const WysiwygDocument* page = rich(document);
        return page && page->state();
    };
    slot.editorObject = [](EditingDoc* document) -> const void* {
        const WysiwygDocument* page = rich(document);
        return page ? page->state() : nullptr;
    };
    // No find is made without a state, because WysiwygFind takes the state by reference.
    slot.makeFind = [](EditingDoc* document, QObject* parent) -> FindTarget* {
        WysiwygDocument* page = rich(document);
        return page && page->state() ? new WysiwygFind(*page->state(), parent) : nullptr;
    };
    slot.makeArea = [](const RichEditorArgs& args, QWidget* parent) -> QWidget* {
        return new RichEditorArea(args, parent);
    };
    slot.setUndoAcross = [](QWidget* area, const std::optional<UndoAcross>& undoAcross) {
        if (auto* rich = qobject_cast<RichEditorArea*>(area))
            rich->setUndoAcross(undoAcross);
    };
    slot.tidy = [](EditingDoc* document) {
        WysiwygDocument* page = rich(document);
        return page && tidyRichDocument(*page);
    };
    slot.jumpTo = [](EditingDoc* document, const PageJump& jump) {
        if (RichEditorArea* area = RichEditorArea::of(document)) {
            area->editor()->jumpToOccurrence(jump.text, jump.occurrence);
        } else if (WysiwygDocument* page = rich(document); page && page->state()) {
            jumpToOccurrence(*page->state(), jump.text, jump.occurrence, {});
        }
    };
    // Answers with the end of the selection as an offset into the page's Markdown, the same
    // measure placeCaret takes, so a caret can be carried over between views of the text.
    slot.caretOffset = [](EditingDoc* document) -> std::optional<int> {
        const WysiwygDocument* page = rich(document);
        if (!page || !page->state() || !page->state()->selection())
            return std::nullopt;
        return markdownOffsetOf(page->markdown(), page->state()->selection()->end);
    };
    slot.placeCaret = [](EditingDoc* document, int offset) {
        WysiwygDocument* page = rich(document);
        if (!page || !page->state())
            return;
        const std::optional<rt::Position> position = richPositionOf(page->markdown(), offset);
        const rt::Node* node = position ? page->state()->document().root().descendant(position->path) : nullptr;
        // The position is worked out from the Markdown text, so the node it names is checked in
        // the live document: it must exist and hold text.
        if (!node || !node->hasDelta())
            return;
        // The offset is limited to the node's length: 12 in a block of 9 characters becomes 9.
        const rt::Selection caret = rt::Selection::collapsed({position->path, std::min(position->offset, node->delta().length())});
        if (RichEditorArea* area = RichEditorArea::of(document))
            area->editor()->showCaret(caret);
        else
            page->state()->setSelection(caret);
    };
    return slot;
}

} // namespace velumo
