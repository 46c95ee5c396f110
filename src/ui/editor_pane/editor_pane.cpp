#include "ui/editor_pane/editor_pane.h"

#include "domain/name_order.h"
#include "kit/async/spawn.h"
#include "kit/fs/file_read.h"
#include "kit/fs/fs_error.h"
#include "kit/text/text.h"
#include "l10n/l.h"
#include "library/library.h"
#include "library/session/library_session.h"
#include "library/snapshot.h"
#include "markdown/auto_format.h"
#include "markdown/line_ops.h"
#include "markdown/links.h"
#include "markdown/plain_tidy.h"
#include "ui/actions/actions.h"
#include "ui/editor/editor_controller.h"
#include "ui/editor/editor_icons.h"
#include "ui/editor/find_field.h"
#include "ui/editor/page_document.h"
#include "ui/editor/source_editor.h"
#include "ui/editor/source_find.h"
#include "ui/editor/source_paper.h"
#include "ui/editor/source_toolbars.h"
#include "ui/editor/undo_labels.h"
#include "ui/editor_pane/backlinks_bar.h"
#include "ui/editor_pane/rich_editor_slot.h"
#include "ui/editor_pane/status_bar.h"
#include "ui/editor_pane/tag_bar.h"
#include "ui/theme/deco.h"
#include "ui/theme/palette.h"
#include "ui/theme/paper_sheet.h"
#include "ui/theme/small_decorations.h"
#include "ui/theme/textured_paper.h"
#include "ui/widgets/keys.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/window_focus.h"
#include "workspace/workspace_controller.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace velumo {

RichEditorSlot& richEditorSlot()
{
    static RichEditorSlot slot;
    return slot;
}

namespace {

bool isRich(const EditingDoc* document)
{
    return document && !qobject_cast<const PageDocument*>(document);
}

// The pane's column on the palette's surface.
class Surface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::of(this)->surface);
    }
};

// A muted note in the middle of the pane; its colour follows the palette it is shown in.
QWidget* centredText(const QString& text, const QString& key, QWidget* parent)
{
    auto* label = new ToneLabel(IconTone::muted, text, parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    return label;
}

// The scrolling view of an editor the pane shows (the source editor or the rich-text editor).
QAbstractScrollArea* editorView(QWidget* editor)
{
    for (const char* key : {"sourceEditor", "wysiwyg:editor"})
        if (auto* view = editor->findChild<QAbstractScrollArea*>(QLatin1String(key)))
            return view;
    return nullptr;
}

// The find box of a page that cannot be edited, alone where the toolbar would be: finding edits nothing.
QWidget* findRow(FindTarget* find, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("findRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 12, 6);
    line->addStretch(1);
    line->addWidget(new FindField(find, row));
    return row;
}

// The hooks' callables, recognisable so that the pane clears only its own.
struct PaneFlush {
    QPointer<EditorPane> pane;
    void operator()() const
    {
        if (pane && pane->currentDocument())
            pane->currentDocument()->save();
    }
};
// Called once the controller has forgotten the page: the sync lets go of its documents.
struct PaneRelease {
    QPointer<EditorPane> pane;
    void operator()() const
    {
        if (pane)
            pane->release();
    }
};

template <typename Hook>
bool isHookOf(const std::function<void()>& hook, const EditorPane* pane)
{
    const Hook* mine = hook.target<Hook>();
    return mine && (mine->pane == pane || !mine->pane);
}

} // namespace

EditorPane::EditorPane(WorkspaceController& controller, QWidget* parent) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("editorPane"));
    m_surface = new Surface;
    m_stack = new QStackedLayout(m_surface);
    m_placeholder = new QWidget(m_surface);
    auto* placeholderLayout = new QVBoxLayout(m_placeholder);
    placeholderLayout->addWidget(centredText(L::of(*this).selectPagePlaceholder(), QStringLiteral("editorPlaceholder"), m_placeholder));
    m_stack->addWidget(m_placeholder);

    m_column = new QWidget(m_surface);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    m_notice = new EditorNotice(nullptr, m_column);
    m_tileBand = new TileBand(m_column);
    m_area = new QWidget(m_column);
    m_status = new EditorStatusBar(m_column);
    m_columnLayout->addWidget(m_notice);
    m_columnLayout->addWidget(m_tileBand);
    m_columnLayout->addWidget(m_area, 1);
    m_columnLayout->addWidget(m_status);
    m_stack->addWidget(m_column);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    redecorate();

    m_controller.setFlushEditor(PaneFlush{this});
    m_controller.setReleaseEditor(PaneRelease{this});
    connect(&m_controller, &WorkspaceController::changed, this, [this] { scheduleSync(); });
    sync();
}

