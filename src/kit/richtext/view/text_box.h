#pragma once
// The laid-out text of one node: the node's attributed text with its marks and run decorations, lines placed
// at the block's line height (or at the editor's fixed line pitch), an optional placeholder, and an optional
// input-method pre-edit that is shown but never part of the node's text.
//
// A long text is laid out in pieces as far as it is asked about or drawn (TextPieces): its height and line
// count include an estimate of the rest until it is all laid out, and grow or shrink as more is laid out
// (hasGrown). Queries lay out what they need; draw lays out what the painter's device shows.
//
// Offsets are those of the node's text (UTF-16); soft line breaks ("\n") are shown as line separators.
// Coordinates are relative to the box's top-left corner.

#include "kit/richtext/model/node.h"
#include "kit/richtext/view/editor_style.h"
#include "kit/richtext/view/run_decoration.h"
#include "kit/richtext/view/text_pieces.h"

#include <QInputMethodEvent>
#include <QDeadlineTimer>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <vector>

namespace velumo::kit::richtext {

struct Preedit {
    NodeId node = 0;
    int offset = 0;
    QString text;
    int cursor = 0;
    QList<QInputMethodEvent::Attribute> attributes;
};

class TextBox {
public:
    struct Params {
        const EditorStyle* style = nullptr;
        TextStyle textStyle;
        Qt::Alignment alignment = Qt::AlignLeft;
        qreal width = 100;
        // A fixed pitch for every line (0: the text style's line height).
        qreal linePitch = 0;
        QString placeholder;
        const RunDecorator* decorator = nullptr;
        const Preedit* preedit = nullptr;
        // Every run in the text style's font and colour (marks other than font and colour stay).
        bool forceTextStyle = false;
        // The click handler of "href" runs.
        std::function<bool(const RunClick&)> linkClick;
    };

    TextBox(const Node& node, const Params& params);
    ~TextBox();

    qreal height() const { return m_pieces->height(); }
    qreal width() const { return m_width; }
    int length() const { return m_length; }
    const QString& text() const { return m_text; }
    int lineCount() const { return m_pieces->lineCount(); }
    // Whether all of the text is laid out; else whether more of it was laid out since the box was made, which
    // changed its height.
    bool isComplete() const { return m_pieces->isComplete(); }
    bool hasGrown() const { return m_pieces->height() != m_madeHeight; }
    // Lays out more of a long text until the deadline.
    void layOutUntil(QDeadlineTimer deadline) const { m_pieces->layOutUntil(deadline); }

    // The offset nearest to the point.
    int offsetAt(QPointF point) const;
    // The caret rectangle at an offset (one pixel wide, the line's height).
    QRectF caretRect(int offset) const;
    // Rectangles covering the range, one per line.
    QList<QRectF> rangeRects(int start, int end) const;
    // The line index holding an offset, and the offset at an x on a given line.
    int lineOf(int offset) const;
    int offsetOnLine(int line, qreal x) const;
    int lineStart(int line) const;
    int lineEnd(int line) const;
    // Caret steps by grapheme or by word.
    int nextOffset(int offset, bool word) const;
    int previousOffset(int offset, bool word) const;
    // The decoration under an offset that has a click handler or a cursor, if any.
    const RunDecoration* decorationAt(int offset, int* runStart = nullptr, int* runLength = nullptr) const;

    // Draws the text at origin with the selected range highlighted and, when caret >= 0, the caret.
    void draw(QPainter& painter, QPointF origin, int selectionStart, int selectionEnd, int caret,
              const EditorStyle& style) const;

private:
    struct LineAt;
    // The piece holding an offset, laid out first when needed.
    int pieceAtOffset(int offset) const;
    LineAt lineAt(int line) const;
    int graphemeStep(int offset, bool forward) const;
    void drawPiece(QPainter& painter, QPointF origin, int index, int selectionStart, int selectionEnd,
                   const EditorStyle& style) const;

    // Laid out further by const queries, as a cache would be.
    std::unique_ptr<TextPieces> m_pieces;
    qreal m_madeHeight = 0;
    std::unique_ptr<QTextLayout> m_placeholder;
    QString m_text;
    int m_length = 0;
    qreal m_width = 0;
    QColor m_background;
    struct RunBackground {
        int start;
        int length;
        QBrush brush;
        qreal ascent;
        qreal descent;
    };
    std::vector<RunBackground> m_runBackgrounds;
    std::optional<Preedit> m_preedit;
    struct DecoratedRun {
        int start;
        int length;
        RunDecoration decoration;
    };
    std::vector<DecoratedRun> m_runs;
};

} // namespace velumo::kit::richtext
