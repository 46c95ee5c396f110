#pragma once
// Building one chunk of the reading view: its top-level nodes become laid-out blocks (a text document per
// paragraph, heading, list, quote or table; a code block of its own; a rule), and the click actions of its
// links, wiki links and image placeholders. UI thread (text documents, fonts and images).

#include "kit/markdown/node.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QTextBlock;
class QTextDocument;

namespace velumo {

namespace kit::richtext {
class ImageCache;
}

class L;
struct ReadingContext;
struct ReadingStyle;

struct ReadingBlock {
    enum class Kind { text, code, rule };
    Kind kind = Kind::text;
    // Text and code blocks; laid out at the width the block was built for (code blocks do not wrap).
    std::unique_ptr<QTextDocument> document;
    // Where the document stands inside the block (a quote's border and space, a code block's padding).
    qreal insetLeft = 0;
    qreal insetTop = 0;
    // A top-level quote draws a border on its left.
    bool quote = false;
    // The block's height and, for code blocks, the width of the code (wider than the block: it scrolls).
    qreal height = 0;
    qreal codeWidth = 0;
    // How far a code block is scrolled sideways.
    qreal scrollX = 0;

    ReadingBlock();
    ReadingBlock(ReadingBlock&&) noexcept;
    ReadingBlock& operator=(ReadingBlock&&) noexcept;
    ~ReadingBlock();

    // The width the code can be seen through, for a block of `width`.
    qreal codeViewport(qreal width) const;
};

// An image (or its placeholder) in a block's document and what assistive tools call it: the alt text of
// a shown file, the text of a placeholder.
struct ReadingImage {
    int block = 0;
    int position = 0;
    QString label;
};

// Links carry the anchor "action:" + the index of their action.
struct ReadingChunkBuild {
    std::vector<ReadingBlock> blocks;
    std::vector<std::function<void()>> actions;
    std::vector<ReadingImage> images;
};


struct ReadingChunkInput {
    const ReadingContext& context;
    const ReadingStyle& style;
    const L& texts;
    kit::richtext::ImageCache& images;
    qreal width = 600;              // the blocks' width
    qreal devicePixelRatio = 1;
};

ReadingChunkBuild buildReadingChunk(const kit::markdown::NodeList& nodes, const ReadingChunkInput& input);

// A text document of the tag row ("#a  #b …", 12.5 in the muted colour) laid out at `width`.
std::unique_ptr<QTextDocument> buildTagRow(const QStringList& tags, const ReadingStyle& style, qreal width);

// The marker of a list item ("•", "5."), painted in its left margin; empty for other blocks.
QString readingMarkerOf(const QTextBlock& block);
// Where the image at `position` stands in its document.
QRectF readingImageRect(const QTextDocument& document, int position);
// Paints the markers of the list items of a document drawn at the painter's origin.
void paintReadingMarkers(QPainter& painter, const QTextDocument& document, const QRectF& clip);

// The action index of an anchor, or -1.
int readingActionOf(const QString& anchor);

} // namespace velumo