EditorPane::~EditorPane()
{
    if (isHookOf<PaneFlush>(m_controller.flushEditor(), this))
        m_controller.setFlushEditor({});
    if (isHookOf<PaneRelease>(m_controller.releaseEditor(), this))
        m_controller.setReleaseEditor({});
    disposeFind();
    // The editors go before the documents whose controllers they show.
    delete m_area;
    m_area = nullptr;
    if (m_current)
        disposeDocument(m_current);
    if (m_previous)
        disposeDocument(m_previous);
}

EditingDoc* EditorPane::currentDocument() const { return m_current; }
EditingDoc* EditorPane::previousDocument() const { return m_previous; }
FindTarget* EditorPane::findTarget() const { return m_find; }
SourceEditor* EditorPane::sourceEditor() const { return m_sourceEditor; }
TagBar* EditorPane::tagBar() const { return m_tagBar; }

bool EditorPane::wantRich() const
{
    if (!richEditorSlot().makeDocument)
        return false;
    const std::optional<PageMeta> page = m_controller.page();
    return page && page->format().isMarkdown() && m_controller.mode() == ViewMode::edit;
}

bool EditorPane::editable() const
{
    return m_current && !m_current->readOnly() && !m_controller.locked();
}

void EditorPane::scheduleSync()
{
    if (m_syncScheduled)
        return;
    m_syncScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_syncScheduled = false;
        sync();
    });
}

void EditorPane::sync()
{
    const std::optional<QString> id = m_controller.pageId();
    const bool rich = wantRich();
    const auto applyLock = [this] {
        if (isRich(m_current) && richEditorSlot().setLocked)
            richEditorSlot().setLocked(m_current, m_controller.locked());
    };
    if (m_current && id && m_current->pageId() == *id && isRich(m_current) == rich) {
        if (m_controller.revision() != m_lastRevision) {
            m_lastRevision = m_controller.revision();
            kit::spawn(m_current->onLibraryChanged());
        }
        applyLock();
        refresh();
        return;
    }

    disposeFind();
    // The editors let go of the documents before any of them is saved or disposed.
    m_areaKey.reset();
    buildArea();
    EditingDoc* current = m_current.data();
    EditingDoc* previous = m_previous.data();
    m_current = nullptr;
    m_previous = nullptr;
    m_modeCaret.reset();
    if (current && id && current->pageId() == *id) {
        if (const std::optional<int> offset = caretOffset(current))
            m_modeCaret = ModeCaret{*id, *offset};
        current->save();
        m_previous = current;
    } else if (current) {
        disposeDocument(current);
    }
    if (previous && id && previous->pageId() == *id && isRich(previous) == rich && matchesDisk(*previous, m_controller))
        m_current = previous;
    else if (previous)
        disposeDocument(previous);

    if (!m_current && id && m_controller.session())
        m_current = makeDocument(rich);
    m_lastRevision = m_controller.revision();
    applyLock();
    refresh();
}

