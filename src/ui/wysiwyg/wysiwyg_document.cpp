#include "ui/wysiwyg/wysiwyg_document.h"

#include "kit/async/run_in_worker.h"
#include "kit/richtext/view/text_navigation.h"
#include "kit/text/changed_span.h"
#include "library/library.h"
#include "library/library_editor.h"
#include "markdown/front_matter.h"
#include "markdown/links.h"
#include "markdown/tags.h"
#include "markdown/wysiwyg/caret_places.h"
#include "ui/editor/undo_labels.h"

#include <QDir>
#include <QTimer>
#include <utility>

namespace velumo {

namespace rt = kit::richtext;

namespace {

const QString kDelta = QStringLiteral("delta");

// The file an image source of the page at `pagePath` shows, in the library at `root`: none for a web image;
// a wiki-link source resolves over the library's files (`files()` gives their LinkResolver), any other
// relative to the page.
template <typename Files>
std::optional<QString> imageFile(const QString& source, const QString& root, const QString& pagePath, const Files& files)
{
    if (source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://")))
        return std::nullopt;
    std::optional<QString> path;
    if (source.startsWith(QLatin1String("[[")) && source.endsWith(QLatin1String("]]")) && source.size() >= 4)
        path = files()->resolve(source.mid(2, source.size() - 4).section(QLatin1Char('|'), 0, 0));
    else
        path = LinkResolver::resolveRelative(pagePath, source);
    if (!path)
        return std::nullopt;
    return QDir(root).filePath(*path);
}

// The ranges of a text's inline-code runs, in offsets over all its inserts.
QList<TextRange> codeRanges(const rt::Delta& delta)
{
    QList<TextRange> ranges;
    int offset = 0;
    for (const rt::TextInsert& insert : delta.inserts()) {
        const int end = offset + int(insert.text.size());
        if (insert.attributes.value(QStringLiteral("code")).isTrue())
            ranges.append({offset, end});
        offset = end;
    }
    return ranges;
}

// Deletes the inline tag from every text node under `node` (code and raw blocks left alone).
void removeTagUnder(const rt::Node& node, const QString& tag, rt::Transaction& transaction)
{
    if (node.type() == QLatin1String("velumo_code") || node.type() == QLatin1String("velumo_raw"))
        return;
    if (node.hasDelta()) {
        const rt::Delta delta = node.delta();
        const QList<TextRange> ranges = inlineTagRanges(delta.plainText(), tag, codeRanges(delta));
        for (auto range = ranges.crbegin(); range != ranges.crend(); ++range)
            transaction.deleteText(node.path(), range->first, range->second - range->first);
    }
    for (const rt::NodePtr& child : node.children())
        removeTagUnder(*child, tag, transaction);
}

// The caret in a document reloaded from `after`, which was at `offset` of the page's Markdown `before`: it
// stays with the text around it (kit::carryOffset), so that lines added or removed elsewhere do not move it
// off the words the writer was typing; where that place shows no text, at the end of the page's last text.
rt::Position caretIn(const rt::Document& document, const QString& before, const QString& after, std::optional<int> offset)
{
    std::optional<rt::Position> place;
    if (offset)
        place = richPositionOf(after, int(kit::carryOffset(kit::changedSpan(before, after), *offset)));
    const rt::Node* node = place ? document.nodeAt(place->path) : nullptr;
    if (node && node->hasDelta())
        return {place->path, std::min(place->offset, node->delta().length())};
    return rt::lastTextPosition(document).value_or(rt::Position{{0}, 0});
}

} // namespace

void PageEditorState::apply(const rt::Transaction& transaction, rt::ApplyOptions options, bool skipHistoryDebounce,
                            bool withUpdateSelection)
{
    if (isLayoutOnly(transaction))
        options.recordUndo = false;
    EditorState::apply(transaction, options, skipHistoryDebounce, withUpdateSelection);
}

bool isLayoutOnly(const rt::Transaction& transaction)
{
    if (transaction.isEmpty())
        return false;
    static const QStringList sizes{QStringLiteral("height"), QStringLiteral("width"), QStringLiteral("colsHeight")};
    for (const rt::Operation& op : transaction.operations()) {
        const auto* update = std::get_if<rt::UpdateAttributes>(&op);
        if (!update || update->newAttributes.isEmpty())
            return false;
        for (const auto& entry : update->newAttributes)
            if (!sizes.contains(entry.first))
                return false;
    }
    return true;
}

void WysiwygDocument::StateDeleter::operator()(PageEditorState* state) const
{
    // Views that show the state are rebuilt on changed(); the state goes on a later turn.
    if (state)
        state->deleteLater();
}

WysiwygDocument::WysiwygDocument(DocContext context, QString pageId, QObject* parent)
    : EditingDoc(std::move(context), std::move(pageId), parent)
{
}

WysiwygDocument::~WysiwygDocument()
{
    dispose();
}

void WysiwygDocument::setLocked(bool locked)
{
    if (m_locked == locked)
        return;
    m_locked = locked;
    syncEditable();
}

void WysiwygDocument::syncEditable()
{
    if (m_state)
        m_state->setEditable(editable());
}

QStringList WysiwygDocument::tags() const
{
    if (m_pendingTags)
        return *m_pendingTags;
    if (!m_fidelity)
        return {};
    for (const SourceBlock& block : m_fidelity->split().blocks)
        if (block.kind == BlockKind::frontmatter && !block.text.isEmpty())
            return splitFrontmatter(block.text + QLatin1Char('\n')).tags;
    return {};
}

void WysiwygDocument::setTags(const QStringList& tags)
{
    if (readOnly() || m_disposed)
        return;
    m_pendingTags = normalizeTags(tags);
    markDirty();
}

void WysiwygDocument::removeInlineTag(const QString& tag)
{
    if (readOnly() || !m_loaded || !m_state)
        return;
    rt::Transaction transaction = m_state->transaction();
    removeTagUnder(m_state->document().root(), tag, transaction);
    if (transaction.isEmpty())
        return;
    m_state->undoManager().seal();
    m_state->apply(transaction, {}, true);
    m_inlineTags.removeOne(tag);
    notify();
}

QString WysiwygDocument::markdown() const
{
    if (!m_fidelity || !m_state)
        return {};
    QList<const rt::Node*> nodes;
    nodes.reserve(int(m_state->document().blocks().size()));
    for (const rt::NodePtr& node : m_state->document().blocks())
        nodes.append(node.get());
    const QString text = m_fidelity->save(nodes);
    return m_pendingTags ? setFrontmatterTags(text, *m_pendingTags) : text;
}

QByteArray WysiwygDocument::bytesOf(const QString& text) const
{
    return EditingDoc::bytesOf(m_lineEnds.restore(text));
}

bool WysiwygDocument::replaceAll(const QString& markdown)
{
    if (readOnly() || m_disposed || !pageFilePath())
        return false;
    const QByteArray bytes = bytesOf(markdown);
    // A failure passes on to the caller before anything here changed.
    try {
        m_context.editor->writePage(m_pageId, bytes, m_knownHash);
    } catch (const PageChangedOutside& changed) {
        // Unsaved edits meet the other version as a save's would; a saved page reloads at the next check.
        if (m_saveState != SaveState::saved)
            holdConflict(changed.foundHash());
        return false;
    }
    stopAutosave();
    ++m_loadGeneration;
    setContent(bytes);
    notify();
    return true;
}

bool WysiwygDocument::canUndo() const
{
    return m_state && m_state->undoManager().canUndo();
}

std::optional<ChangeDesc> WysiwygDocument::undoChange() const
{
    return m_state ? wysiwygUndoChange(*m_state) : std::nullopt;
}

void WysiwygDocument::undo()
{
    if (m_state)
        m_state->undo();
}

struct WysiwygDocument::ReadPage {
    // How the bytes decoded; their text is that of lineEnds.
    DecodedPage decoding;
    kit::LineEnds lineEnds{QString()};
    std::unique_ptr<FidelityDocument> fidelity;
    InlineTagIndex tagIndex;
};

std::shared_ptr<WysiwygDocument::ReadPage> WysiwygDocument::readPage(const QByteArray& bytes,
                                                                     BlockEditorAdapter::ImageResolver resolveImage)
{
    auto page = std::make_shared<ReadPage>();
    page->decoding = decodePageBytes(bytes);
    page->lineEnds = kit::LineEnds(std::exchange(page->decoding.text, QString()));
    const QString& text = page->lineEnds.text();
    page->fidelity = std::make_unique<FidelityDocument>(BlockEditorAdapter({}, std::move(resolveImage)), text);
    page->tagIndex = InlineTagIndex(splitFrontmatter(text).body);
    return page;
}

QCoro::Task<> WysiwygDocument::loadBytes(QByteArray bytes, bool onlyIfSaved)
{
    const quint64 generation = ++m_loadGeneration;
    if (bytes.size() <= kPreparseThreshold) {
        setContent(bytes);
        co_return;
    }
    QPointer<WysiwygDocument> self(this);
    // The worker resolves images over the library's files as they are now, never through this document.
    m_resolver.reset();
    BlockEditorAdapter::ImageResolver resolveImage = [root = m_context.library->store().root(), pagePath = m_lastPath,
                                                      files = libraryFiles()](const QString& source) {
        return imageFile(source, root, pagePath, [&files] { return files; });
    };
    auto reading = kit::runInWorker([bytes, resolveImage] { return readPage(bytes, resolveImage); });
    const std::shared_ptr<ReadPage> page = co_await std::move(reading);
    if (!self || m_disposed || generation != m_loadGeneration)
        co_return;
    if (onlyIfSaved && m_saveState != SaveState::saved)
        co_return;
    setContent(bytes, std::move(*page));
}

void WysiwygDocument::setContent(const QByteArray& bytes)
{
    const QString pagePath = m_lastPath;
    m_resolver.reset();
    const std::shared_ptr<ReadPage> page = readPage(bytes, [this, pagePath](const QString& source) {
        return resolveImage(source, pagePath);
    });
    setContent(bytes, std::move(*page));
}

void WysiwygDocument::setContent(const QByteArray& bytes, ReadPage page)
{
    takeDecodingOf(page.decoding);
    m_lineEnds = std::move(page.lineEnds);
    const QString text = m_lineEnds.text();
    std::unique_ptr<FidelityDocument> fidelity = std::move(page.fidelity);

    // A reload keeps the caret with the text it was in, so that typing goes on there.
    bool hadCaret = false;
    QString before;
    std::optional<int> caretOffset;
    if (m_state) {
        QObject::disconnect(m_subscription);
        if (m_state->selection()) {
            hadCaret = true;
            before = markdown();
            caretOffset = markdownOffsetOf(before, m_state->selection()->end);
        }
    }
    rt::NodeList nodes = fidelity->takeNodes();
    const bool empty = nodes.empty();
    if (empty)
        nodes.push_back(rt::Node::create(QStringLiteral("paragraph"), {{kDelta, rt::Delta().toValue()}}));
    m_fidelity = std::move(fidelity);
    // The old state (if any) is deleted on a later turn, after the views were rebuilt.
    m_state.reset(new PageEditorState(std::make_unique<rt::Document>(std::move(nodes))));
    syncEditable();
    if (hadCaret)
        m_state->setSelection(rt::Selection::collapsed(caretIn(m_state->document(), before, text, caretOffset)),
                              rt::SelectionReason::uiEvent);
    else if (empty && m_state->isEditable()) {
        QPointer<PageEditorState> state(m_state.get());
        QTimer::singleShot(0, this, [this, state] {
            if (!m_disposed && state && state == m_state.get())
                state->setSelection(rt::Selection::collapsed({{0}, 0}), rt::SelectionReason::uiEvent);
        });
    }
    m_subscription = connect(m_state.get(), &rt::EditorState::transactionEvent, this, &WysiwygDocument::onTransaction);

    contentLoaded(bytes, text);
    m_tagIndex = std::move(page.tagIndex);
    m_inlineTags = m_tagIndex.tags();
    m_pendingTags.reset();
}

void WysiwygDocument::onTransaction(rt::TransactionTime time, const rt::Transaction& transaction)
{
    // Nothing changes a page that is read-only or locked; what would is not written.
    if (time != rt::TransactionTime::after || transaction.isEmpty() || isLayoutOnly(transaction) || !editable())
        return;
    markDirty();
}

void WysiwygDocument::markDirty()
{
    if (!m_disposed)
        contentEdited();
}

std::optional<QString> WysiwygDocument::resolveImage(const QString& source, const QString& pagePath) const
{
    return imageFile(source, m_context.library->store().root(), pagePath, [this] { return libraryFiles(); });
}

std::shared_ptr<const LinkResolver> WysiwygDocument::libraryFiles() const
{
    if (!m_resolver) {
        QStringList paths;
        for (const auto& entry : m_context.library->files())
            paths.append(entry.first);
        m_resolver = std::make_shared<const LinkResolver>(std::move(paths));
    }
    return m_resolver;
}

void WysiwygDocument::contentSaved(const QString& text)
{
    m_tagIndex.update(splitFrontmatter(text).body);
    m_inlineTags = m_tagIndex.tags();
}

void WysiwygDocument::releaseContent()
{
    QObject::disconnect(m_subscription);
    m_state.reset();
}

} // namespace velumo
