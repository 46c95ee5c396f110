// Writing blocks and spans as Markdown (serializeBlocks, serializeInline).
//
// The writer's one rule: what it writes reads back as the same blocks and spans. Inline text is first laid
// out as units (a character of text, a line break, or fixed Markdown: a delimiter, a code span, a wiki link,
// raw Markdown), with marks opened and closed as a stack so that marks shared by neighbouring spans are
// written once ("**a *b* c**"). Then the places where Markdown would read the text differently are mended:
// blanks and line breaks that reading would drop at the ends of the text and blanks at the ends of its
// lines are left out, a character that would start a block, or would keep a delimiter from opening or
// closing, is escaped or written as a numeric character reference ("&#97;"), and a line break that cannot
// stand as one (next to a delimiter or another break, inside a colour or underline span, whose syntax
// holds one line) is written as a reference too.
//
// List items are written with their list's marker, so that lists side by side stay apart and each counts
// from its own first number; an empty item whose nested item follows is written on one line with it.

#include "markdown/wysiwyg/blocks.h"
#include "markdown/wysiwyg/blocks_p.h"

#include "kit/text/text.h"
#include "markdown/style_syntax.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace velumo {

namespace {

constexpr char16_t kLineSeparator = 0x2028;

bool isAsciiPunctuation(char32_t c)
{
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

QString reference(char32_t c)
{
    return QStringLiteral("&#") + QString::number(uint(c)) + QLatin1Char(';');
}

QString fromCodePoint(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// Whether text[at] ("&") begins what Markdown reads as a character reference: "&name;", "&#digits;" or
// "&#xhex;". The name need not be a known one: escaping a little too much is harmless.
bool startsReference(QStringView text, int at)
{
    int i = at + 1;
    const int n = text.size();
    if (i < n && text.at(i) == QLatin1Char('#')) {
        ++i;
        const bool hex = i < n && (text.at(i) == QLatin1Char('x') || text.at(i) == QLatin1Char('X'));
        if (hex)
            ++i;
        const int start = i;
        while (i < n && i - start < 8 && (hex ? isHexDigit(text.at(i)) : text.at(i).isDigit()))
            ++i;
        return i > start && i < n && text.at(i) == QLatin1Char(';');
    }
    const int start = i;
    while (i < n && i - start < 32 && isAsciiAlnum(text.at(i)))
        ++i;
    return i > start && i < n && text.at(i) == QLatin1Char(';');
}

// Backslashes before "\" and punctuation, "&" kept from starting a reference: a destination or an info
// string whose text, once read, is exactly `text`.
QString escapeLinkText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') || (c == QLatin1Char('&') && startsReference(text, i)))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// ---- Inline layout -------------------------------------------------------------------------------------

enum class Context {
    // Paragraphs and quotes: lines may break.
    block,
    // List items: lines may break, and a blank line parts the item's paragraphs.
    item,
    // Headings and table cells: one line.
    heading,
    cell,
    // An image's alt text, after "![": plain text on one line whose breaks are written as references.
    alt,
};

// In the order in which marks that end together open: a link outside emphasis ("[**a**](u)"), so that the
// emphasis delimiters stand between brackets, where they can always open and close.
enum class MarkKind { style, underline, link, bold, italic, strike };

struct Mark {
    MarkKind kind;
    // The link target, or the style attribute of a colour and size span.
    QString value;
    // Once opened: the delimiter character of bold and italic, "*" or "_".
    QChar delimiter = QLatin1Char('*');
    bool operator==(const Mark& other) const { return kind == other.kind && value == other.value; }
};

QString styleValue(const Span& span)
{
    QStringList parts;
    if (span.color)
        parts.append(QStringLiteral("color:") + *span.color);
    if (span.size)
        parts.append(QStringLiteral("font-size:") + formatScale(*span.size) + QStringLiteral("em"));
    return parts.join(QLatin1Char(';'));
}

QList<Mark> marksOf(const Span& span)
{
    QList<Mark> marks;
    if (span.color || span.size)
        marks.append({MarkKind::style, styleValue(span)});
    if (span.underline)
        marks.append({MarkKind::underline, {}});
    if (span.bold)
        marks.append({MarkKind::bold, {}});
    if (span.italic)
        marks.append({MarkKind::italic, {}});
    if (span.strike)
        marks.append({MarkKind::strike, {}});
    if (span.href)
        marks.append({MarkKind::link, *span.href});
    return marks;
}

struct Unit {
    enum class Kind { text, lineBreak, fixed };
    Kind kind = Kind::text;
    // A text character, or for a line break "\n" (soft) or U+2028 (hard).
    char32_t ch = 0;
    // Fixed Markdown: a mark's delimiter, a code span, a wiki link or raw Markdown.
    QString markup;
    // For "*", "_" and "~" delimiters: the character; whether the delimiter opens or closes its mark.
    QChar delimiter;
    bool opens = false;
    bool closes = false;
    // Fixed: raw Markdown, written as the user's file had it.
    bool raw = false;
    // A line break inside a colour or underline span, whose syntax holds one line.
    bool singleLine = false;
    // A line break inside any mark, which a paragraph break would end.
    bool insideMark = false;
    // A text character or line break written as a numeric character reference.
    bool encoded = false;
    // A text character written after a backslash because it would start a block.
    bool escaped = false;
    // A line break written as one.
    bool literal = false;
};

bool isDelimiter(const Unit& unit)
{
    return unit.kind == Unit::Kind::fixed && !unit.delimiter.isNull();
}

// The Markdown of a wiki link span. The link syntax holds no "[", "]" or line break in its target or text,
// and no "|" or "\" in its target: those are dropped (line breaks become blanks), and the blanks around
// either are trimmed as reading would. A span whose target holds nothing then is written as its text.
std::optional<QString> wikiMarkdown(const Span& span)
{
    const auto clean = [](QString text, bool target) {
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QChar(kLineSeparator), QLatin1Char(' '));
        text.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        if (target)
            text.remove(QLatin1Char('|')).remove(QLatin1Char('\\'));
        return kit::trimJs(text);
    };
    const QString target = clean(*span.wikiTarget, true);
    if (target.isEmpty())
        return std::nullopt;
    const QString text = clean(span.text, false);
    if (text.isEmpty() || text == target)
        return QStringLiteral("[[") + target + QStringLiteral("]]");
    return QStringLiteral("[[") + target + QLatin1Char('|') + text + QStringLiteral("]]");
}

int longestBacktickRun(const QString& text)
{
    int longest = 0;
    int run = 0;
    for (const QChar c : text) {
        run = c == QLatin1Char('`') ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// A code span whose delimiter is longer than any backtick run inside it. Reading strips one blank from
// each end when both ends are blank (and the text is not all blanks) and pads against a backtick at an
// end: a blank is added to each end in exactly those cases.
QString codeSpan(const QString& text)
{
    const QString fence(longestBacktickRun(text) + 1, QLatin1Char('`'));
    const bool edgeTick = text.startsWith(QLatin1Char('`')) || text.endsWith(QLatin1Char('`'));
    const bool edgeBlanks = text.size() >= 2 && text.startsWith(QLatin1Char(' ')) && text.endsWith(QLatin1Char(' '))
        && text.count(QLatin1Char(' ')) != text.size();
    const QString inner = edgeTick || edgeBlanks ? QLatin1Char(' ') + text + QLatin1Char(' ') : text;
    return fence + inner + fence;
}

class InlineWriter {
public:
    InlineWriter(const Spans& spans, Context context) : m_context(context) { layOut(normalize(spans)); }

    QString write()
    {
        if (dropsEdges())
            dropTextEdges();
        decideLineBreaks();
        mendLines();
        mendDelimiters();
        QString out;
        out.reserve(int(m_units.size()) + 16);
        for (int i = 0; i < int(m_units.size()); ++i)
            output(i, out);
        return out;
    }

private:
    // ---- Laying out -----------------------------------------------------------------------------------

    void layOut(const Spans& spans)
    {
        QList<QList<Mark>> spanMarks;
        for (const Span& span : spans)
            spanMarks.append(marksOf(span));
        QList<Mark> stack;
        for (int i = 0; i < spans.size(); ++i) {
            const QList<Mark>& marks = spanMarks[i];
            int keep = 0;
            while (keep < stack.size() && marks.contains(stack[keep]))
                ++keep;
            while (stack.size() > keep)
                addMark(stack.takeLast(), false);
            QList<Mark> opening;
            for (const Mark& mark : marks) {
                if (!stack.contains(mark))
                    opening.append(mark);
            }
            // A mark that lasts longer opens outside one that ends sooner, so that it need not be closed
            // and opened again where the shorter one ends.
            const auto extent = [&](const Mark& mark) {
                int end = i;
                while (end < spans.size() && spanMarks[end].contains(mark))
                    ++end;
                return end;
            };
            std::stable_sort(opening.begin(), opening.end(), [&](const Mark& a, const Mark& b) {
                const int ea = extent(a);
                const int eb = extent(b);
                return ea != eb ? ea > eb : int(a.kind) < int(b.kind);
            });
            for (Mark mark : opening) {
                mark.delimiter = emphasisDelimiter(stack);
                addMark(mark, true);
                stack.append(mark);
            }
            m_singleLine = std::any_of(stack.begin(), stack.end(), [](const Mark& mark) {
                return mark.kind == MarkKind::style || mark.kind == MarkKind::underline;
            });
            m_insideMark = !stack.isEmpty();
            addContent(spans[i]);
        }
        while (!stack.isEmpty())
            addMark(stack.takeLast(), false);
    }

    // The delimiter character for bold or italic opening now: "*", or "_" where "*" could pair with the
    // wrong delimiter. Opening together with the outer mark, it joins the outer mark's run ("***x***").
    // Opening later inside bold or italic, it is the other character than the outer mark's, so that an
    // inner delimiter that could also close never closes the outer mark. Right after a "*" or "_" that
    // closes, it is the other character, so that the two do not form one run that closes and opens (which
    // may pair wrongly by the "multiple of three" rule).
    QChar emphasisDelimiter(const QList<Mark>& stack) const
    {
        const auto other = [](QChar c) { return c == QLatin1Char('*') ? QLatin1Char('_') : QLatin1Char('*'); };
        if (!m_units.empty() && isDelimiter(m_units.back()) && m_units.back().opens
            && m_units.back().delimiter != QLatin1Char('~'))
            return m_units.back().delimiter;
        for (const Mark& open : stack) {
            if (open.kind == MarkKind::bold || open.kind == MarkKind::italic)
                return other(open.delimiter);
        }
        if (!m_units.empty() && isDelimiter(m_units.back()) && m_units.back().closes
            && m_units.back().delimiter != QLatin1Char('~'))
            return other(m_units.back().delimiter);
        return QLatin1Char('*');
    }

    // Writes the Markdown that opens (or closes) a mark.
    void addMark(const Mark& mark, bool opens)
    {
        switch (mark.kind) {
        case MarkKind::style:
            addFixed(opens ? QStringLiteral("<span style=\"") + mark.value + QStringLiteral("\">") : QStringLiteral("</span>"));
            break;
        case MarkKind::underline:
            addFixed(opens ? QStringLiteral("<u>") : QStringLiteral("</u>"));
            break;
        case MarkKind::bold:
            addDelimiter(QString(2, mark.delimiter), opens);
            break;
        case MarkKind::italic:
            addDelimiter(QString(mark.delimiter), opens);
            break;
        case MarkKind::strike:
            addDelimiter(QStringLiteral("~~"), opens);
            break;
        case MarkKind::link:
            addFixed(opens ? QStringLiteral("[") : QStringLiteral("](") + markdownDestination(mark.value) + QLatin1Char(')'));
            break;
        }
    }

    void addFixed(const QString& markup, bool raw = false)
    {
        Unit unit;
        unit.kind = Unit::Kind::fixed;
        unit.markup = markup;
        unit.raw = raw;
        m_units.push_back(unit);
    }

    void addDelimiter(const QString& markup, bool opens)
    {
        addFixed(markup);
        m_units.back().delimiter = markup.at(0);
        m_units.back().opens = opens;
        m_units.back().closes = !opens;
    }

    void addBreak(char32_t ch)
    {
        if (m_context == Context::heading || m_context == Context::cell) {
            // A heading or a cell is one line: its breaks are written as blanks.
            addText(U' ');
            return;
        }
        Unit unit;
        unit.kind = Unit::Kind::lineBreak;
        unit.ch = ch;
        unit.singleLine = m_singleLine || m_context == Context::alt;
        unit.insideMark = m_insideMark;
        m_units.push_back(unit);
    }

    void addText(char32_t ch)
    {
        Unit unit;
        unit.ch = ch;
        // A carriage return would end the line when the page is read. A "]" before ":" is a reference, even
        // escaped: the block reader and the splitter take "[…]:" at the start of a line for a definition.
        unit.encoded = ch == U'\r';
        if (ch == U':' && !m_units.empty() && m_units.back().kind == Unit::Kind::text && m_units.back().ch == U']')
            m_units.back().encoded = true;
        m_units.push_back(unit);
    }

    QString oneLine(QString text) const
    {
        if (m_context == Context::heading || m_context == Context::cell)
            text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QChar(kLineSeparator), QLatin1Char(' '));
        return text;
    }

    void addContent(const Span& span)
    {
        if (span.wikiTarget) {
            if (const auto wiki = wikiMarkdown(span)) {
                addFixed(*wiki);
                return;
            }
            Span plainSpan = span;
            plainSpan.wikiTarget.reset();
            addContent(plainSpan);
            return;
        }
        if (span.rawMarkdown) {
            addFixed(oneLine(span.text), true);
            return;
        }
        if (span.code) {
            // A code span holds no line feed (reading turns one into a blank): the code is written as one
            // span per line, with the line breaks between them.
            const QStringList lines = oneLine(span.text).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    addBreak(U'\n');
                if (!lines[i].isEmpty())
                    addFixed(codeSpan(lines[i]));
            }
            return;
        }
        const QVector<uint> chars = span.text.toUcs4();
        for (const uint ch : chars) {
            if (ch == '\n' || ch == kLineSeparator)
                addBreak(ch);
            else
                addText(ch);
        }
    }

    // ---- Line breaks and lines ------------------------------------------------------------------------

    // Paragraphs, quotes, list items and headings: blanks and line breaks that reading drops at the ends of
    // the text, and blanks at the ends of a line, are left out rather than written as character references
    // (a blank left at the end of a line split in two, a line break typed at the end). Marks' delimiters
    // at an end are looked past: "**a **" is written "**a**".
    bool dropsEdges() const
    {
        return m_context == Context::block || m_context == Context::item || m_context == Context::heading;
    }

    bool isOpening(const Unit& unit) const { return isDelimiter(unit) && unit.opens; }
    bool isClosing(const Unit& unit) const { return isDelimiter(unit) && unit.closes; }

    void dropTextEdges()
    {
        const auto droppable = [&](const Unit& unit) { return unit.kind == Unit::Kind::lineBreak || isSpaceOrTab(unit); };
        for (int i = 0; i < int(m_units.size());) {
            if (isOpening(m_units[i]))
                ++i;
            else if (droppable(m_units[i]))
                m_units.erase(m_units.begin() + i);
            else
                break;
        }
        for (int i = int(m_units.size()) - 1; i >= 0; --i) {
            if (isClosing(m_units[i]))
                continue;
            if (!droppable(m_units[i]))
                break;
            m_units.erase(m_units.begin() + i);
        }
        dropEmptyMarks();
    }

    // Marks left around nothing once their blanks were dropped ("** **") are left out too.
    void dropEmptyMarks()
    {
        for (int i = 0; i + 1 < int(m_units.size());) {
            if (isOpening(m_units[i]) && isClosing(m_units[i + 1]) && m_units[i].markup == m_units[i + 1].markup) {
                m_units.erase(m_units.begin() + i, m_units.begin() + i + 2);
                i = std::max(0, i - 1);
            } else {
                ++i;
            }
        }
    }

    // The blanks at both ends of every line that holds more than blanks and delimiters.
    void dropLineEdges()
    {
        const int n = int(m_units.size());
        std::vector<bool> dropped(std::size_t(n), false);
        for (int start = 0; start <= n;) {
            int end = start;
            while (end < n && !(m_units[end].kind == Unit::Kind::lineBreak && m_units[end].literal))
                ++end;
            const bool content = std::any_of(m_units.begin() + start, m_units.begin() + end,
                                             [&](const Unit& unit) { return !isSpaceOrTab(unit) && !isDelimiter(unit); });
            for (int i = start; content && i < end && (isOpening(m_units[i]) || isSpaceOrTab(m_units[i])); ++i)
                dropped[std::size_t(i)] = isSpaceOrTab(m_units[i]);
            for (int i = end - 1; content && i >= start && (isClosing(m_units[i]) || isSpaceOrTab(m_units[i])); --i)
                dropped[std::size_t(i)] = isSpaceOrTab(m_units[i]);
            start = end + 1;
        }
        int kept = 0;
        for (int i = 0; i < n; ++i) {
            if (!dropped[std::size_t(i)])
                m_units[std::size_t(kept++)] = m_units[std::size_t(i)];
        }
        m_units.resize(std::size_t(kept));
        dropEmptyMarks();
    }

    void decideLineBreaks()
    {
        const int n = int(m_units.size());
        if (m_context == Context::item)
            decideParagraphBreaks();
        for (int i = 0; i < n; ++i) {
            Unit& unit = m_units[i];
            if (unit.kind != Unit::Kind::lineBreak || unit.literal)
                continue;
            if (!unit.singleLine && mayBreakBetween(i, i))
                unit.literal = true;
        }
        for (Unit& unit : m_units) {
            if (unit.kind == Unit::Kind::lineBreak && !unit.literal)
                unit.encoded = true;
        }
    }

    // Whether line breaks from unit i to unit j stand as breaks: only between content on both sides. Not at
    // either end (a trailing break is dropped, a leading one ends the block), not next to another (a blank
    // line ends the paragraph), not inside a delimiter pair's edge (a delimiter next to a break neither
    // opens nor closes), not before what would start a fence or interrupt the paragraph with an HTML block
    // at the start of a line (inline tags such as "<kbd>" and "<a …>" do not), and not after raw HTML that
    // would stand alone on the text's first line, which would open an HTML block there.
    bool mayBreakBetween(int i, int j) const
    {
        if (i == 0 || j + 1 >= int(m_units.size()))
            return false;
        const Unit& before = m_units[i - 1];
        const Unit& after = m_units[j + 1];
        if ((before.kind == Unit::Kind::lineBreak && before.literal) || (isDelimiter(before) && before.opens)
            || after.kind == Unit::Kind::lineBreak || (isDelimiter(after) && after.closes))
            return false;
        if (after.kind == Unit::Kind::fixed
            && (after.markup.startsWith(QStringLiteral("```"))
                || (after.raw && kit::markdown::opensHtmlBlock(after.markup, true))))
            return false;
        return !(before.raw && i == 1 && kit::markdown::opensHtmlBlock(before.markup, false));
    }

    // Two line feeds between the text of a list item, outside every mark, are a blank line that starts the
    // item's next paragraph.
    void decideParagraphBreaks()
    {
        const int n = int(m_units.size());
        for (int i = 0; i + 1 < n; ++i) {
            Unit& first = m_units[i];
            Unit& second = m_units[i + 1];
            const auto isFeed = [](const Unit& unit) {
                return unit.kind == Unit::Kind::lineBreak && unit.ch == U'\n' && !unit.insideMark && !unit.singleLine;
            };
            if (!isFeed(first) || !isFeed(second) || !mayBreakBetween(i, i + 1))
                continue;
            first.literal = true;
            second.literal = true;
            ++i;
        }
    }

    bool isSpaceOrTab(const Unit& unit) const
    {
        return unit.kind == Unit::Kind::text && !unit.encoded && (unit.ch == U' ' || unit.ch == U'\t');
    }

    // Blanks that reading trims at the ends of a line, a line of blanks (which would end the paragraph or
    // the splitter's block), and for paragraphs, text that would start another block.
    void mendLines()
    {
        if (dropsEdges())
            dropLineEdges();
        const int n = int(m_units.size());
        int start = 0;
        while (start <= n) {
            int end = start;
            while (end < n && !(m_units[end].kind == Unit::Kind::lineBreak && m_units[end].literal))
                ++end;
            mendLine(start, end);
            start = end + 1;
        }
    }

    void mendLine(int start, int end)
    {
        // Nothing trims the alt text inside its brackets.
        if (start >= end || m_context == Context::alt)
            return;
        if (isSpaceOrTab(m_units[start]))
            m_units[start].encoded = true;
        if (isSpaceOrTab(m_units[end - 1]))
            m_units[end - 1].encoded = true;
        bool blank = true;
        for (int i = start; i < end && blank; ++i) {
            const Unit& unit = m_units[i];
            blank = unit.kind == Unit::Kind::text && !unit.encoded && kit::isBlank(unit.ch);
        }
        if (blank)
            m_units[start].encoded = true;

        // Only a line that begins with one of "#-+=|:" or a digit can start a block, only a heading that
        // ends with "#" can lose it.
        const Unit& first = m_units[start];
        const Unit& last = m_units[end - 1];
        const bool mayStartBlock = (m_context == Context::block || m_context == Context::item)
            && first.kind == Unit::Kind::text && !first.encoded
            && first.ch < 0x80 && QStringView(u"#-+=|:0123456789").contains(QChar(char16_t(first.ch)));
        const bool mayClose = m_context == Context::heading && last.kind == Unit::Kind::text && !last.encoded
            && last.ch == U'#';
        if (!mayStartBlock && !mayClose)
            return;
        QList<int> offsets;
        const QString line = assemble(start, end, offsets);
        const auto escapeAt = [&](int offset) {
            for (int i = start; i < end; ++i) {
                if (offsets[i - start] == offset && m_units[i].kind == Unit::Kind::text && !m_units[i].encoded) {
                    m_units[i].escaped = true;
                    return;
                }
            }
        };
        if (mayStartBlock) {
            if (const int offset = blockStartOffset(line); offset >= 0)
                escapeAt(offset);
        } else {
            // A run of "#" that ends the heading after a blank (or alone) would read as its closing sequence.
            int run = int(line.size());
            while (run > 0 && line.at(run - 1) == QLatin1Char('#'))
                --run;
            if (run < line.size() && (run == 0 || line.at(run - 1) == QLatin1Char(' ') || line.at(run - 1) == QLatin1Char('\t')))
                escapeAt(run);
        }
    }

    // Where a backslash keeps a line from starting a block (a heading, list item, thematic break, setext
    // underline or table delimiter row), or -1. Quotes, fences, HTML and link definitions cannot start
    // here: their characters are always escaped.
    static int blockStartOffset(const QString& line)
    {
        thread_local const QRegularExpression heading(QStringLiteral("^#{1,6}(?:%1|$)").arg(QLatin1String(kit::kSpaceClass)));
        thread_local const QRegularExpression bullet(QStringLiteral("^[-+](?:[ \\t]|$)"));
        thread_local const QRegularExpression ordered(QStringLiteral("^[0-9]{1,9}([.)])(?:[ \\t]|$)"));
        thread_local const QRegularExpression underline(QStringLiteral("^(?:=+|-+)[ \\t]*$"));
        thread_local const QRegularExpression rule(QStringLiteral("^(?:-[ \\t]*){3,}$"));
        thread_local const QRegularExpression delimiterRow(
            QStringLiteral("^\\|?[ \\t]*:?-+:?[ \\t]*(?:\\|[ \\t]*:?-+:?[ \\t]*)*\\|?[ \\t]*$"));
        if (heading.match(line).hasMatch() || bullet.match(line).hasMatch() || underline.match(line).hasMatch()
            || rule.match(line).hasMatch())
            return 0;
        if (const auto match = ordered.match(line); match.hasMatch())
            return int(match.capturedStart(1));
        if ((line.contains(QLatin1Char('|')) || line.contains(QLatin1Char(':'))) && delimiterRow.match(line).hasMatch())
            return 0;
        return -1;
    }

    // ---- Delimiters -----------------------------------------------------------------------------------

    enum class CharClass { space, punctuation, other };

    static CharClass classOf(char32_t c)
    {
        if (kit::markdown::isFlankingWhitespace(c))
            return CharClass::space;
        return kit::markdown::isFlankingPunctuation(c) ? CharClass::punctuation : CharClass::other;
    }

    // The class of the Markdown character that unit i shows towards its neighbour: its first character
    // (`first`) or its last. A line break written as one, and the start or end of the text, are white space.
    CharClass edgeClass(int i, bool first) const
    {
        if (i < 0 || i >= int(m_units.size()))
            return CharClass::space;
        const Unit& unit = m_units[i];
        switch (unit.kind) {
        case Unit::Kind::lineBreak:
            return unit.literal ? CharClass::space : CharClass::punctuation;
        case Unit::Kind::text:
            return unit.encoded ? CharClass::punctuation : classOf(unit.ch);
        case Unit::Kind::fixed: {
            const QString& markup = unit.markup;
            if (markup.isEmpty())
                return CharClass::space;
            const QVector<uint> chars = (first ? markup.left(2) : markup.right(2)).toUcs4();
            return classOf(first ? chars.first() : chars.last());
        }
        }
        return CharClass::other;
    }

    // Makes unit i show punctuation to its neighbours (a character reference begins with "&" and ends with
    // ";"). Answers whether anything changed.
    bool encode(int i)
    {
        if (i < 0 || i >= int(m_units.size()))
            return false;
        Unit& unit = m_units[i];
        if (unit.kind == Unit::Kind::fixed || unit.encoded)
            return false;
        unit.encoded = true;
        unit.literal = false;
        return true;
    }

    // Each run of "*", "_" or "~" delimiters must be able to do what it is there for: a run that closes a mark
    // must be right-flanking, one that opens a mark left-flanking. Where a neighbour keeps it from that,
    // the neighbour is written as a character reference, which reads as punctuation on both sides.
    void mendDelimiters()
    {
        bool changed = true;
        while (changed) {
            changed = false;
            const int n = int(m_units.size());
            for (int i = 0; i < n;) {
                if (!isDelimiter(m_units[i])) {
                    ++i;
                    continue;
                }
                const QChar c = m_units[i].delimiter;
                int end = i;
                bool opens = false;
                bool closes = false;
                while (end < n && isDelimiter(m_units[end]) && m_units[end].delimiter == c) {
                    opens = opens || m_units[end].opens;
                    closes = closes || m_units[end].closes;
                    ++end;
                }
                const CharClass before = edgeClass(i - 1, false);
                const CharClass after = edgeClass(end, true);
                const bool left = after != CharClass::space
                    && (after != CharClass::punctuation || before != CharClass::other);
                const bool right = before != CharClass::space
                    && (before != CharClass::punctuation || after != CharClass::other);
                if (closes && !right)
                    changed = encode(before == CharClass::space ? i - 1 : end) || changed;
                if (opens && !left)
                    changed = encode(after == CharClass::space ? end : i - 1) || changed;
                // "_" inside a word neither opens nor closes: it needs punctuation on its outer side.
                if (c == QLatin1Char('_') && left && right) {
                    if (closes && after == CharClass::other)
                        changed = encode(end) || changed;
                    if (opens && before == CharClass::other)
                        changed = encode(i - 1) || changed;
                }
                i = end;
            }
        }
    }

    // ---- Output -----------------------------------------------------------------------------------------

    QString assemble(int start, int end, QList<int>& offsets) const
    {
        QString out;
        for (int i = start; i < end; ++i) {
            offsets.append(int(out.size()));
            output(i, out);
        }
        return out;
    }

    bool previousOutputEndsWith(int i, QChar c) const
    {
        if (i <= 0)
            return i == 0 && m_context == Context::alt && c == QLatin1Char('[');
        const Unit& previous = m_units[i - 1];
        if (previous.kind == Unit::Kind::fixed)
            return previous.markup.endsWith(c);
        return previous.kind == Unit::Kind::text && !previous.encoded && previous.ch == c.unicode();
    }

    // Whether text unit i is written after a backslash by the rules that keep characters literal.
    bool needsBackslash(int i) const
    {
        const Unit& unit = m_units[i];
        switch (unit.ch) {
        case U'*':
        case U'_':
        case U'`':
        case U'[':
        case U']':
        case U'<':
        case U'>':
        case U'~':
            return true;
        case U'\\': {
            // A backslash escapes the punctuation after it; before anything else it is itself.
            if (i + 1 >= int(m_units.size()))
                return true;
            const Unit& next = m_units[i + 1];
            return next.kind != Unit::Kind::text || next.encoded || next.escaped || isAsciiPunctuation(next.ch);
        }
        case U'&': {
            QString following = QStringLiteral("&");
            for (int j = i + 1; j < int(m_units.size()) && j <= i + 40; ++j) {
                const Unit& next = m_units[j];
                if (next.kind != Unit::Kind::text || next.encoded || next.escaped)
                    break;
                following += fromCodePoint(next.ch);
            }
            return startsReference(following, 0);
        }
        case U'!':
            // "!" before a link's "[" would make it an image (or an embed before "[[").
            return i + 1 < int(m_units.size()) && m_units[i + 1].kind == Unit::Kind::fixed
                && m_units[i + 1].markup.startsWith(QLatin1Char('['));
        case U'^':
            // "[^" reads as a footnote reference to the block reader.
            return previousOutputEndsWith(i, QLatin1Char('['));
        default:
            return false;
        }
    }

    // Appends the Markdown of unit i.
    void output(int i, QString& out) const
    {
        const Unit& unit = m_units[i];
        switch (unit.kind) {
        case Unit::Kind::fixed:
            out += unit.markup;
            return;
        case Unit::Kind::lineBreak:
            if (unit.encoded)
                out += reference(unit.ch);
            else
                out += unit.ch == U'\n' ? QLatin1String("\n") : QLatin1String("  \n");
            return;
        case Unit::Kind::text:
            if (unit.encoded) {
                out += reference(unit.ch);
                return;
            }
            if (unit.escaped || needsBackslash(i))
                out += QLatin1Char('\\');
            if (QChar::requiresSurrogates(unit.ch)) {
                out += QChar(QChar::highSurrogate(unit.ch));
                out += QChar(QChar::lowSurrogate(unit.ch));
            } else {
                out += QChar(char16_t(unit.ch));
            }
            return;
        }
    }

    Context m_context;
    bool m_singleLine = false;
    bool m_insideMark = false;
    std::vector<Unit> m_units;
};

QString inlineMarkdown(const Spans& spans, Context context)
{
    return InlineWriter(spans, context).write();
}

// ---- Blocks ---------------------------------------------------------------------------------------------

// A fence longer than any run of its character that starts a line of the code. Backticks, unless the
// language holds one (a backtick fence's info string may not).
QString codeFence(const QString& code, const QString& language)
{
    const QChar fenceChar = language.contains(QLatin1Char('`')) ? QLatin1Char('~') : QLatin1Char('`');
    int longest = 0;
    for (const QString& line : code.split(QLatin1Char('\n'))) {
        int start = 0;
        while (start < line.size() && kit::isBlank(line.at(start).unicode()))
            ++start;
        int run = 0;
        while (start + run < line.size() && line.at(start + run) == fenceChar)
            ++run;
        longest = std::max(longest, run);
    }
    return QString(std::max(3, longest + 1), fenceChar);
}

// The info string of a fence: the language's blanks and line breaks would cut it short, and reading
// resolves escapes and references in it.
QString infoString(const QString& language)
{
    QString info = language;
    for (QChar& c : info) {
        if (kit::isBlank(c.unicode()) || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char('-');
    }
    return escapeLinkText(info);
}

// A cell without the blanks and line breaks at the ends of its text. Reading trims them off every cell, so
// they would have to be written as references ("&#32;") and only show the strokes of the writer's typing:
// a blank typed into a new cell, or the one the writer stands after when the page is saved. Text that
// keeps its blanks (code, a link's text, Markdown written verbatim) is left as it is.
Spans trimmedCell(Spans cell)
{
    const auto isEdgeBlank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QChar(kLineSeparator);
    };
    const auto trims = [](const Span& span) { return !span.code && !span.rawMarkdown && !span.href && !span.wikiTarget; };
    while (!cell.isEmpty() && trims(cell.first())) {
        QString& text = cell.first().text;
        qsizetype blanks = 0;
        while (blanks < text.size() && isEdgeBlank(text.at(blanks)))
            ++blanks;
        text.remove(0, blanks);
        if (!text.isEmpty())
            break;
        cell.removeFirst();
    }
    while (!cell.isEmpty() && trims(cell.last())) {
        QString& text = cell.last().text;
        qsizetype end = text.size();
        while (end > 0 && isEdgeBlank(text.at(end - 1)))
            --end;
        text.truncate(end);
        if (!text.isEmpty())
            break;
        cell.removeLast();
    }
    return cell;
}

QString serializeTable(const TableBlock& table)
{
    const auto line = [](const QList<Spans>& cells) -> QString {
        QStringList texts;
        for (const Spans& cell : cells) {
            // A "|" would end the cell; the escaped form reads back as the character (also in code).
            texts.append(inlineMarkdown(trimmedCell(cell), Context::cell).replace(QLatin1Char('|'), QStringLiteral("\\|")));
        }
        return QStringLiteral("| ") + texts.join(QStringLiteral(" | ")) + QStringLiteral(" |");
    };
    QStringList separators;
    for (int i = 0; i < table.header.size(); ++i) {
        const QString align = i < table.aligns.size() ? table.aligns[i] : QString();
        separators.append(align == QLatin1String("left")     ? QStringLiteral(":---")
                              : align == QLatin1String("center") ? QStringLiteral(":---:")
                              : align == QLatin1String("right")  ? QStringLiteral("---:")
                                                                 : QStringLiteral("---"));
    }
    QStringList lines{line(table.header),
                      QStringLiteral("| ") + separators.join(QStringLiteral(" | ")) + QStringLiteral(" |")};
    for (const auto& row : table.rows)
        lines.append(line(row));
    return lines.join(QLatin1Char('\n'));
}

// Where a list item stands among the lists of its blocks: the marker it is written with, whether it begins
// its list, and whether another list stood right before that one at its depth.
struct ListPlace {
    QChar marker;
    bool first = true;
    bool afterList = false;
};

// Items at one depth belong to one list while they have its marker (ordered items their "." or ")",
// bullets and tasks their "-", "*" or "+"); an item with another marker starts a list, as the editor
// shows it. A list the writer made (no marker) is written with "-" or ".", or with another marker of
// its kind where that would join it to the list right before or after it (on the page too: the
// neighbours' markers): it never joins its neighbour.
QList<ListPlace> listPlaces(const Blocks& blocks, const ListNeighbours& neighbours)
{
    struct List {
        bool ordered = false;
        QChar marker;
        int before = -1;
        int after = -1;
        QChar written;
        // The markers of the lists beside it on the page, outside the blocks.
        QChar pageBefore;
        QChar pageAfter;
    };
    std::vector<List> lists;
    std::vector<int> listOf(std::size_t(blocks.size()), -1);
    QHash<int, int> open;
    for (int i = 0; i < blocks.size(); ++i) {
        const auto* item = std::get_if<ListItem>(&blocks[i]);
        if (!item) {
            open.clear();
            continue;
        }
        for (auto it = open.begin(); it != open.end();)
            it = it.key() > item->indent ? open.erase(it) : std::next(it);
        const bool ordered = item->kind == ListKind::ordered;
        const QChar marker = QLatin1String(ordered ? ".)" : "-*+").contains(item->marker) ? item->marker : QChar();
        const auto current = open.constFind(item->indent);
        if (current != open.constEnd() && lists[std::size_t(*current)].ordered == ordered
            && lists[std::size_t(*current)].marker == marker) {
            listOf[std::size_t(i)] = *current;
            continue;
        }
        List list{ordered, marker, current != open.constEnd() ? *current : -1, -1, marker, {}, {}};
        if (list.before >= 0)
            lists[std::size_t(list.before)].after = int(lists.size());
        open.insert(item->indent, int(lists.size()));
        listOf[std::size_t(i)] = int(lists.size());
        lists.push_back(list);
    }
    if (!blocks.isEmpty() && std::holds_alternative<ListItem>(blocks.first()) && std::get<ListItem>(blocks.first()).indent == 0)
        lists[std::size_t(listOf.front())].pageBefore = neighbours.before;
    if (!blocks.isEmpty() && std::holds_alternative<ListItem>(blocks.last()) && open.contains(0))
        lists[std::size_t(open.value(0))].pageAfter = neighbours.after;
    for (List& list : lists) {
        if (!list.written.isNull())
            continue;
        const QChar before = list.before >= 0 ? lists[std::size_t(list.before)].written : list.pageBefore;
        const QChar after = list.after >= 0 ? lists[std::size_t(list.after)].marker : list.pageAfter;
        for (const QChar candidate : QLatin1String(list.ordered ? ".)" : "-*+")) {
            if (candidate != before && candidate != after) {
                list.written = candidate;
                break;
            }
        }
        if (list.written.isNull())
            list.written = list.ordered ? QLatin1Char('.') : QLatin1Char('-');
    }
    QList<ListPlace> places;
    places.reserve(blocks.size());
    std::vector<bool> started(lists.size(), false);
    for (int i = 0; i < blocks.size(); ++i) {
        const int list = listOf[std::size_t(i)];
        if (list < 0) {
            places.append(ListPlace());
            continue;
        }
        const List& of = lists[std::size_t(list)];
        places.append({of.written, !started[std::size_t(list)], of.before >= 0});
        started[std::size_t(list)] = true;
    }
    return places;
}

class Writer {
public:
    // The number written for the last ordered list item.
    int lastNumber() const { return m_lastNumber; }
    // The last list item stands after a blank line: it starts a list after another list at its depth
    // (where the two stood apart by one as written, or must), or it follows an item of its own loose list.
    bool blankLineBefore() const { return m_blankLineBefore; }

    // A list item is written at its place among the lists.
    QString write(const Block& block, const ListPlace& place)
    {
        if (!std::holds_alternative<ListItem>(block))
            m_numbers.clear();
        if (const auto* paragraph = std::get_if<Paragraph>(&block))
            return serializeInline(paragraph->spans);
        if (const auto* heading = std::get_if<Heading>(&block))
            return QString(heading->level, QLatin1Char('#')) + QLatin1Char(' ')
                + inlineMarkdown(heading->spans, Context::heading);
        if (const auto* raw = std::get_if<RawBlock>(&block))
            return raw->source;
        if (const auto* image = std::get_if<ImageBlock>(&block))
            return markdownImage(image->source, image->alt);
        if (std::holds_alternative<Rule>(block))
            return QStringLiteral("---");
        if (const auto* table = std::get_if<TableBlock>(&block))
            return serializeTable(*table);
        if (const auto* code = std::get_if<CodeBlock>(&block)) {
            const QString fence = codeFence(code->text, code->language);
            return fence + infoString(code->language) + QLatin1Char('\n') + code->text + QLatin1Char('\n') + fence;
        }
        if (const auto* quote = std::get_if<Quote>(&block))
            return QStringLiteral("> ") + serializeInline(quote->spans).replace(QLatin1Char('\n'), QStringLiteral("\n> "));
        return writeItem(std::get<ListItem>(block), place);
    }

private:
    QString writeItem(const ListItem& item, const ListPlace& place)
    {
        const int depth = item.indent;
        for (auto it = m_numbers.begin(); it != m_numbers.end();)
            it = it.key() > depth ? m_numbers.erase(it) : std::next(it);
        // An ordered item counts on from the item before it in its list; the first of a list has its own
        // number, as the editor shows it.
        const int number = place.first ? item.number : m_numbers.value(depth) + 1;
        // An ordered item not numbered 1 cannot interrupt the item before it: it would continue its text.
        m_blankLineBefore = (place.first && place.afterList && (depth == 0 || (item.kind == ListKind::ordered && number != 1)))
            || (!place.first && item.loose);
        m_numbers.insert(depth, number);
        m_lastNumber = number;

        QString marker = item.kind == ListKind::ordered ? QString::number(number) + place.marker : QString(place.marker);
        if (item.kind == ListKind::task)
            marker += item.checked ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
        marker += QLatin1Char(' ');
        for (auto it = m_columns.begin(); it != m_columns.end();)
            it = it.key() >= depth ? m_columns.erase(it) : std::next(it);
        const int lead = depth == 0 ? 0 : m_columns.value(depth - 1, 2 * depth);
        // A task item's text starts after "- ": "[ ] " is part of it. Nesting deeper than that column
        // by four or more would turn the nested items into indented code.
        const int column = lead + (item.kind == ListKind::task ? 2 : int(marker.size()));
        m_columns.insert(depth, column);

        // Lines after the first are indented to the item's text; the blank line between paragraphs stays
        // empty.
        QStringList lines = inlineMarkdown(item.spans, Context::item).split(QLatin1Char('\n'));
        for (int i = 1; i < lines.size(); ++i) {
            if (!lines[i].isEmpty())
                lines[i].prepend(QString(column, QLatin1Char(' ')));
        }
        return QString(lead, QLatin1Char(' ')) + marker + lines.join(QLatin1Char('\n'));
    }

    QHash<int, int> m_numbers;
    QHash<int, int> m_columns;
    int m_lastNumber = 0;
    bool m_blankLineBefore = false;
};

// Whether an item is written without text: it has none, or only blanks and line breaks, which are left out.
bool isEmptyItem(const ListItem& item)
{
    if (item.kind == ListKind::task)
        return false;
    return std::all_of(item.spans.begin(), item.spans.end(), [](const Span& span) {
        const bool plainText = !span.code && !span.rawMarkdown && !span.wikiTarget && !span.href && !span.underline
            && !span.color && !span.size;
        return plainText && std::all_of(span.text.begin(), span.text.end(), [](QChar c) {
                   return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QChar(kLineSeparator);
               });
    });
}

// Whether a list item written as `text` must stand after a blank line rather than a line feed: nested under
// an item with text, it would otherwise have to interrupt that item's paragraph, which an empty item and an
// ordered item not numbered 1 cannot do (the line would continue the paragraph). An empty item that holds
// its nested item on its own line is not empty there.
bool needsBlankLineBefore(const ListItem& item, int number, const ListItem& previous, bool holdsNestedItem)
{
    if (item.indent <= previous.indent || isEmptyItem(previous))
        return false;
    const bool empty = isEmptyItem(item) && !holdsNestedItem;
    return empty || (item.kind == ListKind::ordered && number != 1);
}

// For each block, whether it is a list item written on the line of the empty item before it, which it
// begins ("- - item"): nested one level deeper, and not itself empty unless its own nested item follows on
// the line too (a line of markers alone could read as a rule).
QList<bool> onParentLines(const Blocks& blocks)
{
    QList<bool> onLine;
    for (int i = 0; i < blocks.size(); ++i)
        onLine.append(false);
    for (int i = int(blocks.size()) - 1; i > 0; --i) {
        const auto* parent = std::get_if<ListItem>(&blocks[i - 1]);
        const auto* item = std::get_if<ListItem>(&blocks[i]);
        if (!parent || !item || !isEmptyItem(*parent) || item->indent != parent->indent + 1)
            continue;
        const bool holdsText = !isEmptyItem(*item);
        onLine[i] = holdsText || (i + 1 < blocks.size() && onLine[i + 1]);
    }
    return onLine;
}

} // namespace

QString markdownDestination(const QString& destination, bool keepPercentEscapes)
{
    QString text = destination;
    if (keepPercentEscapes) {
        // Reading decodes percent-escapes: a "%" that would start one is written as one itself.
        for (int i = int(text.size()) - 3; i >= 0; --i) {
            if (text.at(i) == QLatin1Char('%') && isHexDigit(text.at(i + 1)) && isHexDigit(text.at(i + 2)))
                text.insert(i + 1, QStringLiteral("25"));
        }
    }
    int depth = 0;
    bool balanced = true;
    bool plain = !text.isEmpty() && !text.startsWith(QLatin1Char('<'));
    for (const QChar c : text) {
        if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth < 0) {
            balanced = false;
        } else if (kit::isBlank(c.unicode()) || c.unicode() < 0x20) {
            plain = false;
        }
    }
    const QString escaped = escapeLinkText(text);
    if (plain && balanced && depth == 0)
        return escaped;
    QString bracketed;
    for (int i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped.at(i);
        if (c == QLatin1Char('<') || c == QLatin1Char('>'))
            bracketed += QLatin1Char('\\');
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            bracketed += QStringLiteral("%0") + (c == QLatin1Char('\n') ? QLatin1Char('A') : QLatin1Char('D'));
        else
            bracketed += c;
    }
    return QLatin1Char('<') + bracketed + QLatin1Char('>');
}