EditingDoc* EditorPane::makeDocument(bool rich)
{
    DocContext context = DocContext::of(*m_controller.session(), m_controller.env().appDataDir);
    if (m_scheduler)
        context.scheduler = m_scheduler;
    const QString id = *m_controller.pageId();
    EditingDoc* document = rich ? richEditorSlot().makeDocument(context, id, m_controller.locked(), this)
                                : new PageDocument(context, id, this);
    adopt(document);
    kit::spawn(document->load());
    return document;
}

void EditorPane::adopt(EditingDoc* document)
{
    connect(document, &EditingDoc::changed, this, [this, document] {
        // A save that failed because the library's folder went away closes the library.
        if (document->saveState() == SaveState::failed)
            m_controller.noticeFailedWrite();
        if (document == m_current)
            refreshForDocumentChange();
    });
    connect(document, &EditingDoc::finalSaveFailed, this,
            [this](const QString& path, const QString&) { reportFinalSave(path, false); });
    connect(document, &EditingDoc::conflictSetAside, this,
            [this](const QString& path) { reportFinalSave(path, true); });
}

void EditorPane::disposeDocument(EditingDoc* document)
{
    document->dispose();
    document->disconnect(this);
    document->deleteLater();
}

void EditorPane::release()
{
    m_releasing = true;
    sync();
    m_releasing = false;
}

void EditorPane::reportFinalSave(const QString& recoveryPath, bool conflict)
{
    // The session is ending and this pane with it: the page shown next tells it.
    if (m_releasing) {
        m_controller.reportKeptText({recoveryPath, conflict});
        return;
    }
    const L& l = L::of(*this);
    const QString text = conflict ? l.conflictKeptIn(recoveryPath)
                         : recoveryPath.isEmpty() ? l.unsavedLost()
                                                  : l.unsavedKeptIn(recoveryPath);
    qWarning("%s", qPrintable(text));
    showSnackBar(this, text);
}

bool EditorPane::matchesDisk(const EditingDoc& document, const WorkspaceController& controller)
{
    if (document.saveState() != SaveState::saved || document.problem() != DocProblem::none)
        return false;
    LibrarySession* session = controller.session();
    if (!session)
        return false;
    const std::optional<PageMeta> page = session->library().pageById(document.pageId());
    if (!page)
        return false;
    try {
        const QString path = session->library().store().root() + QLatin1Char('/') + page->path();
        return hashBytes(kit::readRegularFile(path)) == document.savedHash();
    } catch (const kit::FileSystemException&) {
        return false;
    }
}

// ---- Find ----

void EditorPane::disposeFind()
{
    if (!m_find)
        return;
    m_controller.setFind(std::nullopt);
    FindTarget* find = m_find.data();
    m_find = nullptr;
    m_findFor = nullptr;
    find->dispose();
    find->deleteLater();
}

void EditorPane::ensureFind()
{
    const void* editorObject = nullptr;
    auto* page = qobject_cast<PageDocument*>(m_current.data());
    if (page)
        editorObject = page->controller();
    else if (m_current && richEditorSlot().editorObject)
        editorObject = richEditorSlot().editorObject(m_current);
    if (!editorObject) {
        disposeFind();
        return;
    }
    if (m_find && m_findFor == editorObject)
        return;
    disposeFind();
    FindTarget* find = nullptr;
    if (page)
        find = new SourceFind(page->controller()->codeController(), this);
    else if (richEditorSlot().makeFind)
        find = richEditorSlot().makeFind(m_current, this);
    if (!find)
        return;
    m_find = find;
    m_findFor = editorObject;
    QPointer<FindTarget> target(find);
    m_controller.setFind(FindKeys{
        [target] { if (target) target->activate(); },
        [target] { if (target) target->next(); },
        [target] { if (target) target->previous(); },
    });
}

// ---- Undo across view modes ----

