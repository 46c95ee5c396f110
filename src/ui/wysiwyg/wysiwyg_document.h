#pragma once
// The editing document of a Markdown page open in the rich-text editor. Its content is a PageEditorState
// built through a FidelityDocument, so that saving writes back, byte for byte, every block the user did
// not touch and rewrites only the changed blocks; a byte-order mark and the line ends of the file are
// kept (untouched lines keep theirs, LF or CR LF; a new line takes the end of its neighbour: kit::LineEnds).
//
// Edits are tracked from the state's "after" transaction events: one with operations that is not a
// layout-only change (image or table sizes) makes the document dirty and restarts the autosave timer. A
// page over 65,536 bytes is decoded, parsed and made into nodes in a background worker (its images resolved
// over the library's files as they were when the load began); the result is dropped when the document was
// disposed meanwhile (or, for a reload after an outside change, when it was edited meanwhile).
//
// Loading, decoding, saving, conflicts and recovery copies are those of EditingDoc; only replaceAll()
// throws: its write failure reaches the caller and the content stays as it was. A replaced editor state
// is deleted on a later turn of the event loop, after the views that show it were rebuilt on changed().
//
// UI thread only. The library and its editor are borrowed and outlive the document.

#include "kit/richtext/model/editor_state.h"
#include "kit/text/line_ends.h"
#include "markdown/inline_tag_index.h"
#include "markdown/links.h"
#include "markdown/wysiwyg/fidelity_document.h"
#include "ui/editor/editing_doc.h"

#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

namespace velumo {

// The editor state of a rich-text page: layout-only transactions stay out of the undo history.
class PageEditorState : public kit::richtext::EditorState {
    Q_OBJECT

public:
    using EditorState::EditorState;
    void apply(const kit::richtext::Transaction& transaction, kit::richtext::ApplyOptions options = {},
               bool skipHistoryDebounce = false, bool withUpdateSelection = true) override;
};

// True when the transaction has operations and each only sets a node's "height", "width" or
// "colsHeight" (a non-empty map of those keys alone).
bool isLayoutOnly(const kit::richtext::Transaction& transaction);

class WysiwygDocument : public EditingDoc {
    Q_OBJECT

public:
    // Nothing is read until load().
    WysiwygDocument(DocContext context, QString pageId, QObject* parent = nullptr);
    ~WysiwygDocument() override;

    // The state the editor, its toolbar and find work on; none before the first load and after dispose().
    PageEditorState* state() const { return m_state.get(); }
    const FidelityDocument* fidelity() const { return m_fidelity.get(); }

    // The application-wide read-only lock, set by the pane; the state is editable exactly when the page
    // is neither read-only nor locked.
    bool locked() const { return m_locked; }
    void setLocked(bool locked);
    bool editable() const { return !readOnly() && !m_locked; }

    // The front-matter tags: those set with setTags() until the next reload, else the page's own.
    QStringList tags() const;
    // Sets the front-matter tags (normalised); they reach the file with the next save. Nothing when
    // read-only.
    void setTags(const QStringList& tags);
    // The inline tags of the body as last loaded or saved.
    const QStringList& inlineTags() const { return m_inlineTags; }
    // Removes every occurrence of an inline tag outside code (with one adjoining space) as one undo step.
    void removeInlineTag(const QString& tag);

    // The file the editor shows for an image source of this page, or none.
    std::optional<QString> imagePath(const QString& source) const { return resolveImage(source, m_lastPath); }

    // The Markdown of the current content.
    QString markdown() const;
    // Writes `markdown` as the whole page at once and rebuilds the content from it (the undo history is
    // gone); answers whether it did. Nothing without a page file or when read-only. A file another program
    // changed since the document last looked is not replaced: unsaved edits meet that version as a save's
    // would (the conflict is flagged), and the content stays. Any other failed write throws and changes
    // nothing.
    bool replaceAll(const QString& markdown);

    bool canUndo() const override;
    std::optional<ChangeDesc> undoChange() const override;
    void undo() override;


    // Pages larger than this many bytes are read in a background worker before they are shown.
    static constexpr int kPreparseThreshold = 65536;

private:
    struct StateDeleter {
        void operator()(PageEditorState* state) const;
    };

    bool hasContent() const override { return m_state != nullptr; }
    QCoro::Task<> loadBytes(QByteArray bytes, bool onlyIfSaved) override;
    QString contentText() const override { return markdown(); }
    QByteArray bytesOf(const QString& text) const override;
    void contentSaved(const QString& text) override;
    void releaseContent() override;

    // What page bytes become: made on any thread, put in place by setContent().
    struct ReadPage;
    static std::shared_ptr<ReadPage> readPage(const QByteArray& bytes, BlockEditorAdapter::ImageResolver resolveImage);
    void setContent(const QByteArray& bytes);
    void setContent(const QByteArray& bytes, ReadPage page);
    void onTransaction(kit::richtext::TransactionTime time, const kit::richtext::Transaction& transaction);
    void markDirty();
    std::optional<QString> resolveImage(const QString& source, const QString& pagePath) const;
    // The library's files wiki-link image sources resolve over: those at the load.
    std::shared_ptr<const LinkResolver> libraryFiles() const;
    void syncEditable();

    std::unique_ptr<FidelityDocument> m_fidelity;
    std::unique_ptr<PageEditorState, StateDeleter> m_state;
    bool m_locked = false;
    kit::LineEnds m_lineEnds{QString()};
    QStringList m_inlineTags;
    // The inline tags of the body as last read or written; a save scans only the lines that changed.
    InlineTagIndex m_tagIndex;
    std::optional<QStringList> m_pendingTags;
    QMetaObject::Connection m_subscription;
    // Raised while a load is in flight, so that an older pre-parse result cannot replace a newer content.
    quint64 m_loadGeneration = 0;
    // Wiki-link image sources are resolved over the library's files as they were at the load.
    mutable std::shared_ptr<const LinkResolver> m_resolver;
};

} // namespace velumo
