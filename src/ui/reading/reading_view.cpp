#include "ui/reading/reading_view.h"

#include "kit/async/spawn.h"
#include "kit/markdown/node.h"
#include "kit/richtext/view/image_cache.h"
#include "l10n/l.h"
#include "markdown/front_matter.h"
#include "markdown/style_syntax.h"
#include "markdown/tags.h"
#include "ui/reading/reading_chunk.h"
#include "ui/reading/reading_parse.h"
#include "ui/reading/reading_style.h"
#include "ui/widgets/scroll_bars.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>

#include <cmath>

namespace velumo {

namespace md = kit::markdown;

namespace {

constexpr qreal kTopMargin = 40;
constexpr qreal kBottomMargin = 48;
constexpr qreal kTagRowSpace = 16;
constexpr qreal kBuildAhead = 300; // chunks this close to the visible area are built too
constexpr int kTagRowChunk = -1;

// A place in the text: the block (chunk kTagRowChunk is the tag row) and a document position.
struct TextPos {
    int chunk = kTagRowChunk;
    int block = 0;
    int pos = 0;
    auto operator<=>(const TextPos&) const = default;
};

QString readable(QString text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}

void runGuarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        qWarning("reading view: a link action failed: %s", error.what());
    } catch (...) {
        qWarning("reading view: a link action failed");
    }
}

} // namespace

struct ReadingChunk {
    md::NodeList nodes;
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

    // The accessible interfaces made for the view's images (owned by Qt's accessibility cache).
    std::vector<QAccessible::Id> imageIds;

    ~ReadingViewPrivate()
    {
        for (const QAccessible::Id id : imageIds)
            QAccessible::deleteAccessibleInterface(id);
    }

    // The images of the built chunks, in reading order, with their place on the viewport.
    struct PlacedImage {
        QString label;
        QRectF rect;
    };
    std::vector<PlacedImage> placedImages() const
    {
        std::vector<PlacedImage> images;
        for (const ReadingChunk& chunk : chunks) {
            if (!chunk.built)
                continue;
            for (const ReadingImage& image : chunk.build.images) {
                if (size_t(image.block) >= chunk.build.blocks.size())
                    continue;
                const ReadingBlock& block = chunk.build.blocks[size_t(image.block)];
                const QRectF rect = blockRect(chunk, image.block);
                images.push_back({image.label, readingImageRect(*block.document, image.position)
                                                   .translated(documentOrigin(block, rect))});
            }
        }
        return images;
    }

    qreal contentWidth() const { return std::max<qreal>(80, q->viewport()->width() - 2 * style.sidePadding); }
    qreal scrollY() const { return q->verticalScrollBar()->value(); }

    void ensureStyle()
    {
        if (!styled) {
            style = ReadingStyle::of(q);
            styled = true;
        }
    }

    void apply(const Frontmatter& frontMatter, md::NodeList nodes)
    {
        tags = readingTags(frontMatter.tags, extractInlineTags(frontMatter.body));
        styleTags = collectStyleTags(nodes);
        chunks.clear();
        for (md::NodeList& part : chunkNodes(nodes, chunkSize))
            chunks.push_back(ReadingChunk{std::move(part)});
        anchor.reset();
        focus.reset();
        codeDrag.reset();
        loaded = true;
        tagRow.reset();
        builtWidth = -1;
        q->verticalScrollBar()->setValue(0);
        relayout();
    }

    ReadingChunkInput input()
    {
        return ReadingChunkInput{context, style, L::of(*q), images, contentWidth(), q->devicePixelRatioF()};
    }

    void buildChunk(ReadingChunk& chunk)
    {
        // The actions of the previous build go with it.
        chunk.build = buildReadingChunk(chunk.nodes, input());
        chunk.built = true;
    }

    static qreal estimate(const md::NodeList& nodes, qreal width)
    {
        const qreal perLine = std::max<qreal>(10, width / 8);
        qreal height = 0;
        for (const md::Node& node : nodes) {
            const QString text = node.textContent();
            const qreal lines = node.tag() == QLatin1String("pre") ? text.count(QLatin1Char('\n')) + 2
                                                                    : std::ceil(text.size() / perLine);
            height += std::max<qreal>(1, lines) * kReadingBodySize * kReadingBodyLineHeight + kReadingBlockSpacing;
        }
        return height;
    }