std::optional<UndoAcross> EditorPane::undoAcross() const
{
    if (!m_current || !m_previous || m_current->pageId() != m_previous->pageId())
        return std::nullopt;
    if (m_current->readOnly() || m_controller.locked() || !m_previous->canUndo())
        return std::nullopt;
    if (m_current->saveState() == SaveState::saved && m_current->savedHash() != m_previous->savedHash())
        return std::nullopt;
    QPointer<EditorPane> self(const_cast<EditorPane*>(this));
    UndoAcross undo;
    // Deferred by one turn: the action rebuilds the editor area, whose key or button handler calls it.
    undo.action = [self] {
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->doUndoAcross();
        });
    };
    undo.label = [self]() -> QString {
        if (!self || !self->m_previous)
            return {};
        const L& l = L::of(*self);
        const QString mode = isRich(self->m_previous) ? l.modeEdit() : l.modeSource();
        return l.undoAcrossLabel(mode, describeChange(l, self->m_previous->undoChange()));
    };
    return undo;
}

void EditorPane::doUndoAcross()
{
    if (!m_current || !m_previous || m_current->pageId() != m_previous->pageId())
        return;
    m_current->save();
    if (!matchesDisk(*m_previous, m_controller))
        return;
    disposeFind();
    m_areaKey.reset();
    buildArea();
    std::swap(m_current, m_previous);
    EditingDoc* restored = m_current;
    // The mode follows the restored document; the sync it causes keeps both documents.
    m_controller.setMode(isRich(restored) ? ViewMode::edit : ViewMode::source);
    restored->undo();
    refresh();
}

// ---- Building ----

EditorPane::AreaKey EditorPane::areaKey() const
{
    AreaKey key;
    key.document = m_current;
    if (!m_current)
        return key;
    key.loaded = m_current->loaded();
    key.rich = isRich(m_current);
    key.editable = editable();
    const std::optional<PageMeta> page = m_controller.page();
    key.hasMeta = page.has_value();
    key.format = page ? page->format().id() : PageFormat::text().id();
    key.codeWrap = m_controller.codeWrap();
    key.undoOffered = undoAcross().has_value();
    key.find = m_find;
    if (auto* source = qobject_cast<PageDocument*>(m_current.data()))
        key.hasEditor = source->controller() != nullptr;
    else if (richEditorSlot().hasEditor)
        key.hasEditor = richEditorSlot().hasEditor(m_current);
    return key;
}

void EditorPane::refresh()
{
    const std::optional<PageMeta> page = m_controller.page();
    const bool placeholder = !m_current || (!page && m_current->problem() != DocProblem::missing);
    m_stack->setCurrentWidget(placeholder ? m_placeholder : m_column);
    if (m_current && m_current->loaded())
        ensureFind();
    const AreaKey key = areaKey();
    if (key != m_areaKey && m_inDocumentChange) {
        // The editor that changed the document may still be inside its own handler (a key press): the area,
        // that editor with it, is rebuilt once the handler has returned.
        scheduleSync();
    } else if (key != m_areaKey) {
        m_areaKey = key;
        buildArea();
    } else {
        updateSourceParts();
    }
    m_notice->setDocument(m_current);
    m_tileBand->setVisible(Deco::of(this).tileBand);
    EditorStatusBar::Config status;
    status.document = m_current;
    auto* source = qobject_cast<PageDocument*>(m_current.data());
    status.controller = source ? source->controller() : nullptr;
    status.find = m_find;
    status.format = page ? page->format() : PageFormat::text();
    status.locked = m_controller.locked();
    m_status->setConfig(status);
    if (m_current && m_current->loaded()) {
        scheduleJump();
        applyCaret();
        applyModeCaret();
    }
}

void EditorPane::refreshForDocumentChange()
{
    m_inDocumentChange = true;
    refresh();
    m_inDocumentChange = false;
}

