/*
 * Recognises raw HTML by hand-written scanning, without building a tree: every scanner takes a
 * position and answers the end of the construct or -1. Inline text enters through scanInlineHtml,
 * which picks a scanner by the character after "<" and shares one HtmlScanCache across calls on
 * the same text. Block parsing works line by line: htmlBlockStart classifies the opening line, and
 * the number it returns is what htmlBlockEnds needs to recognise the closing one. Both paths meet
 * in the same open and closing tag scanners.
 */
#include "kit/markdown/html_scan_p.h"

#include <QString>

namespace velumo::kit::markdown {

namespace {

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isHtmlSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == '\v';
}

// Returns `pos` unchanged when there is no white space, which scanOpenTag uses to tell whether
// attributes were separated.
int skipHtmlSpace(QStringView text, int pos)
{
    while (pos < text.size() && isHtmlSpace(text.at(pos)))
        ++pos;
    return pos;
}

// A tag name at `pos`; returns its end or -1.
int scanTagName(QStringView text, int pos)
{
    // Digits and hyphens count only after a first letter: "h1" is a name, "1h" is not.
    if (pos >= text.size() || !isAsciiLetter(text.at(pos)))
        return -1;
    ++pos;
    while (pos < text.size() && (isAsciiLetter(text.at(pos)) || isAsciiDigit(text.at(pos)) || text.at(pos) == QLatin1Char('-')))
        ++pos;
    return pos;
}

bool startsWithCaseless(QStringView text, int pos, QLatin1String prefix)
{
    return text.mid(pos).startsWith(prefix, Qt::CaseInsensitive);
}

// Each turn of the loop consumes one attribute, with `i` just past the last accepted part. In "<a
// b='>'>" the name ends at 2, the value's quotes are at 5 and 7, and the ">" at 8 gives 9; the
// quoted ">" does not end the tag.
int scanOpenTag(QStringView text, int pos, HtmlScanCache* cache)
{
    const int n = text.size();
    int i = scanTagName(text, pos + 1);
    if (i < 0)
        return -1;
    for (;;) {
        const int afterSpace = skipHtmlSpace(text, i);
        if (afterSpace >= n)
            return -1;
        const QChar c = text.at(afterSpace);
        if (c == QLatin1Char('>'))
            return afterSpace + 1;
        // The slash must touch the ">": "<br />" passes, "<br / >" does not.
        if (c == QLatin1Char('/'))
            return afterSpace + 1 < n && text.at(afterSpace + 1) == QLatin1Char('>') ? afterSpace + 2 : -1;
        // An attribute needs white space before it.
        if (afterSpace == i)
            return -1;
        if (!(isAsciiLetter(c) || c == QLatin1Char('_') || c == QLatin1Char(':')))
            return -1;
        i = afterSpace + 1;
        while (i < n) {
            const QChar d = text.at(i);
            if (isAsciiLetter(d) || isAsciiDigit(d) || d == QLatin1Char('_') || d == QLatin1Char('.') || d == QLatin1Char(':')
                || d == QLatin1Char('-'))
                ++i;
            else
                break;
        }
        // Optional value.
        const int beforeEquals = skipHtmlSpace(text, i);
        // Without "=", `i` stays at the end of the name, so the white space already looked past
        // still separates the next attribute, as in "<a b c>".
        if (beforeEquals < n && text.at(beforeEquals) == QLatin1Char('=')) {
            const int v = skipHtmlSpace(text, beforeEquals + 1);
            if (v >= n)
                return -1;
            const QChar q = text.at(v);
            if (q == QLatin1Char('"') || q == QLatin1Char('\'')) {
                int close;
                // Inline scanning passes the cache, so repeated unclosed quotes are not searched
                // for again and again; the block check passes null and searches directly.
                if (cache) {
                    close = cache->find(text, v + 1,
                                        q == QLatin1Char('"') ? HtmlScanCache::doubleQuote : HtmlScanCache::singleQuote,
                                        QStringView(&q, 1));
                } else {
                    close = text.indexOf(q, v + 1);
                }
                if (close < 0)
                    return -1;
                // Continuing right after the quote makes the next turn demand white space, so "<a
                // b='1'c>" is rejected.
                i = close + 1;
            } else {
                int j = v;
                while (j < n) {
                    const char16_t u = text.at(j).unicode();
                    if (isHtmlSpace(text.at(j)) || u == '"' || u == '\'' || u == '=' || u == '<' || u == '>' || u == '`')
                        break;
                    ++j;
                }
                // An unquoted value needs at least one character: "<a b=>" is no tag.
                if (j == v)
                    return -1;
                i = j;
            }
        }
    }
}

// Expects "</" at `pos`. White space may follow the name, but attributes may not.
int scanClosingTag(QStringView text, int pos)
{
    int i = scanTagName(text, pos + 2);
    if (i < 0)
        return -1;
    i = skipHtmlSpace(text, i);
    return i < text.size() && text.at(i) == QLatin1Char('>') ? i + 1 : -1;
}

// Names that start a block of kind 6. They must be lower case, since the scanned name is lowered
// before the comparison.
const char* const kBlockTags[] = {
    "address", "article", "aside", "base", "basefont", "blockquote", "body", "caption", "center", "col", "colgroup",
    "dd", "details", "dialog", "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "frame",
    "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head", "header", "hr", "html", "iframe", "legend", "li", "link",
    "main", "menu", "menuitem", "nav", "noframes", "ol", "optgroup", "option", "p", "param", "section", "source",
    "summary", "table", "tbody", "td", "tfoot", "th", "thead", "title", "tr", "track", "ul"};

} // namespace

