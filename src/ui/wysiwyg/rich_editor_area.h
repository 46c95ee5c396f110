#pragma once
// The rich-text editor in the editor pane: richEditorFunctions() are what richEditorSlot() holds — the
// rich-text document (WysiwygDocument), its find (WysiwygFind), its tidy, its jumps and its editor area.
//
// RichEditorArea: the toolbar (while editable) above the page, and the page: the WysiwygEditor with the tag
// bar as its header and the backlinks bar as its footer, on the theme's ruled page (painted behind it) or
// under its frame (painted over it). The tag bar follows the document's tags and the library's tag names.
// UI thread only.

#include "ui/editor/undo_across.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

namespace velumo {

class EditingDoc;
class FindTarget;
class PageEditorState;
class TagBar;
class WysiwygDocument;
class WysiwygEditor;
class WorkspaceController;
struct PageJump;
struct RichEditorArgs;
struct RichEditorSlot;

// What the rich-text toolbar is made with.
struct RichToolbarInputs {
    PageEditorState* state = nullptr;
    WysiwygEditor* editor = nullptr;
    FindTarget* find = nullptr;
    std::optional<UndoAcross> undoAcross;
    std::function<void()> onTidy;
    // The wiki link text and the file path of a chosen image, or none.
    std::function<QCoro::Task<std::optional<std::pair<QString, QString>>>()> pickImage;
};

// The toolbar above an editable page (null: none).
QWidget* makeRichToolbar(const RichToolbarInputs& inputs, QWidget* parent);

class RichEditorArea : public QWidget {
    Q_OBJECT

public:
    RichEditorArea(const RichEditorArgs& args, QWidget* parent = nullptr);
    ~RichEditorArea() override;

    WysiwygEditor* editor() const { return m_editor; }
    TagBar* tagBar() const { return m_tagBar; }
    QWidget* toolbar() const { return m_toolbar; }
    // The undo across the view modes that the editor and its toolbar offer from now on.
    void setUndoAcross(const std::optional<UndoAcross>& undoAcross);

    // The area showing a document, or null.
    static RichEditorArea* of(const EditingDoc* document);

private:
    void syncTags();
    void onLibraryChanged();

    QPointer<WysiwygDocument> m_document;
    QPointer<WorkspaceController> m_controller;
    int m_revision = -1;
    QStringList m_allTags;
    bool m_editable = false;
    QWidget* m_toolbar = nullptr;
    WysiwygEditor* m_editor = nullptr;
    TagBar* m_tagBar = nullptr;
};

// The tidy of a rich-text page: its Markdown through autoFormat, written back when that changed it
// (answers whether it did). A write failure throws and leaves the page as it was.
bool tidyRichDocument(WysiwygDocument& document);

// Every function of richEditorSlot(); once it holds them, Markdown pages open in the rich-text editor in the
// edit mode.
RichEditorSlot richEditorFunctions();

} // namespace velumo