QString markdownImage(const QString& source, const QString& alt)
{
    if (source.startsWith(QLatin1String("[["))) {
        // An embed holds its alt text as its caption: written from the target and the alt text, so that an
        // edited alt text is kept (and one equal to the target, or none, leaves the caption out).
        if (!source.endsWith(QLatin1String("]]")))
            return QLatin1Char('!') + source;
        const QString target = source.mid(2, source.size() - 4).section(QLatin1Char('|'), 0, 0);
        Span caption;
        caption.text = alt;
        caption.wikiTarget = target;
        const std::optional<QString> embed = wikiMarkdown(caption);
        return embed ? QLatin1Char('!') + *embed : QLatin1Char('!') + source;
    }
    Span altText;
    altText.text = alt;
    // The alt text is the plain text of the image's description: written as escaped text whose line breaks
    // are references, so that nothing in it reads as Markdown or ends the line.
    const QString written = InlineWriter({altText}, Context::alt).write();
    return QStringLiteral("![") + written + QStringLiteral("](") + markdownDestination(source, true) + QLatin1Char(')');
}

QString serializeInline(const Spans& spans)
{
    return inlineMarkdown(spans, Context::block);
}

QString serializeBlocks(const Blocks& blocks, const ListNeighbours& neighbours)
{
    Writer writer;
    const QList<ListPlace> places = listPlaces(blocks, neighbours);
    const QList<bool> onParentLine = onParentLines(blocks);
    QString out;
    for (int i = 0; i < blocks.size(); ++i) {
        const Block& block = blocks[i];
        const QString text = writer.write(block, places[i]);
        if (onParentLine[i]) {
            // Its lead is the parent's marker.
            int lead = 0;
            while (lead < text.size() && text.at(lead) == QLatin1Char(' '))
                ++lead;
            out += QStringView(text).mid(lead);
            continue;
        }
        if (i > 0) {
            const Block& previous = blocks[i - 1];
            const auto* previousImage = std::get_if<ImageBlock>(&previous);
            const auto* image = std::get_if<ImageBlock>(&block);
            const auto* previousItem = std::get_if<ListItem>(&previous);
            const auto* item = std::get_if<ListItem>(&block);
            if (previousItem && item)
                out += writer.blankLineBefore()
                        || needsBlankLineBefore(*item, writer.lastNumber(), *previousItem,
                                                i + 1 < blocks.size() && onParentLine[i + 1])
                    ? QStringLiteral("\n\n")
                    : QStringLiteral("\n");
            else if ((previousImage && previousImage->tightAfter) || (image && image->tightBefore))
                out += QLatin1Char('\n');
            else if (std::holds_alternative<Quote>(previous) && std::holds_alternative<Quote>(block))
                out += QStringLiteral("\n>\n");
            else
                out += QStringLiteral("\n\n");
        }
        out += text;
    }
    return out;
}

} // namespace velumo
