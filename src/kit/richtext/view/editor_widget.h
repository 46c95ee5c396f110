#pragma once
// EditorWidget: the block editor view over an EditorState. It lays the top-level blocks out one under the
// other (each through the component registered for its type, text blocks with their own QTextLayout),
// paints them with the wrapper hook around each, and changes the document only through transactions on
// the state.
//
// Only the blocks in view are laid out; the others keep an estimated height that is corrected when they
// are laid out, so a page of tens of thousands of blocks opens and scrolls fast. The scroll position is
// in pixels of the whole page: header widget, blocks, footer widget.
//
// Services for the program: the block and the text position at a point, the rectangles of a range, scroll
// to a top-level block, repaint of one node, the editable switch, a keep-focus counter (while it is above
// zero, losing focus keeps the caret and selection shown: toolbars and menus raise it), and selection
// updates with a reason.
//
// The state is not owned and must outlive the widget. UI thread only; no exception leaves an event
// handler (failures of a handler are caught and logged).
//
// editor_widget.cpp holds its set-up, painting and events; the rest is in files of its own: page_geometry
// (header and footer, block places, scrolling), hit_testing, caret_movement, editor_clipboard, slash_items.

#include "kit/richtext/view/block_component.h"
#include "kit/richtext/view/image_cache.h"
#include "kit/richtext/view/shortcuts.h"
#include "kit/richtext/view/slash_menu.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <optional>

class QMimeData;

namespace velumo::kit::richtext {

class DocumentLayout;
class InputMethodHandler;
class LinkMenu;

class EditorWidget : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class Move { left, right, wordLeft, wordRight, up, down, lineStart, lineEnd, documentStart, documentEnd,
                      pageUp, pageDown };

    explicit EditorWidget(EditorState* state, QWidget* parent = nullptr);
    ~EditorWidget() override;

    EditorState& state() { return *m_state; }
    const EditorState& state() const { return *m_state; }

    // Configuration. Each change lays the page out again; while the editor is hidden, once it is shown,
    // so that the changes made while it is set up estimate a long page once.
    ComponentRegistry& components() { return m_components; }
    void componentsChanged();
    const EditorStyle& editorStyle() const { return m_style; }
    void setEditorStyle(const EditorStyle& style);
    void setRunDecorator(RunDecorator decorator);
    void setBlockWrapper(std::shared_ptr<BlockWrapper> wrapper);
    // The style, the block wrapper and the run decorator together, laying the page out once.
    void setLook(const EditorStyle& style, std::shared_ptr<BlockWrapper> wrapper, RunDecorator decorator);
    // The run decorator now decorates some runs otherwise: the blocks are laid out again as they are next
    // painted, each keeping its height until then (no estimate of the whole page).
    void decorationsChanged();
    // Widgets shown above the first and below the last block (owned by the editor from then on; they take
    // part in no selection). nullptr removes one. When one's size hint changes, the page is placed anew.
    void setHeader(QWidget* header);
    void setFooter(QWidget* footer);
    QWidget* header() const { return m_header; }
    QWidget* footer() const { return m_footer; }
    const QList<CommandShortcut>& commandShortcuts() const { return m_commands; }
    void setCommandShortcuts(QList<CommandShortcut> shortcuts) { m_commands = std::move(shortcuts); }
    const QList<CharacterShortcut>& characterShortcuts() const { return m_characters; }
    void setCharacterShortcuts(QList<CharacterShortcut> shortcuts) { m_characters = std::move(shortcuts); }
    // Block types whose text keeps line breaks when pasted ("code" and "raw" at first).
    void setLineBlockTypes(QSet<QString> types) { m_lineBlockTypes = std::move(types); }
    const QSet<QString>& lineBlockTypes() const { return m_lineBlockTypes; }
    // Reads pasted data that holds no nodes of the kit's own (HTML, Markdown text) as nodes; an empty answer
    // leaves the data to the plain-text paste. At first none.
    void setPasteReader(std::function<NodeList(const QMimeData&)> reader) { m_pasteReader = std::move(reader); }
    // Writes copied nodes as HTML, put on the clipboard beside the kit's own type and the plain text; an
    // empty answer puts none. At first none.
    void setHtmlWriter(std::function<QString(const NodeList&)> writer) { m_htmlWriter = std::move(writer); }
    // Opens links of "href" runs; at first QDesktopServices::openUrl.
    void setLinkOpener(std::function<void(const QString&)> opener) { m_linkOpener = std::move(opener); }
    void openLink(const QString& url);

    SlashMenu& slashMenu() { return *m_slashMenu; }
    LinkMenu& linkMenu() { return *m_linkMenu; }
    // Opens the slash menu for a "/" typed at a collapsed caret at the start of a block or after white
    // space (the "/" is inserted first); answers false, changing nothing, for a "/" that is text: inside a
    // word, in a block of lines (code), in inline code or in a table cell.
    bool openSlashMenu(QList<SlashItem> items);
    // The standard slash items: paragraph, headings 1 to 3, lists, quote, code block, divider.
    static QList<SlashItem> standardSlashItems();