    static qreal builtHeight(const ReadingChunk& chunk)
    {
        qreal height = 0;
        for (const ReadingBlock& block : chunk.build.blocks)
            height += block.height + kReadingBlockSpacing;
        return height;
    }

    // Lays the chunks out top to bottom, building those in or near the visible area, and sets the
    // scroll range.
    void relayout()
    {
        ensureStyle();
        const qreal width = contentWidth();
        if (width != builtWidth) {
            // Text reflows at the new width; code blocks only decide anew whether they scroll.
            for (ReadingChunk& chunk : chunks) {
                if (!chunk.built)
                    continue;
                for (ReadingBlock& block : chunk.build.blocks) {
                    if (block.kind == ReadingBlock::Kind::text) {
                        block.document->setTextWidth(std::max<qreal>(1, width - block.insetLeft));
                        block.height = block.document->size().height();
                    }
                }
            }
            builtWidth = width;
            tagRow.reset();
        }
        if (!tagRow)
            tagRow = buildTagRow(tags, style, width);
        for (int round = 0; round < 64; ++round) {
            qreal y = kTopMargin + (tagRow ? tagRow->size().height() + kTagRowSpace : 0);
            const qreal visibleTop = scrollY() - kBuildAhead;
            const qreal visibleBottom = scrollY() + q->viewport()->height() + kBuildAhead;
            ReadingChunk* toBuild = nullptr;
            for (ReadingChunk& chunk : chunks) {
                chunk.top = y;
                if (!chunk.built && chunk.estimatedFor != width) {
                    chunk.estimate = estimate(chunk.nodes, width);
                    chunk.estimatedFor = width;
                }
                chunk.height = chunk.built ? builtHeight(chunk) : chunk.estimate;
                if (!chunk.built && !toBuild && y < visibleBottom && y + chunk.height > visibleTop)
                    toBuild = &chunk;
                y += chunk.height;
            }
            if (!toBuild) {
                const int total = int(std::ceil(y + kBottomMargin));
                q->verticalScrollBar()->setRange(0, std::max(0, total - q->viewport()->height()));
                q->verticalScrollBar()->setPageStep(q->viewport()->height());
                q->verticalScrollBar()->setSingleStep(40);
                break;
            }
            buildChunk(*toBuild);
        }
        q->viewport()->update();
    }

    void restyle()
    {
        restylePending = false;
        styled = false;
        ensureStyle();
        for (ReadingChunk& chunk : chunks)
            if (chunk.built)
                buildChunk(chunk);
        tagRow.reset();
        builtWidth = -1;
        relayout();
    }

    // Where a block stands on the viewport.
    QRectF blockRect(const ReadingChunk& chunk, int index) const
    {
        qreal y = chunk.top;
        for (int i = 0; i < index; ++i)
            y += chunk.build.blocks[size_t(i)].height + kReadingBlockSpacing;
        const ReadingBlock& block = chunk.build.blocks[size_t(index)];
        return QRectF(style.sidePadding, y - scrollY(), contentWidth(), block.height);
    }

    QRectF tagRowRect() const
    {
        return QRectF(style.sidePadding, kTopMargin - scrollY(), contentWidth(), tagRow ? tagRow->size().height() : 0);
    }

    // The origin of a block's document on the viewport.
    QPointF documentOrigin(const ReadingBlock& block, const QRectF& rect) const
    {
        return rect.topLeft() + QPointF(block.insetLeft - block.scrollX, block.insetTop);
    }

