/*
 * Cuts a long text into pieces that end where a line ends, lays them out one after another on
 * demand, and estimates the height and line count of the remainder. layOutNext appends a piece,
 * taking its extents from the shape cache or from layOut, and the layOutTo calls repeat it until
 * an offset, height or line is covered. The laid-out lines are found again by layout() through the
 * piece cache, which like the shape cache is shared between texts. Pieces are only appended, each
 * starting at its predecessor's end, and layout positions differ from text offsets after a
 * pre-edit.
 */
#include "kit/richtext/view/text_pieces.h"

#include <QCache>
#include <QHash>
#include <algorithm>

namespace velumo::kit::richtext {

// What a piece's layout depends on besides its text: its formats, pre-edit and look.
struct PieceLook {
    QVector<QTextLayout::FormatRange> formats;
    // Relative to the piece's start; -1 when the piece shows no pre-edit.
    int preeditAt = -1;
    QString preedit;
    // The last piece is laid out to its very end while others may stop short of it, so equal text
    // can give different lines and must not share an entry.
    bool last = false;
    QString font;
    int alignment = 0;
    qreal width = 0;
    qreal fixedPitch = 0;
    qreal lineHeight = 0;
    qreal basePixelSize = 0;

    bool operator==(const PieceLook& other) const
    {
        return formats == other.formats && preeditAt == other.preeditAt && preedit == other.preedit
            && last == other.last && font == other.font && alignment == other.alignment && width == other.width
            && fixedPitch == other.fixedPitch && lineHeight == other.lineHeight
            && basePixelSize == other.basePixelSize;
    }
};

uint qHash(const PieceLook& look, uint seed = 0)
{
    // Covers only some of the fields; looks that differ just in font or alignment collide here and
    // are told apart by operator==.
    uint hash = ::qHash(look.formats.size(), seed) ^ ::qHash(look.width, seed) ^ ::qHash(look.preeditAt, seed);
    for (const QTextLayout::FormatRange& range : look.formats)
        hash = hash * 31 + uint(range.start) * 7 + uint(range.length);
    return hash ^ ::qHash(look.last, seed);
}

// A piece's laid-out lines are found by its text and look.
struct PieceKey {
    QString text;
    PieceLook look;

    bool operator==(const PieceKey& other) const { return text == other.text && look == other.look; }
};

uint qHash(const PieceKey& key, uint seed = 0)
{
    return ::qHash(key.text, seed) ^ qHash(key.look, seed);
}

// Where a piece's lines end and how high they are is found by a 64-bit hash of its text, kept far longer than
// the lines themselves: a text laid out again after an edit finds its pieces' extents without laying them out.
struct ShapeKey {
    quint64 textHash = 0;
    int textLength = 0;
    PieceLook look;

