#pragma once
// Block components: how a node type is laid out and painted. A component turns a node into a BlockBox
// (its rectangle, its text box when it hosts text, the boxes of its children, clickable hot spots and its
// own painting) and estimates the height of a node that has not been laid out yet.
//
// Components are registered by node type in a ComponentRegistry, each with a BlockConfiguration
// (placeholder, padding, text style, alignment). Boxes live in block coordinates: the origin is the
// top-left corner of the top-level block's area, x = 0 at the editor's left padding.
//
// UI thread only. A box points at its node and stays valid until that top-level block changes; the
// editor drops the box then.

#include "kit/richtext/model/editor_state.h"
#include "kit/richtext/view/editor_style.h"
#include "kit/richtext/view/run_decoration.h"
#include "kit/richtext/view/text_box.h"

#include <QHash>
#include <QMarginsF>
#include <QMouseEvent>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velumo::kit::richtext {

class BlockComponent;
class ComponentRegistry;
class EditorWidget;
class ImageCache;

struct BlockConfiguration {
    // Shown in an empty text block that holds the caret (or in the only block of the page).
    std::function<QString(const Node&)> placeholder;
    std::function<QMarginsF(const Node&)> padding;
    // The block's text style, given the editor's body style.
    std::function<TextStyle(const Node&, const TextStyle& body)> textStyle;
    std::function<Qt::Alignment(const Node&)> alignment;

    QString placeholderOf(const Node& node) const { return placeholder ? placeholder(node) : QString(); }
    QMarginsF paddingOf(const Node& node) const { return padding ? padding(node) : QMarginsF(0, 4, 0, 4); }
    TextStyle textStyleOf(const Node& node, const TextStyle& body) const
    {
        return textStyle ? textStyle(node, body) : body;
    }
    Qt::Alignment alignmentOf(const Node& node) const { return alignment ? alignment(node) : Qt::AlignLeft; }
};

// A clickable area of a box (a checkbox, a resize handle). press answers whether it took the press; a
// taken press receives the drag moves and the release. A spot with an active test exists only while the
// test answers true (a handle shown only on a selected block).
struct HotSpot {
    QRectF rect;
    std::function<bool(const EditorState&)> active;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    std::function<bool(EditorWidget&)> press;
    std::function<void(EditorWidget&, QPointF delta)> drag;
    std::function<void(EditorWidget&, QPointF delta)> release;
};

struct PaintContext {
    const EditorStyle& style;
    const EditorState& state;
    // Whether the box's node is selected as a whole (inside a larger selection, or a block selection).
    bool selected = false;
};

class BlockBox {
public:
    virtual ~BlockBox() = default;
    // Painting with the painter in block coordinates: behind the text and over it.
    virtual void paintBehind(QPainter&, const PaintContext&) const {}
    virtual void paintOver(QPainter&, const PaintContext&) const {}

    const Node* node = nullptr;
    // The path below the top-level block ([] for the block itself).
    Path relativePath;
    QRectF rect;
    std::unique_ptr<TextBox> text;
    QPointF textOrigin;
    std::vector<std::unique_ptr<BlockBox>> children;
    std::vector<HotSpot> hotSpots;
};

class LayoutContext {
public:
    const EditorStyle& style;
    const ComponentRegistry& registry;
    const EditorState& state;
    const RunDecorator* decorator = nullptr;
    const Preedit* preedit = nullptr;
    ImageCache* images = nullptr;
    // The node holding the caret, for placeholders.
    NodeId caretNode = 0;
    bool onlyBlock = false;
    // The index of the top-level block being laid out.
    int blockIndex = 0;
    // The click handler of "href" runs.
    std::function<bool(const RunClick&)> linkClick;
    // When set, the text alignment of every text box laid out in this context (a table column's).
    std::optional<Qt::Alignment> alignment = std::nullopt;
    // Every text box laid out in this context is bold (a table's header row).
    bool bold = false;

    // Lays a node out with its registered component at (x, y) and the given width.
    std::unique_ptr<BlockBox> layoutNode(const Node& node, const Path& relativePath, qreal x, qreal y,
                                         qreal width) const;
    // Lays out children one under the other from y; answers the bottom of the last.
    qreal layoutChildren(BlockBox& box, qreal x, qreal y, qreal width) const;
    // The text box of a node with the configuration's style, alignment and placeholder.
    std::unique_ptr<TextBox> textBox(const Node& node, const BlockConfiguration& configuration, qreal width,
                                     bool forceTextStyle = false) const;
};

class BlockComponent {
public:
    explicit BlockComponent(BlockConfiguration configuration = {}) : m_configuration(std::move(configuration)) {}
    virtual ~BlockComponent() = default;

    const BlockConfiguration& configuration() const { return m_configuration; }
    void setConfiguration(BlockConfiguration configuration) { m_configuration = std::move(configuration); }

    // Lays the node out with its top-left corner at (x, y) and the given width.
    virtual std::unique_ptr<BlockBox> layout(const Node& node, const LayoutContext& context, const Path& relativePath,
                                             qreal x, qreal y, qreal width) const = 0;
    // A quick guess of the node's height at a width, without laying text out.
    virtual qreal estimateHeight(const Node& node, const EditorStyle& style, qreal width) const;

protected:
    BlockConfiguration m_configuration;
};

// The components by node type. Unknown types fall back to a plain text block when the node has text and
// to an empty strip otherwise.
class ComponentRegistry {
public:
    ComponentRegistry();
    void add(const QString& type, std::shared_ptr<BlockComponent> component);
    void remove(const QString& type);
    // The component of a type (nullptr when none is registered).
    BlockComponent* find(const QString& type) const;
    const BlockComponent& componentFor(const Node& node) const;
    QStringList types() const { return m_components.keys(); }

private:
    QHash<QString, std::shared_ptr<BlockComponent>> m_components;
    std::shared_ptr<BlockComponent> m_fallbackText;
    std::shared_ptr<BlockComponent> m_fallbackEmpty;
};

// The wrapper hook around every top-level block. margins adds room around the block (it may depend on the
// node and its previous sibling only); the painting may reach beyond the block's bounds and may hide the
// block's own content (a drop cap drawn in its place).
struct WrapContext {
    const Node& node;
    const Node* previous;
    const std::optional<Selection>& selection;
    int index;
    // The block's rectangle without the wrapper's margins, and the page's full width, in viewport pixels.
    QRectF rect;
    qreal pageWidth;
    const EditorStyle& style;
};

class BlockWrapper {
public:
    virtual ~BlockWrapper() = default;
    virtual QMarginsF margins(const Node&, const Node* /*previous*/) const { return {}; }
    // The least height of the block's content at a width (without the margins), for what the wrapper
    // draws in place of the content (a drop cap); the block is laid out at least this high.
    virtual qreal minimumHeight(const Node&, const Node* /*previous*/, qreal /*width*/) const { return 0; }
    virtual bool hidesContent(const WrapContext&) const { return false; }
    virtual void paintBehind(QPainter&, const WrapContext&) const {}
    virtual void paintOver(QPainter&, const WrapContext&) const {}
};

// Estimated number of text lines of a text at a width in a font.
qreal estimateTextLines(int length, const QFont& font, qreal width);

} // namespace velumo::kit::richtext