void EditorPane::buildArea()
{
    // The old area goes first: its editors hold the old document's controller. When it had the focus (or
    // is to get it back when a dialog closes), the next editor built takes it, so that typing goes on across
    // a save, a lock, a mode switch or a change made through a dialog.
    if (m_area && holdsWindowFocus(m_area))
        m_refocus = true;
    // The same document shown anew (the undo across offered or gone, the lock): the view stays where it was.
    std::optional<int> scroll;
    if (m_editor && m_areaDocument == m_current.data())
        if (const QAbstractScrollArea* view = editorView(m_editor))
            scroll = view->verticalScrollBar()->value();
    delete m_area;
    m_sourceEditor = nullptr;
    m_editor = nullptr;
    m_tagBar = nullptr;
    m_backlinks = nullptr;
    m_area = new QWidget(m_column);
    auto* layout = new QVBoxLayout(m_area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_columnLayout->insertWidget(2, m_area, 1);
    if (!m_areaKey || !m_areaKey->loaded)
        return;
    const std::optional<PageMeta> page = m_controller.page();
    if (m_areaKey->hasEditor && !m_areaKey->editable && m_find)
        layout->addWidget(findRow(m_find, m_area));
    if (!m_areaKey->hasEditor) {
        layout->addWidget(centredText(L::of(*this).pageGoneCentered(), QStringLiteral("pageGone"), m_area), 1);
    } else if (m_areaKey->rich) {
        RichEditorArgs args;
        args.document = m_current;
        args.controller = &m_controller;
        args.editable = m_areaKey->editable;
        args.undoAcross = undoAcross();
        args.find = m_find;
        args.backlinks = new BacklinksBar(m_controller, m_current->pageId());
        args.pagePath = page ? page->path() : QString();
        args.allTags = m_controller.tagCounts().keys();
        std::sort(args.allTags.begin(), args.allTags.end(), [](const QString& a, const QString& b) { return compareNames(a, b) < 0; });
        const QString pagePath = args.pagePath;
        QPointer<EditorPane> self(this);
        args.openLink = [self, pagePath](const QString& target) { if (self) self->openLink(target, pagePath); };
        // Deferred like the undo across: a tidy replaces the editor state and so rebuilds the area.
        if (m_areaKey->editable)
            args.tidy = [self] {
                QTimer::singleShot(0, self, [self] {
                    if (self)
                        self->tidyRich();
                });
            };
        m_editor = richEditorSlot().makeArea(args, m_area);
        layout->addWidget(m_editor, 1);
    } else {
        layout->addWidget(buildSourceArea(), 1);
        m_editor = m_sourceEditor;
        // Backlinks under the source editor of a page the library knows.
        if (page) {
            m_backlinks = new BacklinksBar(m_controller, m_current->pageId(), m_area);
            m_backlinks->setContentsMargins(16, 0, 16, 8);
            layout->addWidget(m_backlinks);
        }
    }
    // Shown now rather than on the layout's next turn: a window that becomes active meanwhile gives its
    // focus back only to a visible widget.
    m_area->show();
    if (std::exchange(m_refocus, false))
        takeWindowFocus(m_editor);
    m_areaDocument = m_current.data();
    if (scroll && m_editor) {
        // Once the new editor is laid out and has its scroll range.
        QPointer<QWidget> editor(m_editor);
        QTimer::singleShot(0, m_editor, [editor, value = *scroll] {
            if (QAbstractScrollArea* view = editor ? editorView(editor) : nullptr)
                view->verticalScrollBar()->setValue(value);
        });
    }
}

QWidget* EditorPane::buildSourceArea()
{
    auto* document = qobject_cast<PageDocument*>(m_current.data());
    EditorController* controller = document->controller();
    const std::optional<PageMeta> page = m_controller.page();
    const PageFormat format = page ? page->format() : PageFormat::text();
    const bool canEdit = m_areaKey->editable;
    const std::optional<UndoAcross> across = undoAcross();
    auto* find = qobject_cast<SourceFind*>(m_find.data());

    auto* area = new QWidget(m_area);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (!format.isMarkdown() && page) {
        TagBar::Config tags;
        tags.tags = page->tags();
        if (canEdit) {
            QPointer<WorkspaceController> workspace(&m_controller);
            const QString id = page->id();
            tags.onChange = [workspace, id](const QStringList& next) {
                if (workspace)
                    kit::spawn([](QPointer<WorkspaceController> c, QString id, QStringList next) -> QCoro::Task<> {
                        if (c)
                            co_await c->setMetaTags(id, next);
                    }(workspace, id, next));
            };
        }
        tags.suggestions = m_controller.tagCounts().keys();
        std::sort(tags.suggestions.begin(), tags.suggestions.end(), nameLess);
        m_tagBar = new TagBar(tags, area);
        m_tagBar->setContentsMargins(16, 8, 16, 4);
        layout->addWidget(m_tagBar);
    }

    if (canEdit && format.isMarkdown()) {
        QPointer<EditorPane> self(this);
        const QString pagePath = page ? page->path() : QString();
        PickImage pick = [self, pagePath]() -> QCoro::Task<std::optional<QString>> {
            if (!self)
                co_return std::nullopt;
            auto picking = pickImageForPage(self, self->m_controller, pagePath);
            const auto picked = co_await std::move(picking);
            if (!picked)
                co_return std::nullopt;
            co_return picked->first;
        };
        layout->addWidget(new FormatToolbar(controller, find, across, std::move(pick), area));
    } else if (canEdit) {
        const bool code = format.kind() != PageFormat::Kind::text;
        std::optional<bool> wrap;
        if (code)
            wrap = m_controller.codeWrap();
        QPointer<WorkspaceController> workspace(&m_controller);
        std::function<void()> convert;
        if (!code && page) {
            QPointer<EditorPane> self(this);
            const QString id = page->id();
            convert = [self, id] {
                if (!self)
                    return;
                if (self->m_current)
                    self->m_current->save();
                kit::spawn([](QPointer<WorkspaceController> c, QString id) -> QCoro::Task<> {
                    if (c)
                        co_await c->convertToMarkdown(id);
                }(&self->m_controller, id));
            };
        }
        layout->addWidget(new PlainToolbar(find, controller, across, format, wrap,
                                           [workspace] { if (workspace) workspace->toggleCodeWrap(); },
                                           std::move(convert), area));
    }

    SourceEditor::Config config;
    config.controller = controller;
    config.format = format;
    config.readOnly = !canEdit;
    config.wrap = m_controller.codeWrap();
    config.paper = sourcePaperOf(m_controller.settings().sourcePaper());
    QPointer<WorkspaceController> workspace(&m_controller);
    config.onPaper = [workspace](SourcePaper paper) { if (workspace) workspace->setSourcePaper(sourcePaperName(paper)); };
    config.undoAcross = across;
    config.find = find;
    m_sourceEditor = new SourceEditor(config, area);
    layout->addWidget(m_sourceEditor, 1);
    if (canEdit)
        bindSourceKeys(area);
    return area;
}

void EditorPane::updateSourceParts()
{
    const std::optional<PageMeta> page = m_controller.page();
    if (m_sourceEditor) {
        SourceEditor::Config config = m_sourceEditor->config();
        config.readOnly = !editable();
        config.wrap = m_controller.codeWrap();
        config.paper = sourcePaperOf(m_controller.settings().sourcePaper());
        config.undoAcross = undoAcross();
        m_sourceEditor->setConfig(std::move(config));
    }
    if (m_tagBar && page) {
        TagBar::Config tags = m_tagBar->config();
        tags.tags = page->tags();
        tags.suggestions = m_controller.tagCounts().keys();
        std::sort(tags.suggestions.begin(), tags.suggestions.end(), nameLess);
        if (tags.tags != m_tagBar->config().tags || tags.suggestions != m_tagBar->config().suggestions)
            m_tagBar->setConfig(std::move(tags));
    }
    if (m_backlinks && m_current)
        m_backlinks->setPageId(m_current->pageId());
}

void EditorPane::bindSourceKeys(QWidget* area)
{
    auto* document = qobject_cast<PageDocument*>(m_current.data());
    const PageFormat format = PageFormat::fromId(m_areaKey->format).value_or(PageFormat::text());
    QPointer<PageDocument> doc(document);
    const auto bind = [area](const QKeySequence& keys, std::function<void()> action) {
        auto* shortcut = new QShortcut(keys, area);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, area, std::move(action));
    };
    // The document owns the controller: reach it through the document, which the pane may dispose first.
    const auto run = [doc](const std::function<void(EditorController&)>& operation) {
        return [doc, operation] {
            if (doc && doc->controller())
                operation(*doc->controller());
        };
    };
    const QKeySequence tidyKeys(Qt::ALT | Qt::SHIFT | Qt::Key_F);
    if (format.isMarkdown()) {
        bind(primaryKey(Qt::Key_B), run([](EditorController& c) { c.toggleWrap(QStringLiteral("**"), QStringLiteral("**")); }));
        bind(primaryKey(Qt::Key_I), run([](EditorController& c) { c.toggleWrap(QStringLiteral("*"), QStringLiteral("*")); }));
        bind(primaryKey(Qt::Key_U), run([](EditorController& c) { c.toggleWrap(QStringLiteral("<u>"), QStringLiteral("</u>")); }));
        bind(tidyKeys, run([](EditorController& c) { c.tidyUp(); }));
        return;
    }
    bind(tidyKeys, run([format](EditorController& c) {
        c.tidyUp([format](const QString& text) { return tidyPlain(text, format); });
    }));
    if (const std::optional<QString> marker = lineCommentPrefix(format))
        bind(primaryKey(Qt::Key_Slash), run([marker = *marker](EditorController& c) { c.toggleComment(marker); }));
}