    bool operator==(const ShapeKey& other) const
    {
        return textHash == other.textHash && textLength == other.textLength && look == other.look;
    }
};

uint qHash(const ShapeKey& key, uint seed = 0)
{
    return ::qHash(key.textHash, seed) ^ qHash(key.look, seed);
}

struct PieceShape {
    int shownLength = 0; // layout positions covered by its lines
    int lines = 0;
    qreal height = 0;
};

// The layout is shared and const, so a holder keeps it alive after the cache evicts its entry.
struct LaidPiece {
    std::shared_ptr<const QTextLayout> layout;
    PieceShape shape;
};

namespace {

// About 30 bytes of shaped glyphs a character: the cache holds some tens of MB at most.
constexpr int kCachedCharacters = 2'000'000;

// A few hundred bytes a shape: some MB for texts of hundreds of MB.
constexpr int kCachedShapes = 50'000;

QCache<PieceKey, std::shared_ptr<const LaidPiece>>& pieceCache()
{
    static QCache<PieceKey, std::shared_ptr<const LaidPiece>> cache(kCachedCharacters);
    return cache;
}

QCache<ShapeKey, PieceShape>& shapeCache()
{
    static QCache<ShapeKey, PieceShape> cache(kCachedShapes);
    return cache;
}

// FNV-1a over the UTF-16 units.
quint64 textHash(const QString& text)
{
    quint64 hash = 14695981039346656037ULL;
    for (const QChar c : text) {
        hash = (hash ^ c.unicode()) * 1099511628211ULL;
    }
    return hash;
}

ShapeKey shapeKeyOf(const PieceKey& key)
{
    return ShapeKey{textHash(key.text), int(key.text.size()), key.look};
}

// The pixel size a character format sets, or fallback when it sets none.
qreal formatPixelSize(const QTextCharFormat& format, qreal fallback)
{
    if (format.hasProperty(QTextFormat::FontPixelSize) && format.intProperty(QTextFormat::FontPixelSize) > 0)
        return format.intProperty(QTextFormat::FontPixelSize);
    // Points become pixels at 96 dpi: 12 pt gives 12 * 96 / 72 = 16.
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        return format.fontPointSize() * 96.0 / 72.0;
    return fallback;
}

// Whether a character never offers a line break opportunity next to another such character: letters of
// alphabetic scripts, digits and combining marks. Any other character might (spaces, punctuation,
// ideographs, scripts broken by dictionary), so a run of these is certainly one unbreakable run.
bool joinsItsNeighbours(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
    // Surrogates are judged as single units and fall to the default, so a character outside the
    // BMP ends a run.
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
        return c.script() == QChar::Script_Latin || c.script() == QChar::Script_Greek
            || c.script() == QChar::Script_Cyrillic;
    default:
        return false;
    }
}

} // namespace

qreal LinePitch::of(const QTextLayout& layout, const QTextLine& line) const
{
    if (fixed > 0)
        return fixed;
    if (lineHeight <= 0)
        return line.height();
    // Starts from the base size, so smaller formats never lower a line, while one larger run
    // raises the whole line: base 16, a 32 px run and a factor of 1.5 give 48.
    qreal largest = basePixelSize;
    const int from = line.textStart();
    const int to = from + line.textLength();
    for (const QTextLayout::FormatRange& range : layout.formats()) {
        if (range.start < to && range.start + range.length > from)
            largest = std::max(largest, formatPixelSize(range.format, basePixelSize));
    }
    return lineHeight * largest;
}

qreal layoutLines(QTextLayout& layout, qreal width, const LinePitch& pitch, int stopAt)
{
    // The text as the lines see it, with the pre-edit in place.
    QString text = layout.text();
    // Line positions count the pre-edit, so the run scan below needs it in the string as well.
    if (layout.preeditAreaPosition() >= 0)
        text.insert(layout.preeditAreaPosition(), layout.preeditAreaText());
    const QTextOption option = layout.textOption();
    QTextOption anywhere = option;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);
    const bool watchRuns = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere
        && text.size() > TextPieces::kLongRun;
    bool breakingAnywhere = false;
    int runFrom = 0; // [runFrom, runTo) is known to be one unbreakable run
    int runTo = 0;

    layout.beginLayout();
    qreal y = 0;
    int next = 0;
    while (next < stopAt) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        if (watchRuns) {
            const int start = line.textStart();
            // The known run is kept while lines start inside it, so runTo only moves forward and
            // characters already found to join are not scanned again for the next line.
            if (start < runFrom || start >= runTo)
                runFrom = runTo = start;
            while (runTo < text.size() && runTo - start < TextPieces::kLongRun && joinsItsNeighbours(text.at(runTo)))
                ++runTo;
            const bool longRun = runTo - start >= TextPieces::kLongRun;
            // The option has to change before setLineWidth, which is where the line gets broken;
            // it is switched only when the answer differs from the previous line's.
            if (longRun != breakingAnywhere) {
                layout.setTextOption(longRun ? anywhere : option);
                breakingAnywhere = longRun;
            }
        }
        line.setLineWidth(std::max<qreal>(1, width));
        const qreal natural = line.height();
        const qreal height = pitch.of(layout, line);
        // Centres the line in its pitch: with a pitch of 24 and a natural height of 18 it moves
        // down by 3; a pitch below the natural height moves it up.
        line.setPosition(QPointF(0, y + (height - natural) / 2));
        y += height;
        next = line.textStart() + line.textLength();
    }
    if (breakingAnywhere)
        layout.setTextOption(option);
    layout.endLayout();
    return y;
}

