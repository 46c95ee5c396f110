#pragma once
// The lines of one block's text, laid out in pieces. A text of up to kWholeText characters is one piece,
// laid out at once. A longer one (a pasted blob, a minified line, a page-long paragraph) is laid out a
// piece of about kPieceLength characters at a time, in order, as far as it is needed: shown, hit, or
// measured. Each piece begins where a line of the whole text begins, so the lines are those the whole text
// would have; the text after the last laid-out piece counts the height its characters suggest until it is
// laid out too.
//
// Laid-out pieces of long texts are kept in a cache shared by all texts, keyed by their text, formats and
// look, so that a piece moved by an edit before it is found again; where each piece's lines end and how high
// they are is kept far longer. A text made anew after a keystroke thus knows the extent of every piece it
// had, and lays out only the piece that holds the edit when it is shown. Pieces evicted from the cache are
// laid out again when they are shown.
//
// Lines that start inside a run of more than kLongRun characters without a break opportunity are broken
// anywhere at once: Qt would search the rest of the run for a word boundary first on every such line.
//
// Positions are those of the text without the pre-edit (UTF-16); a pre-edit is shown inside the piece
// that holds its position. UI thread only.

#include <QDeadlineTimer>
#include <QFont>
#include <QTextLayout>
#include <QTextOption>
#include <memory>
#include <optional>
#include <vector>

namespace velumo::kit::richtext {

// How high the lines of a layout are: a fixed pitch for every line, else the line height (a multiple of
// the font size) of the largest text on the line, at least that of the block's font; without a line
// height, each line's natural height.
struct LinePitch {
    qreal fixed = 0;
    qreal lineHeight = 0;
    qreal basePixelSize = 0;

    qreal of(const QTextLayout& layout, const QTextLine& line) const;
};

// Places the lines of a layout at their pitch, the leading split evenly above and below the text. Lines
// are made until the text ends or the next would start at or after `stopAt` (a position of the layout's
// text); answers the total height.
qreal layoutLines(QTextLayout& layout, qreal width, const LinePitch& pitch, int stopAt = INT_MAX);

struct LaidPiece;
struct PieceKey;

struct TextPreedit {
    int offset = 0;
    QString text;
};

class TextPieces {
public:
    static constexpr int kWholeText = 16'384;
    static constexpr int kPieceLength = 8'192;
    // A piece's lines stop this many characters before its text is cut, so that none of them reaches the
    // cut (a line holds far fewer characters).
    static constexpr int kTail = 1'024;
    static constexpr int kLongRun = 1'024;

    struct Look {
        QFont font;
        QTextOption option;
        qreal width = 0;
        LinePitch pitch;
    };
    struct Piece {
        int start = 0; // its first character
        int end = 0;   // after its last line's characters
        int firstLine = 0;
        int lines = 0;
        qreal top = 0;
        qreal height = 0;
        bool holdsPreedit = false;
    };

    // `shown` is the text as laid out (line separators for soft breaks), `formats` its ranges (no
    // backgrounds). Lays out the first piece, and the pieces after it the cache still holds.
    TextPieces(QString shown, QVector<QTextLayout::FormatRange> formats, Look look,
               std::optional<TextPreedit> preedit);
    ~TextPieces();
    TextPieces(const TextPieces&) = delete;
    TextPieces& operator=(const TextPieces&) = delete;

    int length() const { return int(m_shown.size()); }
    bool isComplete() const { return m_complete; }
    // The height of what is laid out, and of the whole text with the rest estimated.
    qreal laidHeight() const;
    qreal height() const;
    // The lines laid out, and of the whole text with the rest estimated.
    int laidLines() const;
    int lineCount() const;

    // Lays out pieces until the offset, the height or the line is laid out (or the text is).
    void layOutToOffset(int offset);
    void layOutToY(qreal y);
    void layOutToLine(int line);
    // Lays out pieces until the deadline; answers whether any was laid out.
    bool layOutUntil(QDeadlineTimer deadline);

    const std::vector<Piece>& pieces() const { return m_pieces; }
    // The laid-out piece that holds an offset (at a piece's end: the next one), a y or a line.
    int pieceAtOffset(int offset) const;
    int pieceAtY(qreal y) const;
    int pieceOfLine(int line) const;
    // A piece's layout: its lines' positions are relative to the piece's top, its text positions to its start.
    std::shared_ptr<const QTextLayout> layout(int piece) const;

    // A piece's layout positions and the text's offsets: the pre-edit's characters count in the layout only.
    int toLayout(const Piece& piece, int offset) const;
    int fromLayout(const Piece& piece, int position) const;
    int preeditLength() const { return m_preedit ? int(m_preedit->text.size()) : 0; }
    const std::optional<TextPreedit>& preedit() const { return m_preedit; }

private:
    // Lays out the next piece (only from the cache when cachedOnly); false once the text is laid out or
    // the cache does not hold it.
    bool layOutNext(bool cachedOnly = false);
    // Where the piece that starts at `start` cuts the text.
    int cutOf(int start) const;
    PieceKey keyOf(int start, int cut, bool withPreedit) const;
    // The format ranges over [start, end), relative to start, in the order they were given.
    QVector<QTextLayout::FormatRange> formatsWithin(int start, int end) const;
    std::shared_ptr<const LaidPiece> layOut(const PieceKey& key) const;

    QString m_shown;
    QVector<QTextLayout::FormatRange> m_formats;
    // For the pieces of a long text: the ranges longer than a piece, and whether the others come by start.
    std::vector<int> m_longFormats;
    bool m_formatsInOrder = true;
    Look m_look;
    QString m_fontKey;
    std::optional<TextPreedit> m_preedit;
    std::vector<Piece> m_pieces;
    std::shared_ptr<const LaidPiece> m_whole; // the one piece of a short text, held here rather than cached
    // The pieces' layouts while the cache holds them, so that a query finds them without making its key.
    mutable std::vector<std::weak_ptr<const QTextLayout>> m_layouts;
    bool m_complete = false;
};

} // namespace velumo::kit::richtext