// ---- Jumps, tidy, links ----

void EditorPane::scheduleJump()
{
    if (m_jumpScheduled)
        return;
    m_jumpScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_jumpScheduled = false;
        applyJump();
    });
}

void EditorPane::applyJump()
{
    if (!m_current || !m_current->loaded())
        return;
    const std::optional<PageJump> jump = m_controller.takeJump(m_current->pageId());
    if (!jump)
        return;
    if (auto* source = qobject_cast<PageDocument*>(m_current.data())) {
        if (source->controller())
            source->controller()->selectAt(jump->line, jump->column, jump->length);
        return;
    }
    if (richEditorSlot().jumpTo) {
        QPointer<EditingDoc> document(m_current);
        QPointer<EditorPane> self(this);
        // The rich-text editor lays the page out first.
        QTimer::singleShot(0, this, [self, document, jump = *jump] {
            if (self && document && document == self->m_current)
                richEditorSlot().jumpTo(document, jump);
        });
    }
}

void EditorPane::applyCaret()
{
    if (m_editor && m_controller.pageId() == m_current->pageId() && m_controller.takeCaret(m_current->pageId()))
        m_editor->setFocus(Qt::OtherFocusReason);
}

std::optional<int> EditorPane::caretOffset(EditingDoc* document) const
{
    if (isRich(document))
        return richEditorSlot().caretOffset ? richEditorSlot().caretOffset(document) : std::nullopt;
    const auto* source = qobject_cast<PageDocument*>(document);
    if (!source || !source->controller())
        return std::nullopt;
    const kit::codeedit::LineEditingController& lines = source->controller()->codeController();
    const kit::codeedit::TextSelection& selection = lines.selection();
    int offset = 0;
    for (int line = 0; line < selection.extentLine && line < lines.lineCount(); ++line)
        offset += int(lines.lines().at(line).size()) + 1;
    return offset + selection.extentOffset;
}