    QTextDocument* documentAt(const TextPos& pos) const
    {
        if (pos.chunk == kTagRowChunk)
            return tagRow.get();
        const ReadingChunk& chunk = chunks[size_t(pos.chunk)];
        return chunk.built ? chunk.build.blocks[size_t(pos.block)].document.get() : nullptr;
    }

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
    std::optional<TextPos> posAt(const QPointF& point) const
    {
        std::optional<TextPos> found;
        std::optional<TextPos> last;
        forEachDocument([&](TextPos pos, QTextDocument* document, const QRectF& rect, const QPointF& origin) {
            if (point.y() < rect.top()) {
                pos.pos = 0;
                found = pos;
                return true;
            }
            if (point.y() <= rect.bottom()) {
                pos.pos = std::max(0, document->documentLayout()->hitTest(point - origin, Qt::FuzzyHit));
                found = pos;
                return true;
            }
            pos.pos = document->characterCount() - 1;
            last = pos;
            return false;
        });
        return found ? found : last;
    }

    QString anchorAt(const QPointF& point) const
    {
        QString href;
        forEachDocument([&](TextPos, QTextDocument* document, const QRectF& rect, const QPointF& origin) {
            if (!rect.contains(point))
                return false;
            href = document->documentLayout()->anchorAt(point - origin);
            return true;
        });
        return href;
    }

    // The tool tip of the character (an image) under a point.
    QString toolTipAt(const QPointF& point) const
    {
        QString tip;
        forEachDocument([&](TextPos, QTextDocument* document, const QRectF& rect, const QPointF& origin) {
            if (!rect.contains(point))
                return false;
            const int pos = document->documentLayout()->hitTest(point - origin, Qt::ExactHit);
            if (pos >= 0) {
                // The character after the hit position, else the one before it.
                QTextCursor cursor(document);
                for (const int after : {pos + 1, pos}) {
                    if (tip.isEmpty() && after > 0 && after < document->characterCount()) {
                        cursor.setPosition(after);
                        tip = cursor.charFormat().toolTip();
                    }
                }
            }
            return true;
        });
        return tip;
    }

    std::function<void()> actionOf(const QPointF& point, const QString& href) const
    {
        const int index = readingActionOf(href);
        if (index < 0)
            return {};
        for (const ReadingChunk& chunk : chunks) {
            if (!chunk.built)
                continue;
            for (int b = 0; b < int(chunk.build.blocks.size()); ++b) {
                if (blockRect(chunk, b).contains(point) && size_t(index) < chunk.build.actions.size())
                    return chunk.build.actions[size_t(index)];
            }
        }
        return {};
    }

    // The code block under a point and whether the point is on its scroll bar.
    struct CodeHit {
        int chunk;
        int block;
        bool onBar;
    };
    std::optional<CodeHit> codeAt(const QPointF& point) const
    {
        for (int c = 0; c < int(chunks.size()); ++c) {
            const ReadingChunk& chunk = chunks[size_t(c)];
            if (!chunk.built || point.y() < chunk.top - scrollY() || point.y() > chunk.top + chunk.height - scrollY())
                continue;
            for (int b = 0; b < int(chunk.build.blocks.size()); ++b) {
                const ReadingBlock& block = chunk.build.blocks[size_t(b)];
                const QRectF rect = blockRect(chunk, b);
                if (block.kind != ReadingBlock::Kind::code || !rect.contains(point))
                    continue;
                const bool scrolls = block.codeWidth > block.codeViewport(rect.width());
                return CodeHit{c, b, scrolls && point.y() > rect.bottom() - 4 - 12};
            }
        }
        return std::nullopt;
    }

    qreal maxScrollX(const ReadingBlock& block) const
    {
        return std::max<qreal>(0, block.codeWidth - block.codeViewport(contentWidth()));
    }

    std::pair<TextPos, TextPos> selection() const
    {
        return *anchor < *focus ? std::pair{*anchor, *focus} : std::pair{*focus, *anchor};
    }

    bool hasSelection() const { return anchor && focus && *anchor != *focus; }

