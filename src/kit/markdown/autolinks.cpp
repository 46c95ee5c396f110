#include "kit/markdown/autolinks_p.h"

#include "kit/markdown/link_syntax_p.h"

#include <algorithm>

namespace velumo::kit::markdown {

namespace {

bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isEmailLocalChar(QChar c)
{
    return isAsciiAlnum(c) || QStringView(u".!#$%&'*+/=?^_`{|}~-").contains(c);
}

bool isWhitespace(QChar c)
{
    return c.isSpace();
}

Node makeLink(const QString& href, const QString& text)
{
    return Node::element(QStringLiteral("a"), {{QStringLiteral("href"), normalizeUrl(href)}}, {Node::text(text)});
}

// "<" scheme ":" then no blank, "<" or ">" up to ">".
int scanUriAutolink(QStringView text, int pos, Node& link)
{
    const int n = text.size();
    int i = pos + 1;
    if (i >= n || !isAsciiLetter(text.at(i)))
        return -1;
    const int schemeStart = i;
    while (i < n && (isAsciiAlnum(text.at(i)) || text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('.')
                     || text.at(i) == QLatin1Char('-')))
        ++i;
    const int schemeLength = i - schemeStart;
    if (schemeLength < 2 || schemeLength > 32 || i >= n || text.at(i) != QLatin1Char(':'))
        return -1;
    for (++i; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('>')) {
            const QString uri = text.mid(pos + 1, i - pos - 1).toString();
            link = makeLink(uri, uri);
            return i + 1;
        }
        if (c.unicode() <= 0x20 || c == QLatin1Char('<'))
            return -1;
    }
    return -1;
}

int scanEmailAutolink(QStringView text, int pos, Node& link)
{
    const int n = text.size();
    int i = pos + 1;
    while (i < n && isEmailLocalChar(text.at(i)))
        ++i;
    if (i == pos + 1 || i >= n || text.at(i) != QLatin1Char('@'))
        return -1;
    ++i;
    // Labels of 1–63 letters, digits and inner hyphens, separated by dots.
    for (;;) {
        const int labelStart = i;
        while (i < n && (isAsciiAlnum(text.at(i)) || text.at(i) == QLatin1Char('-')) && i - labelStart < 63)
            ++i;
        if (i == labelStart || text.at(labelStart) == QLatin1Char('-') || text.at(i - 1) == QLatin1Char('-'))
            return -1;
        if (i < n && text.at(i) == QLatin1Char('.')) {
            ++i;
            continue;
        }
        break;
    }
    if (i >= n || text.at(i) != QLatin1Char('>'))
        return -1;
    const QString address = text.mid(pos + 1, i - pos - 1).toString();
    link = makeLink(QStringLiteral("mailto:") + address, address);
    return i + 1;
}

// The end of a valid domain at `pos` (letters, digits, "_" and "-" in labels separated by dots, at least one
// dot, no "_" in the last two labels), or -1.
//
// Where the domain fails for a "_" in its last two labels, `sameFailureBefore` is set to the position up to
// which any later start fails alike: where the domain ends does not depend on its start, and a start up to
// the first character of the second-to-last label sees the same last two labels. Without it, a long run
// like "www._www._…" would be scanned again from every "www.".
int scanDomain(QStringView text, int pos, int& sameFailureBefore)
{
    const int n = text.size();
    int i = pos;
    int dots = 0;
    int previousDot = -1;
    int lastDot = -1;
    bool underscoreInCurrent = false;
    bool underscorePrevious = false;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.')) {
            if (i + 1 >= n || !(isAsciiAlnum(text.at(i + 1)) || text.at(i + 1) == QLatin1Char('-')
                                || text.at(i + 1) == QLatin1Char('_')))
                break;
            ++dots;
            previousDot = lastDot;
            lastDot = i;
            underscorePrevious = underscoreInCurrent;
            underscoreInCurrent = false;
        } else if (c == QLatin1Char('_')) {
            underscoreInCurrent = true;
        } else if (!(isAsciiAlnum(c) || c == QLatin1Char('-')) && c.unicode() < 0x80) {
            break;
        } else if (c.unicode() >= 0x80 && !c.isLetterOrNumber()) {
            break;
        }
        ++i;
    }
    if (i == pos || dots == 0)
        return -1;
    if (underscoreInCurrent || underscorePrevious) {
        if (previousDot >= 0)
            sameFailureBefore = previousDot + 2;
        return -1;
    }
    return i;
}

