#include "kit/richtext/view/text_box.h"
#include "kit/richtext/view/text_pieces.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>

using namespace velumo::kit::richtext;

namespace {

// Texts of the shapes long blocks have, `salt` making each distinct from those of other tests (the laid-out
// pieces are cached by their text).
QString run(int length, int salt)
{
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString text;
    for (int i = 0; i < length; ++i)
        text += alphabet.at((i * 7 + salt) % alphabet.size());
    return text;
}

QString words(int length, int salt)
{
    static const QStringList list = QStringLiteral("the quick brown fox jumps over a lazy dog while notes pile up")
                                        .split(QLatin1Char(' '));
    QString text;
    for (int i = salt; text.size() < length; ++i)
        text += list.at(i % list.size()) + QLatin1Char(' ');
    return text.left(length);
}

QString ideographs(int length, int salt)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar(0x4e00 + (i * 31 + salt) % 2000);
    return text;
}

struct Shape {
    const char* name;
    QString text;
    // Qt shapes a run in items of at most 4,096 characters counted from where the run starts, so in a font
    // with kerning a line inside a run longer than that may break a character apart in a piece (the pairs
    // at the items' ends differ); a monospace font has no kerning to lose.
    QString family = QStringLiteral("DejaVu Sans");
    QVector<QTextLayout::FormatRange> formats = {};
};

// A colour over the whole text, and every 40 characters 12 larger ones inside it.
QVector<QTextLayout::FormatRange> marked(int length)
{
    QTextCharFormat colour;
    colour.setForeground(Qt::darkBlue);
    QTextCharFormat large = colour;
    large.setFontPointSize(19);
    QVector<QTextLayout::FormatRange> formats{{0, length, colour}};
    for (int start = 7; start + 12 < length; start += 40)
        formats.append({start, 12, large});
    return formats;
}

