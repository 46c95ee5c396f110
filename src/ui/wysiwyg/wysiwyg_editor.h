#pragma once
// WysiwygEditor: the view in which a Markdown page is edited as rich text. It runs the kit's block editor
// over the page's PageEditorState and configures it in the program's look: text and heading styles from
// the paper theme (ruled paper fixes the line pitch), placeholders in the window's language, the code and
// raw blocks, run decorations (text colours, font sizes, links, wiki links that resolve or not and that
// Ctrl-click follows, find matches), the shortcuts it adds or replaces (undo that crosses to the other
// view, tidy, Enter inside code blocks, find in page; the kit's Markdown shortcuts stay, their code fences
// making the program's code blocks), the slash menu, the tag header and the backlinks
// footer (a press on its empty space or under it puts the caret at the page's end), the clipboard's HTML and
// Markdown (rich_clipboard.h); the theme's block decorations (heading ornament, drop cap, ruled lines,
// checkboxes) and the code copy buttons.
//
// The configuration is made anew when the theme or the language changes; the kit view is made anew only
// for another editor state, so a rebuild with the same state keeps its selection and scroll position.
// UI thread only.

#include "kit/richtext/model/position.h"
#include "kit/richtext/view/slash_menu.h"
#include "markdown/links.h"
#include "ui/editor/undo_across.h"
#include "ui/wysiwyg/rich_clipboard.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace velumo {

class CodeCopyLayer;
class L;
class PageEditorState;
class WysiwygFind;

namespace kit::richtext {
class EditorWidget;
}

struct WysiwygEditorConfig {
    PageEditorState* state = nullptr;
    // Over all file paths of the open library.
    std::shared_ptr<const LinkResolver> linkResolver;
    // Follows a wiki link (the pane opens or creates the page).
    std::function<void(const QString& target)> onOpenLink;
    // Follows a Markdown link's address (a Ctrl-click, a click under the lock, the link menu's Open); none:
    // links lead nowhere.
    std::function<void(const QString& href)> onOpenHref;
    // None when the page is read-only or locked.
    std::function<void()> onTidy;
    bool editable = true;
    std::optional<UndoAcross> undoAcross;
    // Find in page over the same state, or none: its matches are painted, its keys bound.
    QPointer<WysiwygFind> find;
    // The file the page shows for an image source (pasted images are resolved through it), or none.
    std::function<std::optional<QString>(const QString& source)> resolveImage;
    // Copies a pasted image's file into the library (rich_clipboard.h); none: such images become links.
    ImageIntake takeInImage;
    // Shown above the first and below the last block (the tag bar and the backlinks bar); owned by the
    // editor once given.
    QWidget* header = nullptr;
    QWidget* footer = nullptr;
};

class WysiwygEditor : public QWidget {
    Q_OBJECT

public:
    explicit WysiwygEditor(WysiwygEditorConfig config, QWidget* parent = nullptr);
    ~WysiwygEditor() override;

    // A new configuration: a new state gets a new kit view; the same state keeps it.
    void setConfig(WysiwygEditorConfig config);
    // The library's files changed: wiki links resolve over `resolver` from now on. The page is drawn again
    // only when a wiki link target shown so far resolves otherwise than before.
    void setLinkResolver(std::shared_ptr<const LinkResolver> resolver);
    const WysiwygEditorConfig& config() const { return m_config; }
    // The undo across the view modes that Ctrl+Z runs from now on when the editor has nothing left to undo.
    void setUndoAcross(std::optional<UndoAcross> undoAcross) { m_config.undoAcross = std::move(undoAcross); }
    kit::richtext::EditorWidget* view() const { return m_view; }

    // Puts the caret at the end of the page's last text and focuses the editor (a press under the page).
    void placeCaretAtEnd();
    // Selects the occurrence-th occurrence of a text and scrolls to it.
    bool jumpToOccurrence(const QString& text, int occurrence);
    // Makes `selection` the page's selection and scrolls its end into view.
    void showCaret(const kit::richtext::Selection& selection);

Q_SIGNALS:
    // The kit view was made anew (another state, or none): views over the state follow it.
    void viewChanged();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildView();
    void restyle();
    void connectFind();
    bool resolves(const QString& wikiTarget) const;

    WysiwygEditorConfig m_config;
    // The wiki link targets the run decorator met since the resolver or the look last changed, and whether
    // they resolve.
    mutable QHash<QString, bool> m_resolved;
    QPointer<kit::richtext::EditorWidget> m_view;
    CodeCopyLayer* m_copyLayer = nullptr;
    bool m_restyling = false;
    QMetaObject::Connection m_findLinks[3];
};

// The slash menu's items in menu order, labelled in the table's language; each turns the blocks at the
// caret into its type.
QList<kit::richtext::SlashItem> slashItems(const L& texts);

} // namespace velumo