    // The selected range of one document, or none.
    std::optional<std::pair<int, int>> selectedRange(const TextPos& at, QTextDocument* document) const
    {
        if (!hasSelection())
            return std::nullopt;
        const auto [from, to] = selection();
        const TextPos blockStart{at.chunk, at.block, 0};
        const TextPos fromBlock{from.chunk, from.block, 0};
        const TextPos toBlock{to.chunk, to.block, 0};
        if (blockStart < fromBlock || toBlock < blockStart)
            return std::nullopt;
        const int end = document->characterCount() - 1;
        const int start = blockStart == fromBlock ? std::min(from.pos, end) : 0;
        const int stop = blockStart == toBlock ? std::min(to.pos, end) : end;
        if (stop <= start)
            return std::nullopt;
        return std::pair{start, stop};
    }

    QString selectedText() const
    {
        QStringList parts;
        forEachDocument([&](TextPos pos, QTextDocument* document, const QRectF&, const QPointF&) {
            if (const auto range = selectedRange(pos, document)) {
                QTextCursor cursor(document);
                cursor.setPosition(range->first);
                cursor.setPosition(range->second, QTextCursor::KeepAnchor);
                parts.append(readable(cursor.selectedText()));
            }
            return false;
        });
        return parts.join(QLatin1Char('\n'));
    }

    void paint(QPainter& painter, const QRect& area)
    {
        ensureStyle();
        const Palette& colors = style.colors();
        painter.fillRect(area, colors.paper);
        QColor selection = colors.accent;
        selection.setAlphaF(0.3);
        auto drawDocument = [&](const TextPos& pos, QTextDocument* document, const QPointF& origin, const QRectF& clip) {
            painter.save();
            painter.translate(origin);
            QAbstractTextDocumentLayout::PaintContext context;
            context.palette = q->palette();
            context.palette.setColor(QPalette::Text, colors.text);
            context.clip = clip.translated(-origin);
            if (const auto range = selectedRange(pos, document)) {
                QAbstractTextDocumentLayout::Selection selected;
                selected.cursor = QTextCursor(document);
                selected.cursor.setPosition(range->first);
                selected.cursor.setPosition(range->second, QTextCursor::KeepAnchor);
                selected.format.setBackground(selection);
                context.selections.append(selected);
            }
            // List markers stand in the margin left of the block.
            paintReadingMarkers(painter, *document, context.clip);
            painter.setClipRect(context.clip);
            document->documentLayout()->draw(&painter, context);
            painter.restore();
        };
        if (tagRow && tagRowRect().intersects(area))
            drawDocument(TextPos{}, tagRow.get(), tagRowRect().topLeft(), QRectF(area));
        for (int c = 0; c < int(chunks.size()); ++c) {
            const ReadingChunk& chunk = chunks[size_t(c)];
            const QRectF chunkRect(0, chunk.top - scrollY(), q->viewport()->width(), chunk.height);
            if (!chunk.built || !chunkRect.intersects(area))
                continue;
            for (int b = 0; b < int(chunk.build.blocks.size()); ++b) {
                const ReadingBlock& block = chunk.build.blocks[size_t(b)];
                const QRectF rect = blockRect(chunk, b);
                if (!rect.intersects(area))
                    continue;
                switch (block.kind) {
                case ReadingBlock::Kind::rule:
                    painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), 1), colors.line);
                    break;
                case ReadingBlock::Kind::text:
                    if (block.quote)
                        painter.fillRect(QRectF(rect.left(), rect.top(), 3, rect.height()), colors.line);
                    drawDocument(TextPos{c, b, 0}, block.document.get(), documentOrigin(block, rect), rect);
                    break;
                case ReadingBlock::Kind::code: {
                    const QRectF box = rect.adjusted(0.5, 4.5, -0.5, -4.5);
                    painter.save();
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.setPen(QPen(colors.line, 1));
                    painter.setBrush(colors.paper);
                    painter.drawRoundedRect(box, 6, 6);
                    painter.restore();
                    const QRectF inner = rect.adjusted(1, 4 + 1, -1, -4 - 1);
                    drawDocument(TextPos{c, b, 0}, block.document.get(), documentOrigin(block, rect), inner);
                    if (const qreal range = maxScrollX(block); range > 0) {
                        const qreal track = inner.width() - 16;
                        const qreal thumb = std::max<qreal>(24, track * block.codeViewport(rect.width()) / block.codeWidth);
                        const qreal x = inner.left() + 8 + (track - thumb) * block.scrollX / range;
                        QColor color = colors.muted;
                        color.setAlphaF(0.5);
                        painter.save();
                        painter.setRenderHint(QPainter::Antialiasing);
                        painter.setPen(Qt::NoPen);
                        painter.setBrush(color);
                        painter.drawRoundedRect(QRectF(x, inner.bottom() - 8, thumb, 4), 2, 2);
                        painter.restore();
                    }
                    break;
                }
                }
            }
        }
    }

    void buildAll()
    {
        for (ReadingChunk& chunk : chunks)
            if (!chunk.built)
                buildChunk(chunk);
        relayout();
    }
};