QList<Shape> longShapes(int salt)
{
    QString separated;
    for (int i = 0; separated.size() < 40'000; ++i)
        separated += words(2'500 + i * 37, salt + i) + QChar::LineSeparator;
    QString emoji;
    for (int i = 0; emoji.size() < 30'000; ++i)
        emoji += (i % 5 == 0 ? QStringLiteral("\U0001F600") : QStringLiteral("ab "));
    return {
        {"one run", run(60'000, salt), QStringLiteral("DejaVu Sans Mono")},
        {"words", words(50'000, salt)},
        {"run between words", words(9'000, salt) + run(25'000, salt) + words(9'000, salt + 1),
         QStringLiteral("DejaVu Sans Mono")},
        {"ideographs", ideographs(30'000, salt)},
        {"soft line breaks", separated},
        {"surrogate pairs", emoji},
        {"marked words", words(40'000, salt + 2), QStringLiteral("DejaVu Sans"), marked(40'000)},
    };
}

TextPieces::Look look(const QString& family = QStringLiteral("DejaVu Sans"))
{
    QFont font(family);
    font.setPixelSize(15);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    return {font, option, 500, LinePitch{0, 1.5, 15}};
}

// The starts of a whole text's lines, laid out as one layout.
QList<int> wholeLineStarts(const Shape& shape, const TextPieces::Look& look, qreal* height)
{
    QTextLayout layout(shape.text, look.font);
    layout.setTextOption(look.option);
    layout.setFormats(shape.formats);
    *height = layoutLines(layout, look.width, look.pitch);
    QList<int> starts;
    for (int i = 0; i < layout.lineCount(); ++i)
        starts << layout.lineAt(i).textStart();
    return starts;
}

QList<int> pieceLineStarts(const TextPieces& pieces)
{
    QList<int> starts;
    for (int i = 0; i < int(pieces.pieces().size()); ++i) {
        const auto layout = pieces.layout(i);
        for (int line = 0; line < pieces.pieces()[std::size_t(i)].lines; ++line)
            starts << pieces.pieces()[std::size_t(i)].start + layout->lineAt(line).textStart();
    }
    return starts;
}

TextBox::Params params(const EditorStyle& style)
{
    TextBox::Params params;
    params.style = &style;
    params.textStyle.font = QFont(QStringLiteral("DejaVu Sans"));
    params.textStyle.font.setPixelSize(15);
    params.textStyle.lineHeight = 1.5;
    params.width = 500;
    return params;
}

NodePtr paragraph(const QString& text)
{
    return Node::create(QStringLiteral("paragraph"), {{QStringLiteral("delta"), Delta(text).toValue()}});
}

} // namespace

// A line that starts inside a long run without a break opportunity is broken anywhere at once; Qt breaks
// it at the same place after searching the run for a word boundary.
TEST(RichTextPieces, LongRunsBreakWhereQtBreaksThem)
{
    const TextPieces::Look shapes = look();
    for (const QString& text : QStringList{run(4'000, 1), words(700, 2) + run(3'000, 3) + words(700, 4),
                                           run(1'500, 5) + QStringLiteral(" x ") + run(1'030, 6)}) {
        qreal height = 0;
        const QList<int> ours = wholeLineStarts({"", text}, shapes, &height);
        QTextLayout plain(text, shapes.font);
        plain.setTextOption(shapes.option);
        plain.beginLayout();
        for (QTextLine line = plain.createLine(); line.isValid(); line = plain.createLine())
            line.setLineWidth(shapes.width);
        plain.endLayout();
        QList<int> qts;
        for (int i = 0; i < plain.lineCount(); ++i)
            qts << plain.lineAt(i).textStart();
        EXPECT_EQ(ours, qts) << text.size();
    }
}

// A long text laid out piece by piece has the lines, line count and height of the whole text laid out at
// once, whatever its shape.
TEST(RichTextPieces, PiecesBreakWhereTheWholeTextBreaks)
{
    for (const Shape& shape : longShapes(11)) {
        TextPieces pieces(shape.text, shape.formats, look(shape.family), std::nullopt);
        pieces.layOutToOffset(pieces.length());
        ASSERT_TRUE(pieces.isComplete()) << shape.name;
        EXPECT_GT(pieces.pieces().size(), 2u) << shape.name;
        qreal height = 0;
        const QList<int> whole = wholeLineStarts(shape, look(shape.family), &height);
        const QList<int> starts = pieceLineStarts(pieces);
        const auto differ = std::mismatch(starts.begin(), starts.end(), whole.begin(), whole.end());
        EXPECT_TRUE(differ.first == starts.end() && differ.second == whole.end())
            << shape.name << ": line " << (differ.first - starts.begin()) << " starts at "
            << (differ.first == starts.end() ? -1 : *differ.first) << ", not at "
            << (differ.second == whole.end() ? -1 : *differ.second);
        EXPECT_EQ(pieces.lineCount(), whole.size()) << shape.name;
        EXPECT_NEAR(pieces.height(), height, 0.01) << shape.name;
    }
}

// Only what is asked for is laid out: a 2 MB text lays out its first piece, the rest counts the height its
// characters suggest, and a text made again after an edit finds the extent of every piece before the edit.
TEST(RichTextPieces, OnlyWhatIsAskedForIsLaidOut)
{
    QString text = words(400'000, 21);
    TextPieces first(text, {}, look(), std::nullopt);
    EXPECT_EQ(first.pieces().size(), 1u);
    EXPECT_FALSE(first.isComplete());
    const qreal estimate = first.height();

    first.layOutToY(5'000);
    EXPECT_GE(first.laidHeight(), 5'000);
    EXPECT_LT(first.pieces().size(), 10u);
    first.layOutToOffset(200'000);
    EXPECT_GT(first.pieces().back().end, 200'000);
    first.layOutToLine(first.laidLines() + 10);
    first.layOutToOffset(first.length());
    ASSERT_TRUE(first.isComplete());
    EXPECT_NEAR(estimate, first.height(), first.height() / 20);

    text.insert(300'000, QStringLiteral("typed "));
    const TextPieces edited(text, {}, look(), std::nullopt);
    EXPECT_GT(edited.pieces().back().end, 280'000);
    EXPECT_LE(edited.pieces().back().end, 300'000);
}

// A text box over a long paragraph answers every query across its pieces as one text: the caret's place
// and back, lines, steps, ranges and a pre-edit inside a middle piece; drawing lays out what is shown.
TEST(RichTextPieces, ALongTextBoxAnswersAcrossItsPieces)
{
    const EditorStyle style;
    const QString text = words(60'000, 31) + run(30'000, 32) + words(30'000, 33);
    const NodePtr node = paragraph(text);

    const TextBox shownOnly(*node, params(style));
    QImage image(500, 400, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        shownOnly.draw(painter, QPointF(0, 0), -1, -1, -1, style);
    }
    EXPECT_FALSE(shownOnly.isComplete());

    const TextBox box(*node, params(style));
    QRandomGenerator random(7);
    int previousLine = -1;
    for (int offset = 0; offset < text.size(); offset += 997 + int(random.bounded(50))) {
        const int line = box.lineOf(offset);
        EXPECT_GE(line, previousLine) << offset;
        previousLine = line;
        EXPECT_LE(box.lineStart(line), offset) << offset;
        EXPECT_GE(box.lineEnd(line) + 1, offset) << offset;
        const QRectF caret = box.caretRect(offset);
        if (offset != box.lineStart(line)) {
            EXPECT_EQ(box.offsetAt(caret.center()), offset) << offset;
        }
        EXPECT_EQ(box.offsetOnLine(line, caret.x()), offset) << offset;
        EXPECT_EQ(box.previousOffset(box.nextOffset(offset, false), false), offset) << offset;
        EXPECT_GT(box.nextOffset(offset, true), offset) << offset;
    }
    EXPECT_EQ(box.rangeRects(0, int(text.size())).size(), box.lineCount());
    EXPECT_TRUE(box.isComplete());
    EXPECT_TRUE(box.hasGrown());

    // The pre-edit shows in the middle piece, before the caret, and is no part of the text.
    TextBox::Params withPreedit = params(style);
    Preedit preedit{node->id(), 40'000, QStringLiteral("かな"), 2, {}};
    withPreedit.preedit = &preedit;
    const TextBox composing(*node, withPreedit);
    EXPECT_NEAR(composing.lineOf(40'000), box.lineOf(40'000), 1);
    EXPECT_NE(composing.caretRect(40'000), box.caretRect(40'000));
    EXPECT_NEAR(composing.lineOf(50'000), box.lineOf(50'000), 1);
    EXPECT_EQ(composing.length(), text.size());
}
