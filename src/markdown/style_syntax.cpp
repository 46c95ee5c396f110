/*
 * Turns the HTML for colour, size and underline inside Markdown text into element nodes, and lists
 * the style tags found in a node tree. Each onMatch takes the captured inner text, parses it again
 * with parseNested and adds it to the parser wrapped in elements. Colour and size are carried in
 * the tag name itself, so formatScale decides how a size is spelled there and collectStyleTags
 * finds both by prefix alone. The patterns are thread_local, so each thread compiles and uses its
 * own.
 */
#include "markdown/style_syntax.h"

#include "kit/text/text.h"
#include "markdown/css_colors.h"

#include <QLocale>
#include <cmath>
#include <optional>

namespace velumo {

using namespace kit::markdown;

namespace {

QString anyChar()
{
    return QString::fromLatin1(kit::kAnyCharClass);
}

const QRegularExpression& spanPattern()
{
    // Group 1 is the style text and group 2 the spanned text. The lazy run needs at least one
    // character and stops at the first closing span tag.
    thread_local const QRegularExpression pattern(QStringLiteral("<span style=\"([^\"<>]*)\">(") + anyChar()
                                                      + QStringLiteral("+?)</span>"),
                                                  QRegularExpression::MultilineOption);
    return pattern;
}

const QRegularExpression& underlinePattern()
{
    thread_local const QRegularExpression pattern(QStringLiteral("<u>(") + anyChar() + QStringLiteral("+?)</u>"),
                                                  QRegularExpression::MultilineOption);
    return pattern;
}

const QRegularExpression& colorPattern()
{
    // The word boundary rejects other digit counts: in "#abcd" the six-digit form fails, and the
    // three-digit form is followed by another word character, so nothing matches.
    thread_local const QRegularExpression pattern(QStringLiteral("color:") + QString::fromLatin1(kit::kSpaceClass)
                                                  + QStringLiteral("*(#[0-9a-fA-F]{6}|#[0-9a-fA-F]{3})\\b"));
    return pattern;
}

const QRegularExpression& namedColorPattern()
{
    thread_local const QRegularExpression pattern(QStringLiteral("color:") + QString::fromLatin1(kit::kSpaceClass)
                                                  + QStringLiteral("*([A-Za-z]+)\\b"));
    return pattern;
}

// The colour of a style: the first hexadecimal colour after "color:", else the first colour name there.
std::optional<QString> colorOf(const QString& style)
{
    const QRegularExpressionMatch hex = colorPattern().match(style);
    if (hex.hasMatch())
        return hex.captured(1).toLower();
    // Reached only without a hexadecimal colour, so "color:red;color:#ABC" gives "#abc" although
    // the name stands first. A word that cssColorHex does not know is passed over and the next one
    // tried.
    auto it = namedColorPattern().globalMatch(style);
    while (it.hasNext()) {
        if (const auto color = cssColorHex(it.next().capturedView(1)))
            return color;
    }
    return std::nullopt;
}

const QRegularExpression& sizePattern()
{
    // Only a number directly before "em" counts: "1.5em" and ".5em" match, while "12px", "1.5rem"
    // and "-1em" do not.
    thread_local const QRegularExpression pattern(QStringLiteral("font-size:") + QString::fromLatin1(kit::kSpaceClass)
                                                  + QStringLiteral("*([0-9]*\\.?[0-9]+)em"));
    return pattern;
}

void collect(const NodeList& nodes, QStringList& tags)
{
    for (const Node& node : nodes) {
        if (node.isText())
            continue;
        const QString& tag = node.tag();
        // The element is looked at before its children, which gives the order of first appearance.
        if ((tag.startsWith(QLatin1String("color:")) || tag.startsWith(QLatin1String("size:"))) && !tags.contains(tag))
            tags << tag;
        collect(node.children(), tags);
    }
}

} // namespace

// The style attribute holds no quote, so the first "\">" ends the opening tag of a match; the attribute may
// run over a line feed, the spanned text (".+?" of ECMAScript) may not.
StyleSpanSyntax::StyleSpanSyntax()
    : InlineSyntax(spanPattern(), QLatin1Char('<'), QStringLiteral("</span>"), Closing::onOpeningEndLine,
                   QStringLiteral("\">"))
{
}

bool StyleSpanSyntax::onMatch(InlineParser& parser, const QRegularExpressionMatch& match) const
{
    const QString style = match.captured(1);
    const std::optional<QString> color = colorOf(style);
    const QRegularExpressionMatch size = sizePattern().match(style);
    std::optional<double> scale;
    if (size.hasMatch()) {
        // A size too large to be a finite number counts as no size.
        const double value = size.captured(1).toDouble();
        if (std::isfinite(value))
            scale = value;
    }
    // The whole match goes back as literal text, so markup inside such a span is not parsed
    // either.
    if (!color && !scale) {
        parser.addNode(Node::text(match.captured(0)));
        return true;
    }
    NodeList content = parser.parseNested(match.captured(2));
    // The size is wrapped first so that the colour ends up outside: "color:red;font-size:1.50em"
    // gives a "color:#ff0000" element holding a "size:1.5" element.
    if (scale)
        content = {Node::element(QStringLiteral("size:") + formatScale(*scale), {}, std::move(content))};
    if (color)
        content = {Node::element(QStringLiteral("color:") + *color, {}, std::move(content))};
    for (Node& node : content)
        parser.addNode(std::move(node));
    return true;
}

// The underlined text is one line (".+?" of ECMAScript), so "</u>" must close on the start's line.
UnderlineSyntax::UnderlineSyntax()
    : InlineSyntax(underlinePattern(), QLatin1Char('<'), QStringLiteral("</u>"), Closing::onStartLine)
{
}

bool UnderlineSyntax::onMatch(InlineParser& parser, const QRegularExpressionMatch& match) const
{
    parser.addNode(Node::element(QStringLiteral("u"), {}, parser.parseNested(match.captured(1))));
    return true;
}

InlineSyntaxList htmlInlineSyntaxes()
{
    return {std::make_shared<StyleSpanSyntax>(), std::make_shared<UnderlineSyntax>()};
}

QString formatScale(double scale)
{
    if (std::isnan(scale))
        return QStringLiteral("NaN");
    if (std::isinf(scale))
        return scale > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Whole numbers are written here without a decimal point, so 2.0 gives "2". From 1e21 on they
    // go to the exponent form below.
    if (scale == std::trunc(scale) && std::fabs(scale) < 1e21)
        return QString::number(scale, 'f', 0);
    // Shortest round-trip digits, written the ECMAScript way (no exponent from 1e-6 up to 1e21).
    QString text = QString::number(scale, 'g', QLocale::FloatingPointShortest);
    // The 'g' format switches to an exponent earlier than ECMAScript does: 0.00001 comes out as
    // "1e-05" and is written again in fixed form as "0.00001".
    if (text.contains(QLatin1Char('e'))) {
        const double magnitude = std::fabs(scale);
        if (magnitude >= 1e-6 && magnitude < 1e21) {
            text = QString::number(scale, 'f', QLocale::FloatingPointShortest);
        } else {
            // ECMAScript writes "1e-7" / "1.5e+21": no leading zeros in the exponent, "+" kept.
            const int e = text.indexOf(QLatin1Char('e'));
            QString mantissa = text.left(e);
            QString exponent = text.mid(e + 1);
            const QChar sign = exponent.at(0) == QLatin1Char('-') ? QLatin1Char('-') : QLatin1Char('+');
            if (exponent.at(0) == QLatin1Char('-') || exponent.at(0) == QLatin1Char('+'))
                exponent.remove(0, 1);
            // Qt pads the exponent to two digits, so "1e-07" becomes "1e-7". The size check keeps
            // the last digit.
            while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
                exponent.remove(0, 1);
            text = mantissa + QLatin1Char('e') + sign + exponent;
        }
    }
    return text;
}

QStringList collectStyleTags(const NodeList& nodes)
{
    QStringList tags;
    collect(nodes, tags);
    return tags;
}

} // namespace velumo