namespace {

// An image of the view as assistive tools see it: a graphic named by its alt text.
class ReadingImageAccessible : public QAccessibleInterface {
public:
    ReadingImageAccessible(ReadingView* view, int index) : m_view(view), m_index(index) {}

    bool isValid() const override { return m_view && size_t(m_index) < placed().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        const auto images = placed();
        return t == QAccessible::Name && size_t(m_index) < images.size() ? images[size_t(m_index)].label : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const auto images = placed();
        if (size_t(m_index) >= images.size())
            return {};
        const QRect local = images[size_t(m_index)].rect.toAlignedRect();
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        const QRect shown = rect();
        state.invisible = !m_view || !m_view->isVisible();
        state.offscreen = state.invisible
            || !QRect(m_view->viewport()->mapToGlobal(QPoint()), m_view->viewport()->size()).intersects(shown);
        return state;
    }

private:
    std::vector<ReadingViewPrivate::PlacedImage> placed() const
    {
        return m_view ? ReadingViewPrivate::of(*m_view).placedImages() : std::vector<ReadingViewPrivate::PlacedImage>{};
    }

    QPointer<ReadingView> m_view;
    int m_index;
};

// The view with its images after its own children (the viewport and the scroll bars).
class ReadingViewAccessible : public QAccessibleWidget {
public:
    explicit ReadingViewAccessible(ReadingView* view) : QAccessibleWidget(view, QAccessible::Document) {}

    int childCount() const override { return QAccessibleWidget::childCount() + imageCount(); }

    QAccessibleInterface* child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        const int image = index - own;
        if (image < 0 || image >= imageCount())
            return nullptr;
        return imageInterface(image);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int own = QAccessibleWidget::childCount();
        const ReadingViewPrivate& d = ReadingViewPrivate::of(*view());
        for (size_t i = 0; i < d.imageIds.size(); ++i)
            if (QAccessible::accessibleInterface(d.imageIds[i]) == child)
                return int(i) < imageCount() ? own + int(i) : -1;
        return QAccessibleWidget::indexOfChild(child);
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < imageCount(); ++i) {
            QAccessibleInterface* image = imageInterface(i);
            if (image->rect().contains(x, y))
                return image;
        }
        return QAccessibleWidget::childAt(x, y);
    }

private:
    ReadingView* view() const { return static_cast<ReadingView*>(widget()); }
    int imageCount() const { return int(ReadingViewPrivate::of(*view()).placedImages().size()); }

    QAccessibleInterface* imageInterface(int index) const
    {
        std::vector<QAccessible::Id>& ids = ReadingViewPrivate::of(*view()).imageIds;
        while (int(ids.size()) <= index)
            ids.push_back(QAccessible::registerAccessibleInterface(new ReadingImageAccessible(view(), int(ids.size()))));
        return QAccessible::accessibleInterface(ids[size_t(index)]);
    }
};

QAccessibleInterface* readingAccessibleFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String("velumo::ReadingView"))
        if (auto* view = qobject_cast<ReadingView*>(object))
            return new ReadingViewAccessible(view);
    return nullptr;
}