TextPieces::TextPieces(QString shown, QVector<QTextLayout::FormatRange> formats, Look look,
                       std::optional<TextPreedit> preedit)
    : m_shown(std::move(shown)), m_formats(std::move(formats)), m_look(std::move(look)),
      m_preedit(std::move(preedit))
{
    if (length() > kWholeText) {
        m_fontKey = m_look.font.key();
        for (int i = 0; i < m_formats.size(); ++i) {
            if (m_formats[i].length > kPieceLength)
                m_longFormats.push_back(i);
            else if (i > 0 && m_formats[i].start < m_formats[i - 1].start)
                m_formatsInOrder = false;
        }
    }
    // The first piece is laid out unconditionally, so m_pieces is not empty afterwards, as
    // layOutToOffset requires. Further pieces follow only as long as their shapes are cached,
    // which needs no line layout.
    layOutNext();
    while (layOutNext(true)) {
    }
}

TextPieces::~TextPieces() = default;

int TextPieces::cutOf(int start) const
{
    const int n = length();
    if (n <= kWholeText)
        return n;
    int cut = std::min(n, start + kPieceLength);
    if (cut < n && m_shown.at(cut - 1).isHighSurrogate())
        --cut;
    return cut;
}

QVector<QTextLayout::FormatRange> TextPieces::formatsWithin(int start, int end) const
{
    QVector<QTextLayout::FormatRange> within;
    const auto add = [&](const QTextLayout::FormatRange& range) {
        // Clips to the piece and shifts to its start: a range from 90 to 110 in a piece from 100
        // to 200 becomes start 0, length 10.
        const int from = std::max(range.start, start);
        const int to = std::min(range.start + range.length, end);
        if (to > from)
            within.append({from - start, to - from, range.format});
    };
    // Ranges come as runs with the overlays inside each run after it: the long ones first keeps every
    // overlay after the run it lies in, and the others starting less than a piece before the start are all
    // that can reach into it.
    for (const int index : m_longFormats)
        add(m_formats[index]);
    auto first = m_formats.cbegin();
    if (m_formatsInOrder) {
        first = std::lower_bound(m_formats.cbegin(), m_formats.cend(), start - kPieceLength,
                                 [](const QTextLayout::FormatRange& range, int value) { return range.start < value; });
    }
    for (auto it = first; it != m_formats.cend() && (!m_formatsInOrder || it->start < end); ++it) {
        if (it->length <= kPieceLength)
            add(*it);
    }
    return within;
}

PieceKey TextPieces::keyOf(int start, int cut, bool withPreedit) const
{
    PieceKey key;
    key.text = m_shown.mid(start, cut - start);
    PieceLook& look = key.look;
    look.formats = length() > kWholeText ? formatsWithin(start, cut) : m_formats;
    if (withPreedit) {
        look.preeditAt = m_preedit->offset - start;
        look.preedit = m_preedit->text;
    }
    look.last = cut == length();
    look.font = m_fontKey;
    look.alignment = int(m_look.option.alignment());
    look.width = m_look.width;
    look.fixedPitch = m_look.pitch.fixed;
    look.lineHeight = m_look.pitch.lineHeight;
    look.basePixelSize = m_look.pitch.basePixelSize;
    return key;
}

