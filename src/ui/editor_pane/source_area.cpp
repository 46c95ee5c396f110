// The editor pane's source area: the tag bar and the Markdown or plain toolbar above the source editor,
// kept up to date while the area stays, and the source editor's formatting keys.
#include "ui/editor_pane/editor_pane.h"

#include "domain/name_order.h"
#include "kit/async/spawn.h"
#include "markdown/line_ops.h"
#include "markdown/plain_tidy.h"
#include "ui/actions/actions.h"
#include "ui/editor/editor_controller.h"
#include "ui/editor/page_document.h"
#include "ui/editor/source_editor.h"
#include "ui/editor/source_find.h"
#include "ui/editor/source_paper.h"
#include "ui/editor/source_toolbars.h"
#include "ui/editor_pane/backlinks_bar.h"
#include "ui/editor_pane/tag_bar.h"
#include "ui/widgets/keys.h"
#include "workspace/workspace_controller.h"

#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

namespace velumo {

// Stacks the parts from top to bottom: tag bar, toolbar, editor. Expects m_current to hold a
// PageDocument and m_areaKey to be set, since both are used without a test. Values that change
// while the area stays (tags, wrap, paper, read-only state) are brought up to date by
// updateSourceParts, so a new setting that can change has to be handled there as well.
QWidget* EditorPane::buildSourceArea()
{
    auto* document = qobject_cast<PageDocument*>(m_current.data());
    EditorController* controller = document->controller();
    const std::optional<PageMeta> page = m_controller.page();
    // With no page the format falls back to plain text, and the parts that need a page id, the tag
    // bar and the conversion to Markdown, are left out.
    const PageFormat format = page ? page->format() : PageFormat::text();
    const bool canEdit = m_areaKey->editable;
    const std::optional<UndoAcross> across = undoAcross();
    auto* find = qobject_cast<SourceFind*>(m_find.data());

    auto* area = new QWidget(m_area);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // A read-only page still shows its tags here; it just gets no onChange.
    if (!format.isMarkdown() && page) {
        TagBar::Config tags;
        tags.tags = page->tags();
        if (canEdit) {
            // The id is captured by value, so an edit goes to the page this bar was built for,
            // even if the workspace has moved on to another page by then.
            QPointer<WorkspaceController> workspace(&m_controller);
            const QString id = page->id();
            tags.onChange = [workspace, id](const QStringList& next) {
                if (workspace)
                    kit::spawn([](QPointer<WorkspaceController> c, QString id, QStringList next) -> QCoro::Task<> {
                        // The pointer, id and tags come in as parameters because a coroutine
                        // copies those into its own frame; captures would be lost with the
                        // temporary lambda at the first suspension.
                        if (c)
                            co_await c->setMetaTags(id, next);
                    }(workspace, id, next));
            };
        }
        tags.suggestions = m_controller.tagCounts().keys();
        // updateSourceParts sorts with the same order, as it compares the lists element by
        // element; a different order in one place would look like a change.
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
            // The captures are read before the wait. Afterwards just the local result is used, so
            // the pane may be gone by the time the picker answers.
            auto picking = pickImageForPage(self, self->m_controller, pagePath);
            const auto picked = co_await std::move(picking);
            if (!picked)
                co_return std::nullopt;
            co_return picked->first;
        };
        m_sourceToolbar = new FormatToolbar(controller, find, across, std::move(pick), area);
        layout->addWidget(m_sourceToolbar);
    } else if (canEdit) {
        // Code and plain text get different extras: code passes a wrap value and an empty convert,
        // plain text passes no wrap value and, when there is a page, a convert callback.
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
                // Saving comes before the conversion is started, because convertToMarkdown is
                // given the page id and not the text in the editor.
                if (self->m_current)
                    self->m_current->save();
                kit::spawn([](QPointer<WorkspaceController> c, QString id) -> QCoro::Task<> {
                    if (c)
                        co_await c->convertToMarkdown(id);
                }(&self->m_controller, id));
            };
        }
        m_sourceToolbar = new PlainToolbar(find, controller, across, format, wrap,
                                           [workspace] { if (workspace) workspace->toggleCodeWrap(); },
                                           std::move(convert), area);
        layout->addWidget(m_sourceToolbar);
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
    // The stretch of 1 gives the editor the height that the bars above leave over.
    layout->addWidget(m_sourceEditor, 1);
    if (canEdit)
        bindSourceKeys(area);
    return area;
}

// Refreshes the existing widgets in place instead of rebuilding them. Each part is tested first,
// since which ones exist depends on the format and on whether the page can be edited.
void EditorPane::updateSourceParts()
{
    const std::optional<PageMeta> page = m_controller.page();
    if (m_sourceEditor) {
        // Starting from the editor's present config keeps the controller, format, find target and
        // onPaper callback given by buildSourceArea; a fresh Config would drop them.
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
        // An update that changed neither the tags nor the suggestions leaves the tag bar
        // untouched.
        if (tags.tags != m_tagBar->config().tags || tags.suggestions != m_tagBar->config().suggestions)
            m_tagBar->setConfig(std::move(tags));
    }
    if (m_backlinks && m_current)
        m_backlinks->setPageId(m_current->pageId());
}

// The format comes from m_areaKey, the key the area was built for, and an unknown id counts as
// plain text. The shortcuts are children of the area and go away with it.
void EditorPane::bindSourceKeys(QWidget* area)
{
    auto* document = qobject_cast<PageDocument*>(m_current.data());
    const PageFormat format = PageFormat::fromId(m_areaKey->format).value_or(PageFormat::text());
    QPointer<PageDocument> doc(document);
    const auto bind = [area](const QKeySequence& keys, std::function<void()> action) {
        auto* shortcut = new QShortcut(keys, area);
        // The keys act while the focus is in the area or one of its children, so the rest of the
        // window can use the same combinations.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, area, std::move(action));
    };
    // The document owns the controller: reach it through the document, which the pane may dispose first.
    const auto run = [doc](const std::function<void(EditorController&)>& operation) {
        // Both tests run at each key press, not at binding time, and the controller is fetched
        // anew, so a key pressed after the document is gone does nothing.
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
        // Leaving here keeps tidyKeys from being bound a second time below; Qt treats two active
        // shortcuts with the same keys as ambiguous and does not emit activated for them.
        return;
    }
    bind(tidyKeys, run([format](EditorController& c) {
        c.tidyUp([format](const QString& text) { return tidyPlain(text, format); });
    }));
    // A format without a line comment marker leaves the slash key unbound.
    if (const std::optional<QString> marker = lineCommentPrefix(format))
        bind(primaryKey(Qt::Key_Slash), run([marker = *marker](EditorController& c) { c.toggleComment(marker); }));
}

} // namespace velumo