QCoro::Task<> loadInBackground(QPointer<ReadingView> view, ReadingViewPrivate* d, int load, Frontmatter frontMatter)
{
    md::NodeList nodes = co_await parseMarkdownAsync(frontMatter.body);
    if (!view)
        co_return;
    const bool current = d->loadCounter == load;
    if (current)
        d->apply(frontMatter, std::move(nodes));
    Q_EMIT view->loadFinished(current);
}

} // namespace

ReadingView::ReadingView(ReadingContext context, QWidget* parent, int chunkSize)
    : QAbstractScrollArea(parent), d(std::make_unique<ReadingViewPrivate>(this, std::move(context), chunkSize))
{
    setObjectName(QStringLiteral("readingView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    themeScrollBars(this);
    static const bool accessible = [] {
        QAccessible::installFactory(readingAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessible);
}

ReadingView::~ReadingView() = default;

const ReadingContext& ReadingView::context() const
{
    return d->context;
}

const QString& ReadingView::markdown() const
{
    return d->markdown;
}

void ReadingView::setMarkdown(const QString& markdown)
{
    d->markdown = markdown;
    const int load = ++d->loadCounter;
    Frontmatter frontMatter = splitFrontmatter(markdown);
    if (!parsesInWorker(frontMatter.body)) {
        d->apply(frontMatter, parseMarkdown(frontMatter.body));
        Q_EMIT loadFinished(true);
        return;
    }
    kit::spawn(loadInBackground(QPointer<ReadingView>(this), d.get(), load, std::move(frontMatter)));
}

bool ReadingView::isLoaded() const
{
    return d->loaded;
}

QStringList ReadingView::tags() const
{
    return d->tags;
}

std::vector<int> ReadingView::chunkSizes() const
{
    std::vector<int> sizes;
    for (const ReadingChunk& chunk : d->chunks)
        sizes.push_back(int(chunk.nodes.size()));
    return sizes;
}

std::vector<bool> ReadingView::builtChunks() const
{
    std::vector<bool> built;
    for (const ReadingChunk& chunk : d->chunks)
        built.push_back(chunk.built);
    return built;
}

QString ReadingView::selectedText() const
{
    return d->selectedText();
}

void ReadingView::selectAll()
{
    d->buildAll();
    d->anchor = TextPos{kTagRowChunk, 0, 0};
    d->focus.reset();
    d->forEachDocument([&](TextPos pos, QTextDocument* document, const QRectF&, const QPointF&) {
        if (!d->focus)
            d->anchor = pos; // the first block with text
        pos.pos = document->characterCount() - 1;
        d->focus = pos;
        return false;
    });
    if (!d->focus)
        d->anchor.reset();
    viewport()->update();
}

void ReadingView::clearSelection()
{
    d->anchor.reset();
    d->focus.reset();
    viewport()->update();
}

void ReadingView::copy() const
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

bool ReadingView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::LocaleChange:
    case QEvent::LanguageChange:
    case QEvent::ParentChange:
    case QEvent::StyleChange:
        // The theme or language changed: build the shown chunks again, once per event-loop turn.
        if (!d->restylePending) {
            d->restylePending = true;
            QMetaObject::invokeMethod(this, [this] { d->restyle(); }, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QAbstractScrollArea::event(event);
}

bool ReadingView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = d->toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ReadingView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    d->paint(painter, event->rect());
}

void ReadingView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    d->relayout();
}

void ReadingView::scrollContentsBy(int, int)
{
    d->relayout();
}

void ReadingView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPointF point = event->pos();
    d->pressPoint = event->pos();
    if (const auto code = d->codeAt(point); code && code->onBar) {
        const ReadingBlock& block = d->chunks[size_t(code->chunk)].build.blocks[size_t(code->block)];
        d->codeDrag = ReadingViewPrivate::CodeDrag{code->chunk, code->block, point.x(), block.scrollX};
        return;
    }
    d->pressedAction = d->anchorAt(point);
    if (event->modifiers() & Qt::ShiftModifier && d->anchor) {
        d->focus = d->posAt(point);
    } else {
        d->anchor = d->posAt(point);
        d->focus = d->anchor;
    }
    d->selecting = true;
    viewport()->update();
}

void ReadingView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = event->pos();
    if (d->codeDrag) {
        ReadingBlock& block = d->chunks[size_t(d->codeDrag->chunk)].build.blocks[size_t(d->codeDrag->block)];
        const qreal range = d->maxScrollX(block);
        const qreal track = std::max<qreal>(1, d->contentWidth() - 2 - 16);
        const qreal thumb = std::max<qreal>(24, track * block.codeViewport(d->contentWidth()) / std::max<qreal>(1, block.codeWidth));
        const qreal perPixel = range / std::max<qreal>(1, track - thumb);
        block.scrollX = std::clamp(d->codeDrag->startScroll + (point.x() - d->codeDrag->startX) * perPixel, 0.0, range);
        viewport()->update();
        return;
    }
    if (d->selecting) {
        if (point.y() < 0)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + int(point.y()));
        else if (point.y() > viewport()->height())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + int(point.y() - viewport()->height()));
        if (const auto pos = d->posAt(point))
            d->focus = pos;
        viewport()->update();
        return;
    }
    const auto code = d->codeAt(point);
    viewport()->setCursor(!d->anchorAt(point).isEmpty() ? Qt::PointingHandCursor
                          : code && code->onBar        ? Qt::ArrowCursor
                                                       : Qt::IBeamCursor);
}