// The end of an extended link whose domain starts at `domainStart`: the path runs to white space or "<",
// then trailing punctuation, unbalanced ")" and a final entity-like "&…;" are cut. Sets `sameFailureBefore`
// as scanDomain does.
int linkEnd(QStringView text, int domainStart, int& sameFailureBefore)
{
    const int domainEnd = scanDomain(text, domainStart, sameFailureBefore);
    if (domainEnd < 0)
        return -1;
    int end = domainEnd;
    while (end < text.size() && !isWhitespace(text.at(end)) && text.at(end) != QLatin1Char('<'))
        ++end;
    const QStringView whole = text.mid(domainStart, end - domainStart);
    const int opening = static_cast<int>(whole.count(QLatin1Char('(')));
    int closing = static_cast<int>(whole.count(QLatin1Char(')')));
    for (;;) {
        const QChar last = text.at(end - 1);
        if (QStringView(u"?!.,:*_~'\"").contains(last)) {
            --end;
        } else if (last == QLatin1Char(')')) {
            if (closing <= opening)
                break;
            --closing;
            --end;
        } else if (last == QLatin1Char(';')) {
            int j = end - 2;
            while (j >= domainStart && isAsciiAlnum(text.at(j)))
                --j;
            if (j >= domainStart && j < end - 2 && text.at(j) == QLatin1Char('&'))
                end = j;
            else
                break;
        } else {
            break;
        }
        if (end <= domainEnd)
            return end <= domainStart ? -1 : domainEnd;
    }
    return end;
}

bool boundaryBefore(QStringView text, int pos)
{
    if (pos == 0)
        return true;
    const QChar c = text.at(pos - 1);
    return isWhitespace(c) || QStringView(u"*_~(").contains(c);
}

// Finds the extended links of one text; appends the pieces to `out`.
void linkifyText(const QString& text, NodeList& out)
{
    const int n = text.size();
    int emitted = 0;
    auto flush = [&](int upTo) {
        if (upTo > emitted)
            out.push_back(Node::text(text.mid(emitted, upTo - emitted)));
    };
    // "www." at a position before this has no valid domain (see scanDomain).
    int wwwFailsBefore = 0;
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        int start = -1, end = -1;
        QString href;
        if ((c == QLatin1Char('w') || c == QLatin1Char('W')) && boundaryBefore(text, i)
            && QStringView(text).mid(i, 4).compare(QLatin1String("www."), Qt::CaseInsensitive) == 0) {
            end = i < wwwFailsBefore ? -1 : linkEnd(text, i, wwwFailsBefore);
            if (end > 0) {
                start = i;
                href = QStringLiteral("http://") + text.mid(i, end - i);
            }
        } else if ((c == QLatin1Char('h') || c == QLatin1Char('H')) && boundaryBefore(text, i)) {
            const QStringView rest = QStringView(text).mid(i, 8);
            int schemeLength = 0;
            if (rest.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
                schemeLength = 8;
            else if (rest.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
                schemeLength = 7;
            if (schemeLength > 0) {
                int unused = 0;
                end = linkEnd(text, i + schemeLength, unused);
                if (end > 0) {
                    start = i;
                    href = text.mid(i, end - i);
                }
            }
        } else if (c == QLatin1Char('@')) {
            int localStart = i;
            while (localStart > emitted
                   && (isAsciiAlnum(text.at(localStart - 1)) || QStringView(u".+-_").contains(text.at(localStart - 1))))
                --localStart;
            int j = i + 1;
            int dots = 0;
            while (j < n && (isAsciiAlnum(text.at(j)) || QStringView(u"-_.").contains(text.at(j)))) {
                if (text.at(j) == QLatin1Char('.')) {
                    if (j + 1 >= n || !isAsciiAlnum(text.at(j + 1)))
                        break;
                    ++dots;
                }
                ++j;
            }
            const QChar last = j > i + 1 ? text.at(j - 1) : QChar();
            if (localStart < i && dots > 0 && last != QLatin1Char('-') && last != QLatin1Char('_')) {
                start = localStart;
                end = j;
                href = QStringLiteral("mailto:") + text.mid(start, end - start);
            }
        }
        if (start < 0) {
            ++i;
            continue;
        }
        flush(start);
        out.push_back(makeLink(href, text.mid(start, end - start)));
        emitted = i = end;
    }
    flush(n);
}

} // namespace

int scanAutolink(QStringView text, int pos, Node& link)
{
    const int end = scanUriAutolink(text, pos, link);
    return end >= 0 ? end : scanEmailAutolink(text, pos, link);
}

void linkifyExtended(NodeList& nodes)
{
    // Every extended form holds a dot.
    const auto mayHoldLink = [](const Node& node) {
        return node.isText() && !node.isHtml() && node.characters().contains(QLatin1Char('.'));
    };
    if (std::none_of(nodes.begin(), nodes.end(), mayHoldLink)) {
        // Nothing to split here: leave the list in place (no copy per nested emphasis).
        for (Node& node : nodes)
            if (node.tag() == QLatin1String("em") || node.tag() == QLatin1String("strong")
                || node.tag() == QLatin1String("del"))
                linkifyExtended(node.children());
        return;
    }
    NodeList out;
    out.reserve(nodes.size());
    for (Node& node : nodes) {
        if (mayHoldLink(node)) {
            linkifyText(node.characters(), out);
            continue;
        }
        if (node.tag() == QLatin1String("em") || node.tag() == QLatin1String("strong")
                   || node.tag() == QLatin1String("del")) {
            linkifyExtended(node.children());
        }
        out.push_back(std::move(node));
    }
    nodes = std::move(out);
}

} // namespace velumo::kit::markdown