void EditorPane::applyModeCaret()
{
    if (!m_modeCaret || !m_editor || m_modeCaret->pageId != m_current->pageId())
        return;
    const int offset = std::exchange(m_modeCaret, std::nullopt)->offset;
    if (auto* source = qobject_cast<PageDocument*>(m_current.data())) {
        if (!source->controller())
            return;
        const QStringList& lines = source->controller()->codeController().lines();
        int line = 0;
        int column = offset;
        while (line + 1 < lines.size() && column > lines.at(line).size()) {
            column -= int(lines.at(line).size()) + 1;
            ++line;
        }
        source->controller()->selectAt(line, column, 0);
        return;
    }
    if (!richEditorSlot().placeCaret)
        return;
    QPointer<EditingDoc> document(m_current);
    QPointer<EditorPane> self(this);
    // The rich-text editor lays the page out first.
    QTimer::singleShot(0, this, [self, document, offset] {
        if (self && document && document == self->m_current)
            richEditorSlot().placeCaret(document, offset);
    });
}

void EditorPane::tidyRich()
{
    if (!m_current || !isRich(m_current) || !richEditorSlot().tidy)
        return;
    try {
        if (richEditorSlot().tidy(m_current))
            showSnackBar(this, L::of(*this).tidiedUp());
    } catch (const std::exception&) {
        // The document keeps its content; the user sees why in the error banner.
        m_controller.reportFailure(std::current_exception());
    }
}