void ReadingView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const QPointF point = event->pos();
    if (d->selecting && d->anchor) {
        if (const auto pos = d->posAt(point))
            d->focus = pos;
        viewport()->update();
    }
    d->selecting = false;
    if (d->codeDrag) {
        d->codeDrag.reset();
        return;
    }
    const bool click = (event->pos() - d->pressPoint).manhattanLength() < QApplication::startDragDistance();
    if (!click || d->pressedAction.isEmpty() || d->anchorAt(point) != d->pressedAction)
        return;
    d->anchor.reset();
    d->focus.reset();
    if (std::function<void()> action = d->actionOf(point, d->pressedAction)) {
        // Run after this event: the action may replace or close the view.
        QMetaObject::invokeMethod(this, [action = std::move(action)] { runGuarded(action); }, Qt::QueuedConnection);
    }
    viewport()->update();
}

void ReadingView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click selects the word under the pointer.
    const std::optional<TextPos> pos = d->posAt(event->pos());
    if (event->button() != Qt::LeftButton || !pos)
        return;
    QTextDocument* document = d->documentAt(*pos);
    if (!document)
        return;
    QTextCursor cursor(document);
    cursor.setPosition(pos->pos);
    cursor.select(QTextCursor::WordUnderCursor);
    d->anchor = TextPos{pos->chunk, pos->block, cursor.selectionStart()};
    d->focus = TextPos{pos->chunk, pos->block, cursor.selectionEnd()};
    d->selecting = false;
    viewport()->update();
}

void ReadingView::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    const bool sideways = delta.x() != 0 || (event->modifiers() & Qt::ShiftModifier);
    if (sideways) {
        if (const auto code = d->codeAt(event->position())) {
            ReadingBlock& block = d->chunks[size_t(code->chunk)].build.blocks[size_t(code->block)];
            const qreal range = d->maxScrollX(block);
            if (range > 0) {
                const int steps = delta.x() != 0 ? delta.x() : delta.y();
                block.scrollX = std::clamp(block.scrollX - steps / 2.0, 0.0, range);
                viewport()->update();
                event->accept();
                return;
            }
        }
    }
    QAbstractScrollArea::wheelEvent(event);
}

void ReadingView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ReadingView::contextMenuEvent(QContextMenuEvent* event)
{
    const L& texts = L::of(*this);
    QMenu menu(this);
    QAction* copyAction = menu.addAction(texts.readingCopy());
    copyAction->setObjectName(QStringLiteral("readingCopy"));
    copyAction->setEnabled(d->hasSelection());
    QAction* selectAllAction = menu.addAction(texts.readingSelectAll());
    selectAllAction->setObjectName(QStringLiteral("readingSelectAll"));
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == copyAction)
        copy();
    else if (chosen == selectAllAction)
        selectAll();
}

} // namespace velumo