    // Services.
    // The innermost node box at a point of the viewport (nullptr outside every block).
    const Node* blockAt(QPoint point);
    std::optional<Position> positionAt(QPoint point);
    // Rectangles of a selection's text, in viewport coordinates (only blocks in or near view).
    QList<QRectF> rangeRects(const Selection& selection);
    void scrollToIndex(int index);
    void repaintNode(NodeId id);
    void setEditable(bool editable) { m_state->setEditable(editable); }
    bool isEditable() const { return m_state->isEditable(); }
    void retainFocus() { ++m_keepFocus; }
    void releaseFocus();
    int keepFocusCount() const { return m_keepFocus; }
    void updateSelection(std::optional<Selection> selection, SelectionReason reason = SelectionReason::uiEvent,
                         Attributes extraInfo = {});
    void ensureCaretVisible();

    // Commands, as the shortcuts run them. Down below the last text of a page that ends with a block the
    // writer cannot go on in adds an empty paragraph there (addParagraphAtEnd).
    void moveCaret(Move move, bool extend);
    // When the page ends with a block that does not continue as text (code, a table, a divider, an image),
    // adds an empty paragraph after it with the caret in it; answers whether it did.
    bool addParagraphAtEnd();
    void copy();
    void cut();
    void paste();
    // Tab and Shift+Tab: the next or previous table cell inside a table, the indent of the selected lines in
    // a block of lines (code), else list nesting. An editable editor keeps Tab even where it does nothing.
    bool tab(bool backward);

    // The pre-edit text of a running input-method composition, empty when none.
    QString preeditText() const;
    // Whether a top-level block is laid out (for tests and benchmarks of the lazy layout).
    bool isLaidOut(int index) const;
    int laidOutCount() const;

Q_SIGNALS:
    void selectionUpdated(velumo::kit::richtext::SelectionReason reason);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class InputMethodHandler;
    struct Hit {
        int index = -1;
        const BlockBox* box = nullptr;
        // In block coordinates.
        QPointF local;
    };

    void onTransaction(TransactionTime time, const Transaction& transaction);
    void onSelectionChanged();
    LayoutContext layoutContext() const;
    qreal blocksTop() const;
    qreal pageWidth() const;
    // The content y of a top-level block's area, and its box origin in viewport coordinates.
    qreal blockTop(int index);
    QPointF boxOrigin(int index);
    const BlockBox* boxOf(const Path& path, int* index = nullptr);
    const BlockBox* textBoxAt(QPoint point, int* index = nullptr);
    Hit hitAt(QPoint point);
    std::optional<QRectF> caretRectInViewport();
    void updateGeometries();
    void placeChrome();
    bool handleKey(QKeyEvent* event);
    bool typeCharacter(const QString& text);
    void selectWordAt(const Position& position);
    void selectBlockAt(const Position& position);
    void startAutoScroll();
    void autoScrollStep();
    // Lays out more of the long texts of the blocks held, between events, keeping the view on its text.
    void layOutLongTexts();
    bool clickDecoration(const Hit& hit, const QMouseEvent& event, int clickCount);

    EditorState* m_state;
    ComponentRegistry m_components;
    EditorStyle m_style;
    RunDecorator m_decorator;
    std::shared_ptr<BlockWrapper> m_wrapper;
    ImageCache m_images;
    std::unique_ptr<DocumentLayout> m_layout;
    std::unique_ptr<InputMethodHandler> m_inputMethod;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_footer;
    QList<CommandShortcut> m_commands;
    QList<CharacterShortcut> m_characters;
    QSet<QString> m_lineBlockTypes{QStringLiteral("code"), QStringLiteral("raw")};
    std::function<void(const QString&)> m_linkOpener;
    std::function<NodeList(const QMimeData&)> m_pasteReader;
    std::function<QString(const NodeList&)> m_htmlWriter;
    std::function<bool(const RunClick&)> m_linkClick;
    NodeId m_placeholderNode = 0;
    SlashMenu* m_slashMenu;
    LinkMenu* m_linkMenu;

    int m_keepFocus = 0;
    // The configuration changed while hidden: the scroll range is placed when shown.
    bool m_geometriesPending = false;
    bool m_caretVisible = true;
    QTimer m_caretBlink;
    std::optional<qreal> m_goalX;
    // Mouse state.
    bool m_dragging = false;
    std::optional<Position> m_dragAnchor;
    std::function<void(EditorWidget&, QPointF)> m_hotSpotDrag;
    std::function<void(EditorWidget&, QPointF)> m_hotSpotRelease;
    QPoint m_pressPoint;
    QPoint m_lastMouse;
    QElapsedTimer m_lastDoubleClick;
    QTimer m_autoScroll;
    QTimer m_longTexts;
};

} // namespace velumo::kit::richtext
