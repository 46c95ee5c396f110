#pragma once
// The source editor's toolbars, built by the editor pane above the editor of an editable page:
//
//   FormatToolbar (Markdown pages): undo and redo, tidy up, the heading menu, bold, italic, underline,
//   strikethrough, the text colour, list and quote prefixes (whole lines), inline code, link, table, code
//   block, divider and image — every button one operation of the page's EditorController;
//   PlainToolbar (every other format): undo and redo, tidy up (tidyPlain of the format), outdent and indent,
//   comment toggling where the language has a line comment, word wrap for code, and for plain text the
//   convert-to-Markdown action.
//
// Both sit on the palette's surface with a line under them, hold the find box (FindField) of the page's
// SourceFind at their right, and never take the focus from the editor (EditorTapRegion). Undo runs the
// undo across the Edit/Source switch when the controller has nothing left. They follow the controller:
// the heading level and whether undo and redo are possible are read on every change, and the buttons
// change at once, in the same frame as the text. Buttons carry the keys "fmt:" and their id.
//
// The controller and the find target are not owned; a controller that is disposed first is let go.
// UI thread only.

#include "domain/page_format.h"
#include "ui/editor/undo_across.h"
#include "ui/widgets/popup_menu.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace velumo {

class EditorController;
class FindField;
class SourceFind;
class ToolbarButton;
class HoverRow;
class ToneLabel;

// Asks the user for an image and answers the wiki link text to insert after "!", or none.
using PickImage = std::function<QCoro::Task<std::optional<QString>>()>;

class SourceToolbarBase : public QWidget {
    Q_OBJECT

public:
    ~SourceToolbarBase() override;

    EditorController* controller() const { return m_controller; }
    FindField* findField() const { return m_findField; }
    // The button of an id ("undo", "bold", …), or null.
    ToolbarButton* button(const QString& id) const;
    // The undo across the view modes offered from now on (none: no longer offered).
    void setUndoAcross(std::optional<UndoAcross> undoAcross);

protected:
    SourceToolbarBase(EditorController* controller, SourceFind* find, std::optional<UndoAcross> undoAcross,
                      QWidget* parent);
    // Puts the items (and the find box) in place; called once by the concrete toolbar.
    void setItems(const QList<QWidget*>& items);
    // The undo and redo buttons, kept up to date by refreshHistory().
    QList<QWidget*> historyButtons();
    // Reads whether undo and redo are possible; answers whether that changed.
    bool readHistory();
    void refreshHistory();
    // Called on every change of the controller.
    virtual void controllerChanged() = 0;
    // Called when the language changes: the texts shown take the new language.
    virtual void retranslate() {}
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool m_canUndo = false;
    bool m_canRedo = false;
    std::optional<UndoAcross> m_undoAcross;

private:
    void detach();

    EditorController* m_controller;
    quint64 m_listener = 0;
    quint64 m_disposeListener = 0;
    FindField* m_findField = nullptr;
    ToolbarButton* m_undo = nullptr;
    ToolbarButton* m_redo = nullptr;
};

class FormatToolbar : public SourceToolbarBase {
    Q_OBJECT

public:
    FormatToolbar(EditorController* controller, SourceFind* find, std::optional<UndoAcross> undoAcross,
                  PickImage pickImage, QWidget* parent = nullptr);

    int headingLevel() const { return m_heading; }
    // The heading menu and the colour button.
    HoverRow* headingMenu() const { return m_headingMenu; }
    HoverRow* colorButton() const { return m_colorButton; }
    // What the heading menu and the colour panel do with an answer (for tests and tools): a level "0" … "3";
    // "none" or a hex colour.
    void chooseHeading(const std::optional<QString>& value);
    void chooseColor(const std::optional<QString>& value);

protected:
    void controllerChanged() override;
    void retranslate() override;

private:
    void updateHeadingLabel();
    // Body and the three heading levels; with markCurrent the level at the caret is checked.
    QList<MenuEntry> headingEntries(bool markCurrent) const;
    QCoro::Task<> openHeadingMenu();
    QCoro::Task<> openColorPanel();
    QCoro::Task<> insertImage();

    PickImage m_pickImage;
    int m_heading = 0;
    HoverRow* m_headingMenu = nullptr;
    QWidget* m_headingLabel = nullptr;
    HoverRow* m_colorButton = nullptr;
};

class PlainToolbar : public SourceToolbarBase {
    Q_OBJECT

public:
    // `wrap`: the current line-wrap state, none to hide the wrap button; `onConvert`: none hides the convert
    // action.
    PlainToolbar(SourceFind* find, EditorController* controller, std::optional<UndoAcross> undoAcross,
                 const PageFormat& format, std::optional<bool> wrap, std::function<void()> onToggleWrap,
                 std::function<void()> onConvert, QWidget* parent = nullptr);

    HoverRow* convertItem() const { return m_convert; }

protected:
    void controllerChanged() override;
    void retranslate() override;

private:
    HoverRow* m_convert = nullptr;
    ToneLabel* m_convertLabel = nullptr;
};

} // namespace velumo