void EditorPane::openLink(const QString& target, const QString& pagePath)
{
    LibrarySession* session = m_controller.session();
    if (!session)
        return;
    const Library& library = session->library();
    const LinkResolver resolver(library.files().keys());
    if (const std::optional<QString> path = resolver.resolve(target)) {
        if (const std::optional<PageMeta> page = library.pageByPath(*path))
            m_controller.revealPage(page->id());
        return;
    }
    const QString trimmed = kit::trimBlank(target);
    const QString targetDir = parentDir(trimmed);
    const QString folder = !targetDir.isEmpty() && m_controller.folders().contains(targetDir) ? targetDir : parentDir(pagePath);
    const QString name = trimmed.section(QLatin1Char('/'), -1);
    kit::spawn([](QPointer<WorkspaceController> c, QString folder, QString name) -> QCoro::Task<> {
        if (c)
            co_await c->createPage(folder, name);
    }(&m_controller, folder, name));
}

// ---- Decoration ----

void EditorPane::redecorate()
{
    const Deco deco = Deco::of(this);
    const QString key = QStringLiteral("%1/%2/%3").arg(int(deco.pageTexture)).arg(deco.leather).arg(deco.sheets);
    if (key == m_decorKey && m_decoration)
        return;
    m_decorKey = key;
    // Take the surface out of the old wrappers before they go.
    m_surface->setParent(nullptr);
    delete m_decoration;
    auto* paper = new TexturedPaper(deco.pageTexture, m_surface);
    QWidget* wrapped = paper;
    if (deco.leather)
        wrapped = new BindingShadow(18, paper);
    if (deco.sheets)
        wrapped = new PaperSheet(wrapped, Palette::of(this)->surface, QMargins(6, 2, 14, 14), true);
    m_decoration = wrapped;
    layout()->addWidget(m_decoration);
}

void EditorPane::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_surface) {
        redecorate();
        m_tileBand->setVisible(Deco::of(this).tileBand);
    }
    if (event->type() == QEvent::LocaleChange) {
        const L& l = L::of(*this);
        if (auto* placeholder = findChild<QLabel*>(QStringLiteral("editorPlaceholder")))
            placeholder->setText(l.selectPagePlaceholder());
        if (auto* gone = findChild<QLabel*>(QStringLiteral("pageGone")))
            gone->setText(l.pageGoneCentered());
    }
}

QWidget* createEditorPaneWidget(WorkspaceController& controller, QWidget* parent)
{
    return new EditorPane(controller, parent);
}

} // namespace velumo