// A failed search from one position proves that every later one fails too. After "<?" at 0 finds
// no end from 2, another at 10 is answered from the stored 2 without searching. This holds only
// while the text stays the same, so a cache must not be reused for another text.
int HtmlScanCache::find(QStringView text, int from, Terminator which, QStringView needle)
{
    int& failed = m_failedFrom[which];
    if (failed >= 0 && from >= failed)
        return -1;
    const int at = text.indexOf(needle, from);
    if (at < 0 && (failed < 0 || from < failed))
        failed = from;
    return at;
}

int scanInlineHtml(QStringView text, int pos, HtmlScanCache& cache)
{
    const int n = text.size();
    if (pos + 1 >= n)
        return -1;
    const QChar c = text.at(pos + 1);
    if (isAsciiLetter(c))
        return scanOpenTag(text, pos, &cache);
    if (c == QLatin1Char('/'))
        return scanClosingTag(text, pos);
    if (c == QLatin1Char('?')) {
        const int end = cache.find(text, pos + 2, HtmlScanCache::instruction, u"?>");
        return end < 0 ? -1 : end + 2;
    }
    if (c != QLatin1Char('!'))
        return -1;
    if (text.mid(pos).startsWith(QLatin1String("<!--"))) {
        const int start = pos + 4;
        // A comment may not begin with ">" or "->".
        if (text.mid(start).startsWith(QLatin1String(">")) || text.mid(start).startsWith(QLatin1String("->")))
            return -1;
        // The first "--" decides: it must be followed by ">", so "<!--a-->" ends at 8 while "<!--
        // a -- b -->" is rejected.
        const int end = cache.find(text, start, HtmlScanCache::comment, u"--");
        if (end < 0 || end + 2 >= n || text.at(end + 2) != QLatin1Char('>'))
            return -1;
        return end + 3;
    }
    if (text.mid(pos).startsWith(QLatin1String("<![CDATA["))) {
        const int end = cache.find(text, pos + 9, HtmlScanCache::cdata, u"]]>");
        return end < 0 ? -1 : end + 3;
    }
    if (pos + 2 < n && isAsciiLetter(text.at(pos + 2))) {
        const int end = cache.find(text, pos + 3, HtmlScanCache::angle, u">");
        return end < 0 ? -1 : end + 1;
    }
    return -1;
}

int scanOpenOrClosingTag(QStringView text, int pos)
{
    if (pos + 1 >= text.size())
        return -1;
    return text.at(pos + 1) == QLatin1Char('/') ? scanClosingTag(text, pos) : scanOpenTag(text, pos, nullptr);
}

// Tests run from the most specific kind to the general kind 7, and the first match wins.
int htmlBlockStart(QStringView line, int pos, bool allowKind7)
{
    const int n = line.size();
    if (pos >= n || line.at(pos) != QLatin1Char('<'))
        return 0;
    for (const char* tag : {"script", "pre", "style", "textarea"}) {
        const QLatin1String name(tag);
        if (startsWithCaseless(line, pos + 1, name)) {
            const int after = pos + 1 + name.size();
            // The name must end here, otherwise "<preview>" would count as "pre".
            if (after == n || isHtmlSpace(line.at(after)) || line.at(after) == QLatin1Char('>'))
                return 1;
        }
    }
    if (line.mid(pos).startsWith(QLatin1String("<!--")))
        return 2;
    if (line.mid(pos).startsWith(QLatin1String("<?")))
        return 3;
    if (line.mid(pos).startsWith(QLatin1String("<![CDATA[")))
        return 5;
    if (pos + 2 < n && line.at(pos + 1) == QLatin1Char('!') && isAsciiLetter(line.at(pos + 2)))
        return 4;
    // Steps over the slash, so "</div>" starts a block of kind 6 just as "<div>" does.
    const int nameStart = pos + 1 + (pos + 1 < n && line.at(pos + 1) == QLatin1Char('/') ? 1 : 0);
    const int nameEnd = scanTagName(line, nameStart);
    if (nameEnd > 0) {
        const QString name = line.mid(nameStart, nameEnd - nameStart).toString().toLower();
        for (const char* tag : kBlockTags) {
            if (name != QLatin1String(tag))
                continue;
            if (nameEnd == n || isHtmlSpace(line.at(nameEnd)) || line.at(nameEnd) == QLatin1Char('>')
                || line.mid(nameEnd).startsWith(QLatin1String("/>")))
                return 6;
        }
    }
    if (allowKind7) {
        const int end = scanOpenOrClosingTag(line, pos);
        // Only white space may follow the tag: "<a href='x'>" alone on the line is kind 7, with
        // text after it 0. A found end also guarantees that `nameEnd` is valid below.
        if (end > 0 && skipHtmlSpace(line, end) == n) {
            const QString name = line.mid(nameStart, nameEnd - nameStart).toString().toLower();
            // Reached by closing tags such as "</pre>", which the kind 1 test does not match
            // because of the slash; they start no block.
            if (name != QLatin1String("script") && name != QLatin1String("style") && name != QLatin1String("pre")
                && name != QLatin1String("textarea"))
                return 7;
        }
    }
    return 0;
}

bool htmlBlockEnds(int kind, QStringView line)
{
    switch (kind) {
    case 1:
        // Any of the four closing tags ends the block, whichever one opened it.
        for (const char* tag : {"</script>", "</pre>", "</style>", "</textarea>"})
            if (line.contains(QLatin1String(tag), Qt::CaseInsensitive))
                return true;
        return false;
    case 2:
        return line.contains(QLatin1String("-->"));
    case 3:
        return line.contains(QLatin1String("?>"));
    case 4:
        return line.contains(QLatin1Char('>'));
    case 5:
        return line.contains(QLatin1String("]]>"));
    // Kinds 6 and 7 have no closing text to look for in a line.
    default:
        return false;
    }
}

} // namespace velumo::kit::markdown
