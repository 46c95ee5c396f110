#pragma once
// The reading view's private part, shared by its files: reading_view.cpp (the view's life, loading, events
// and painting), reading_layout.cpp (chunks built and placed), reading_hit_testing.cpp (what lies under a
// point), reading_selection.cpp (the selection across chunks) and reading_accessible.cpp (what assistive
// tools see). UI thread.

#include "kit/markdown/node.h"
#include "kit/richtext/view/image_cache.h"
#include "ui/reading/reading_chunk.h"
#include "ui/reading/reading_style.h"
#include "ui/reading/reading_view.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTextDocument>
#include <functional>
#include <optional>

class QPainter;

namespace velumo {

struct Frontmatter;

constexpr int kTagRowChunk = -1;

// A place in the text: the block (chunk kTagRowChunk is the tag row) and a document position.
struct TextPos {
    int chunk = kTagRowChunk;
    int block = 0;
    int pos = 0;
    auto operator<=>(const TextPos&) const = default;
};

struct ReadingChunk {
    kit::markdown::NodeList nodes;
    bool built = false;
    ReadingChunkBuild build;
    qreal top = 0;
    qreal height = 0;
    // The height guessed for the chunk before it is built, and the width it was guessed for.
    qreal estimate = 0;
    qreal estimatedFor = -1;
};

class ReadingViewPrivate {
public:
    ReadingViewPrivate(ReadingView* view, ReadingContext context, int chunkSize)
        : q(view), context(std::move(context)), chunkSize(std::max(1, chunkSize))
    {
    }
    ~ReadingViewPrivate();

    ReadingView* q;
    ReadingContext context;
    int chunkSize;
    QString markdown;
    int loadCounter = 0;
    bool loaded = false;
    QStringList tags;
    QStringList styleTags;
    std::vector<ReadingChunk> chunks;
    std::unique_ptr<QTextDocument> tagRow;
    ReadingStyle style;
    bool styled = false;
    bool restylePending = false;
    kit::richtext::ImageCache images;
    qreal builtWidth = -1;

    std::optional<TextPos> anchor;
    std::optional<TextPos> focus;
    bool selecting = false;
    QPoint pressPoint;
    QString pressedAction;

    // Dragging a code block's scroll bar.
    struct CodeDrag {
        int chunk;
        int block;
        qreal startX;
        qreal startScroll;
    };
    std::optional<CodeDrag> codeDrag;

    static ReadingViewPrivate& of(const ReadingView& view) { return *view.d; }

    qreal contentWidth() const { return std::max<qreal>(80, q->viewport()->width() - 2 * style.sidePadding); }
    qreal scrollY() const { return q->verticalScrollBar()->value(); }

    // Loading and layout.
    void apply(const Frontmatter& frontMatter, kit::markdown::NodeList nodes);
    void ensureStyle();
    ReadingChunkInput input();
    void buildChunk(ReadingChunk& chunk);
    // Lays the chunks out top to bottom, building those in or near the visible area, and sets the
    // scroll range.
    void relayout();
    void restyle();
    void buildAll();
    // Where a block stands on the viewport.
    QRectF blockRect(const ReadingChunk& chunk, int index) const;
    QRectF tagRowRect() const;
    // The origin of a block's document on the viewport.
    QPointF documentOrigin(const ReadingBlock& block, const QRectF& rect) const;
    qreal maxScrollX(const ReadingBlock& block) const;

    // Hit testing.
    QTextDocument* documentAt(const TextPos& pos) const;
    // Calls `visit` for each block with a document, in order, with its place and rectangle.
    template <typename Visit>
    bool forEachDocument(Visit&& visit) const
    {
        if (tagRow && visit(TextPos{kTagRowChunk, 0, 0}, tagRow.get(), tagRowRect(), QPointF(tagRowRect().topLeft())))
            return true;
        for (int c = 0; c < int(chunks.size()); ++c) {
            const ReadingChunk& chunk = chunks[size_t(c)];
            if (!chunk.built)
                continue;
            for (int b = 0; b < int(chunk.build.blocks.size()); ++b) {
                const ReadingBlock& block = chunk.build.blocks[size_t(b)];
                if (!block.document)
                    continue;
                const QRectF rect = blockRect(chunk, b);
                if (visit(TextPos{c, b, 0}, block.document.get(), rect, documentOrigin(block, rect)))
                    return true;
            }
        }
        return false;
    }

    // The text place nearest to a viewport point (the start of the next block in a gap).
    std::optional<TextPos> posAt(const QPointF& point) const;
    QString anchorAt(const QPointF& point) const;
    // The tool tip of the character (an image) under a point.
    QString toolTipAt(const QPointF& point) const;
    std::function<void()> actionOf(const QPointF& point, const QString& href) const;
    // The code block under a point and whether the point is on its scroll bar.
    struct CodeHit {
        int chunk;
        int block;
        bool onBar;
    };
    std::optional<CodeHit> codeAt(const QPointF& point) const;

    // Selection.
    std::pair<TextPos, TextPos> selection() const;
    bool hasSelection() const { return anchor && focus && *anchor != *focus; }
    // The selected range of one document, or none.
    std::optional<std::pair<int, int>> selectedRange(const TextPos& at, QTextDocument* document) const;
    QString selectedText() const;

    void paint(QPainter& painter, const QRect& area);

    // Accessibility: the accessible interfaces made for the view's images (owned by Qt's accessibility cache).
    std::vector<QAccessible::Id> imageIds;

    // The images of the built chunks, in reading order, with their place on the viewport.
    struct PlacedImage {
        QString label;
        QRectF rect;
    };
    std::vector<PlacedImage> placedImages() const;
};

// Makes the accessible interface of a ReadingView (installed once, when the first view is made).
QAccessibleInterface* readingAccessibleFactory(const QString& key, QObject* object);

} // namespace velumo
