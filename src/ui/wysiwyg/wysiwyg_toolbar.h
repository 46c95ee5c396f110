#pragma once
// WysiwygToolbar: the toolbar above the rich-text editor of an editable page. Undo and redo (tooltips
// describe the step; undo crosses to the other view when the editor has nothing left), tidy up, the
// paragraph-style and font-size drop-downs, bold, italic, underline, strikethrough, the text colour, the
// block toggles (lists, task list, quote), inline code, wiki link, table, code block, divider and image,
// and the find box at its right end.
//
// Every command works on the editor's state through one transaction (toolbar_commands.h), so each is one
// undo step. The buttons show the state at the caret: they are read again after every selection change,
// pending-style change and transaction, once the current event is done. Drop-downs, the colour panel, the
// link prompt and the image picker remember the selection before they open and set it again when they
// close, and the editor keeps its focus meanwhile. Buttons carry the keys "fmt:" and their id.
//
// The editor and the find target are not owned; the toolbar follows the editor to a new state. UI thread.

#include "ui/editor/undo_across.h"
#include "ui/widgets/popup_menu.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

namespace velumo {

class FindField;
class FindTarget;
class HoverRow;
class PageEditorState;
class ToolbarButton;
class WysiwygEditor;

namespace kit::richtext {
struct Selection;
}

// Asks for an image; answers its wiki link text and its file path, or none.
using PickRichImage = std::function<QCoro::Task<std::optional<std::pair<QString, QString>>>()>;

struct WysiwygToolbarArgs {
    WysiwygEditor* editor = nullptr;
    FindTarget* find = nullptr;               // none: no find box
    std::optional<UndoAcross> undoAcross;
    std::function<void()> onTidy;             // none: tidy disabled
    PickRichImage pickImage;                  // none: the image button does nothing
};

class WysiwygToolbar : public QWidget {
    Q_OBJECT

public:
    explicit WysiwygToolbar(WysiwygToolbarArgs args, QWidget* parent = nullptr);
    ~WysiwygToolbar() override;

    PageEditorState* state() const { return m_state; }
    // The button of an id ("undo", "bold", …), or null.
    ToolbarButton* button(const QString& id) const;
    HoverRow* styleMenu() const { return m_styleMenu; }
    HoverRow* sizeMenu() const { return m_sizeMenu; }
    FindField* findField() const { return m_findField; }
    // The drop-downs' labels as shown.
    QString styleLabel() const;
    QString sizeLabel() const;
    // Reads the state at the caret again now (it happens by itself after the current event).
    void refreshNow();
    // The undo across the view modes offered from now on (none: no longer offered).
    void setUndoAcross(std::optional<UndoAcross> undoAcross);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void listen(PageEditorState* state);
    void scheduleRefresh();
    QList<QWidget*> buildItems();
    void run(QCoro::Task<> task);
    // Runs a command on the state (nothing without one).
    std::function<void()> command(std::function<void(PageEditorState&)> action);
    // The entries of the style (or size) drop-down; with markCurrent the one shown is checked.
    QList<MenuEntry> menuEntries(bool style, bool markCurrent) const;
    // Turns the selection into the chosen style, or gives it the chosen size.
    void applyChoice(bool style, const QString& chosen, const kit::richtext::Selection& selection);
    // A choice of the drop-down's submenu in the "more" menu, for the editor's selection.
    void chooseFromMore(bool style, const QString& chosen);
    QCoro::Task<> openMenu(bool style);
    QCoro::Task<> pickColor();
    QCoro::Task<> link();
    QCoro::Task<> image();
    void restore(PageEditorState* state, const std::optional<kit::richtext::Selection>& remembered);

    WysiwygToolbarArgs m_args;
    QPointer<WysiwygEditor> m_editor;
    QPointer<PageEditorState> m_state;
    QList<QMetaObject::Connection> m_connections;
    bool m_refreshScheduled = false;
    FindField* m_findField = nullptr;
    HoverRow* m_styleMenu = nullptr;
    HoverRow* m_sizeMenu = nullptr;
    QWidget* m_styleLabel = nullptr;
    QWidget* m_sizeLabel = nullptr;
};

} // namespace velumo