std::shared_ptr<const LaidPiece> TextPieces::layOut(const PieceKey& key) const
{
    const PieceLook& look = key.look;
    auto layout = std::make_shared<QTextLayout>(key.text, m_look.font);
    layout->setTextOption(m_look.option);
    layout->setFormats(look.formats);
    if (look.preeditAt >= 0)
        layout->setPreeditArea(look.preeditAt, look.preedit);
    layout->setCacheEnabled(true);
    const int preedit = look.preeditAt >= 0 ? int(look.preedit.size()) : 0;
    // Lines close to the cut could break otherwise once the following text is known, so no new
    // line is begun within kTail characters of it. The pre-edit's length is added because the
    // layout's positions include it.
    const int stopAt = look.last ? INT_MAX : int(key.text.size()) - kTail + preedit;
    auto laid = std::make_shared<LaidPiece>();
    laid->shape.height = layoutLines(*layout, m_look.width, m_look.pitch, stopAt);
    laid->shape.lines = layout->lineCount();
    if (laid->shape.lines > 0) {
        const QTextLine last = layout->lineAt(laid->shape.lines - 1);
        laid->shape.shownLength = last.textStart() + last.textLength();
    }
    laid->layout = std::move(layout);
    if (length() > kWholeText) {
        // The caches own the objects passed to them and may drop them at once, so each gets a copy
        // and laid stays valid for the caller.
        pieceCache().insert(key, new std::shared_ptr<const LaidPiece>(laid), std::max(1, int(key.text.size())));
        shapeCache().insert(shapeKeyOf(key), new PieceShape(laid->shape));
    }
    return laid;
}

bool TextPieces::layOutNext(bool cachedOnly)
{
    if (m_complete)
        return false;
    const int n = length();
    const int start = m_pieces.empty() ? 0 : m_pieces.back().end;
    const int cut = cutOf(start);
    const bool last = cut == n;
    // A pre-edit at the very end of the text lies before no character, so the last piece takes it
    // too.
    bool withPreedit = m_preedit && m_preedit->offset >= start && (m_preedit->offset < cut || last);

    PieceShape shape;
    int end = n;
    for (;;) {
        const PieceKey key = keyOf(start, cut, withPreedit);
        if (const PieceShape* known = n > kWholeText ? shapeCache().object(shapeKeyOf(key)) : nullptr) {
            shape = *known;
        } else if (cachedOnly) {
            return false;
        } else {
            const std::shared_ptr<const LaidPiece> laid = layOut(key);
            shape = laid->shape;
            if (n <= kWholeText)
                m_whole = laid;
        }
        if (last)
            break;
        Piece probe;
        probe.start = start;
        probe.holdsPreedit = withPreedit;
        // The next piece begins where this one's lines end, not at the cut, so the unused tail is
        // laid out again with what follows it. At least one character is taken so that the
        // layOutTo loops end.
        end = std::max(start + 1, fromLayout(probe, shape.shownLength));
        // A pre-edit after the piece's lines belongs to the next piece.
        if (!withPreedit || m_preedit->offset < end)
            break;
        // The shape is looked up again under a key without the pre-edit, so that the stored flag
        // and the key layout() rebuilds from it agree.
        withPreedit = false;
    }

    Piece piece;
    piece.start = start;
    piece.end = end;
    piece.firstLine = laidLines();
    piece.lines = shape.lines;
    piece.top = laidHeight();
    piece.height = shape.height;
    piece.holdsPreedit = withPreedit;
    m_pieces.push_back(piece);
    m_complete = last;
    return true;
}

qreal TextPieces::laidHeight() const
{
    return m_pieces.empty() ? 0 : m_pieces.back().top + m_pieces.back().height;
}

qreal TextPieces::height() const
{
    if (m_complete || m_pieces.empty())
        return laidHeight();
    const int laid = m_pieces.back().end;
    // Assumes the rest is as dense as the laid part: a height of 800 for 4000 of 10000 characters
    // gives 800 + 800 * 6000 / 4000 = 2000.
    return laidHeight() + laidHeight() * (length() - laid) / std::max(1, laid);
}

int TextPieces::laidLines() const
{
    return m_pieces.empty() ? 0 : m_pieces.back().firstLine + m_pieces.back().lines;
}

