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
#include "markdown/links.h"
#include "platform/external_link.h"
#include "ui/editor/editor_controller.h"
#include "ui/editor/editor_icons.h"
#include "ui/editor/find_field.h"
#include "ui/editor/find_target.h"
#include "ui/editor/page_document.h"
#include "ui/editor/source_editor.h"
#include "ui/editor/source_toolbars.h"
#include "ui/editor_pane/backlinks_bar.h"
#include "ui/editor_pane/editor_pane_p.h"
#include "ui/editor_pane/rich_editor_slot.h"
#include "ui/editor_pane/status_bar.h"
#include "ui/editor_pane/tag_bar.h"
#include "ui/theme/deco.h"
#include "ui/theme/palette.h"
#include "ui/theme/paper_sheet.h"
#include "ui/theme/small_decorations.h"
#include "ui/theme/textured_paper.h"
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
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace velumo {

namespace {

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
        updateUndoAcross();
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
    // The same document shown anew (the lock, the line wrap): the view stays where it was.
    std::optional<int> scroll;
    if (m_editor && m_areaDocument == m_current.data())
        if (const QAbstractScrollArea* view = editorView(m_editor))
            scroll = view->verticalScrollBar()->value();
    delete m_area;
    m_sourceEditor = nullptr;
    m_sourceToolbar = nullptr;
    m_editor = nullptr;
    m_tagBar = nullptr;
    m_backlinks = nullptr;
    m_area = new QWidget(m_column);
    auto* layout = new QVBoxLayout(m_area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_columnLayout->insertWidget(2, m_area, 1);
    setFocusProxy(nullptr);
    if (!m_areaKey || !m_areaKey->loaded)
        return;
    const std::optional<PageMeta> page = m_controller.page();
    m_undoOffered = undoAcross().has_value();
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
        args.openHref = [self, pagePath](const QString& href) { if (self) self->openHref(href, pagePath); };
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
    // The page gives the focus back through the pane when the editor's went with the old area.
    setFocusProxy(m_editor);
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

// ---- Tidy, links ----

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

// As the reading view follows a link: web and mail addresses to the desktop, a path to the library's page
// (or a word that it is missing), anything else nowhere.
void EditorPane::openHref(const QString& href, const QString& pagePath)
{
    const HrefTarget target = hrefTarget(pagePath, href);
    if (target.kind == HrefTarget::Kind::external) {
        openExternal(QUrl(href));
        return;
    }
    LibrarySession* session = m_controller.session();
    if (target.kind != HrefTarget::Kind::file || !session)
        return;
    const Library& library = session->library();
    if (const std::optional<PageMeta> page = library.pageByPath(target.path)) {
        m_controller.revealPage(page->id());
        return;
    }
    // An attachment has nothing to open here.
    if (library.files().contains(target.path))
        return;
    const QString name = isPagePath(target.path) ? target.path.left(target.path.lastIndexOf(QLatin1Char('.'))) : target.path;
    showSnackBar(this, L::of(*this).msgPageMissing(name));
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