int TextPieces::lineCount() const
{
    if (m_complete || m_pieces.empty())
        return laidLines();
    const int laid = m_pieces.back().end;
    // At least one further line is counted while text remains; the product is taken in 64 bits, as
    // lines times characters can exceed an int.
    return laidLines() + std::max(1, int(qint64(laidLines()) * (length() - laid) / std::max(1, laid)));
}

void TextPieces::layOutToOffset(int offset)
{
    while (!m_complete && offset >= m_pieces.back().end)
        layOutNext();
}

void TextPieces::layOutToY(qreal y)
{
    while (!m_complete && y >= laidHeight())
        layOutNext();
}

void TextPieces::layOutToLine(int line)
{
    while (!m_complete && line >= laidLines())
        layOutNext();
}

bool TextPieces::layOutUntil(QDeadlineTimer deadline)
{
    bool any = false;
    // layOutNext comes first in the expression: behind any it would be skipped after the first
    // success, and the loop would spin without progress. The deadline is tested between pieces, so
    // a call can overrun it by one piece.
    while (!m_complete && !deadline.hasExpired())
        any = layOutNext() || any;
    return any;
}

int TextPieces::pieceAtOffset(int offset) const
{
    // Finds the first piece starting after the offset and steps back one: with starts 0, 900 and
    // 1800, offset 900 is in piece 1. An offset beyond the laid-out part gives the last piece, so
    // lay out to it first.
    const auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), offset,
                                     [](int value, const Piece& piece) { return value < piece.start; });
    return std::max(0, int(it - m_pieces.begin()) - 1);
}

int TextPieces::pieceAtY(qreal y) const
{
    const auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), y,
                                     [](qreal value, const Piece& piece) { return value < piece.top; });
    return std::max(0, int(it - m_pieces.begin()) - 1);
}

int TextPieces::pieceOfLine(int line) const
{
    const auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), line,
                                     [](int value, const Piece& piece) { return value < piece.firstLine; });
    return std::max(0, int(it - m_pieces.begin()) - 1);
}

std::shared_ptr<const QTextLayout> TextPieces::layout(int index) const
{
    if (m_whole)
        return m_whole->layout;
    // Pieces may have been appended since the last call. The entries are weak, so they don't hold
    // on to a layout that the cache and its users have let go.
    if (m_layouts.size() < m_pieces.size())
        m_layouts.resize(m_pieces.size());
    if (std::shared_ptr<const QTextLayout> held = m_layouts[std::size_t(index)].lock())
        return held;
    const Piece& piece = m_pieces[std::size_t(index)];
    // The key must equal the one layOutNext used, so the cut is computed anew instead of taking
    // piece.end: the text past the end takes part in the line breaks.
    const PieceKey key = keyOf(piece.start, cutOf(piece.start), piece.holdsPreedit);
    std::shared_ptr<const QTextLayout> layout;
    if (std::shared_ptr<const LaidPiece>* cached = pieceCache().object(key))
        layout = (*cached)->layout;
    else // not laid out in this text, or evicted since: laid out now, the same lines as its shape says
        layout = layOut(key)->layout;
    m_layouts[std::size_t(index)] = layout;
    return layout;
}

int TextPieces::toLayout(const Piece& piece, int offset) const
{
    const int local = offset - piece.start;
    // With a pre-edit of length 3 at offset 110 in a piece from 100, offset 110 maps to 10, before
    // the pre-edit, and 111 to 14.
    if (piece.holdsPreedit && offset > m_preedit->offset)
        return local + preeditLength();
    return local;
}

int TextPieces::fromLayout(const Piece& piece, int position) const
{
    if (!piece.holdsPreedit)
        return piece.start + position;
    const int at = m_preedit->offset - piece.start;
    if (position <= at)
        return piece.start + position;
    // Positions inside the pre-edit give its own offset: with the numbers in toLayout, 11 to 13
    // give 110, and 14 gives 111.
    return piece.start + std::max(at, position - preeditLength());
}

} // namespace velumo::kit::richtext
