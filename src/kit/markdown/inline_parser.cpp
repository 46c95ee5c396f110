// The inline scanner: walks the text once, handing each special character to its rule (extra syntaxes
// first), collecting plain text in between. Emphasis and links are resolved through the delimiter and
// bracket stacks, so every construct is matched in linear time.

#include "kit/markdown/inline_parser_p.h"

#include "kit/markdown/autolinks_p.h"
#include "kit/markdown/chars_p.h"
#include "kit/markdown/delimiters_p.h"
#include "kit/markdown/entities_p.h"
#include "kit/markdown/html_scan_p.h"

#include <QHash>

namespace velumo::kit::markdown {

namespace {

struct Bracket {
    int item;          // the "[" or "![" text item
    int textStart;     // where the bracketed text begins in the source
    bool image;
    bool bracketAfter = false;
    int previousDelimiter;
};

class Scanner final : public InlineParser {
public:
    Scanner(const QString& text, const InlineContext& context) : m_text(text), m_context(context)
    {
        for (const InlineSyntaxPtr& syntax : context.syntaxes) {
            const char16_t c = syntax->startCharacter().unicode();
            if (c < 128)
                m_special[c] = true;
            else
                m_otherSpecial.append(QChar(c));
        }
        for (const char c : "\n\\`*_~[]!<&")
            if (c)
                m_special[static_cast<unsigned char>(c)] = true;
    }

    NodeList run()
    {
        const int n = m_text.size();
        m_list.reserve(n);
        while (m_pos < n) {
            const QChar c = m_text.at(m_pos);
            if (isSpecial(c) && trySyntaxes(c))
                continue;
            switch (c.unicode()) {
            case '\n':
                lineBreak(false);
                break;
            case '\\':
                backslash();
                break;
            case '`':
                codeSpan();
                break;
            case '*':
            case '_':
            case '~':
                delimiterRun(c);
                break;
            case '[':
                pushBracket(false, 1);
                break;
            case '!':
                if (m_pos + 1 < n && m_text.at(m_pos + 1) == QLatin1Char('['))
                    pushBracket(true, 2);
                else
                    literal(1);
                break;
            case ']':
                closeBracket();
                break;
            case '<':
                angle();
                break;
            case '&':
                entity();
                break;
            default:
                plainRun();
                break;
            }
        }
        m_list.processEmphasis(-1);
        NodeList nodes = m_list.takeAll();
        mergeTexts(nodes);
        linkifyExtended(nodes);
        return nodes;
    }

    void addNode(Node node) override { m_list.appendNode(std::move(node)); }

    NodeList parseNested(const QString& text) const override { return parseInlines(text, m_context); }

private:
    bool isSpecial(QChar c) const
    {
        const char16_t u = c.unicode();
        return u < 128 ? m_special[u] : (!m_otherSpecial.isEmpty() && m_otherSpecial.contains(c));
    }

    // The first occurrence of `needle` at or after `from` through a per-syntax cursor, or kNone. `from`
    // never decreases for one cursor, so all the searches through it together pass the text once.
    int findForward(int& cursor, QStringView needle, int from) const
    {
        if (cursor != kNone && cursor < from) {
            cursor = static_cast<int>(QStringView(m_text).indexOf(needle, from));
            if (cursor < 0)
                cursor = kNone;
        }
        return cursor;
    }

    // Whether the closing text of syntax `index` can end a match from the current position: it occurs
    // after the start (after the opening's end), on the same line where the syntax asks for that.
    bool closingTextFollows(size_t index)
    {
        const InlineSyntax& syntax = *m_context.syntaxes[index];
        const QString& closing = syntax.closingText();
        if (closing.isEmpty())
            return true;
        Cursors& cursors = m_cursors[index];
        int from = m_pos;
        if (syntax.closing() == InlineSyntax::Closing::onOpeningEndLine) {
            const int opening = findForward(cursors.openingEnd, syntax.openingEnd(), m_pos);
            if (opening == kNone)
                return false;
            from = opening + static_cast<int>(syntax.openingEnd().size());
        }
        const int next = findForward(cursors.closing, closing, from);
        if (next == kNone)
            return false;
        if (syntax.closing() == InlineSyntax::Closing::anywhere)
            return true;
        int lineEnd = findForward(cursors.lineFeed, u"\n", from);
        if (lineEnd == kNone)
            lineEnd = m_text.size();
        return next + closing.size() <= lineEnd;
    }

    bool trySyntaxes(QChar c)
    {
        for (size_t index = 0; index < m_context.syntaxes.size(); ++index) {
            const InlineSyntaxPtr& syntax = m_context.syntaxes[index];
            if (syntax->startCharacter() != c || !closingTextFollows(index))
                continue;
            // The text is free of lone surrogates (the document replaces them), so the UTF check, which
            // would cost a pass over the whole text per attempt, is skipped.
            const QRegularExpressionMatch match = syntax->pattern().match(
                m_text, m_pos, QRegularExpression::NormalMatch,
                QRegularExpression::AnchoredMatchOption | QRegularExpression::DontCheckSubjectStringMatchOption);
            if (!match.hasMatch() || match.capturedEnd(0) <= m_pos)
                continue;
            if (syntax->onMatch(*this, match)) {
                m_pos = match.capturedEnd(0);
                return true;
            }
        }
        return false;
    }

    void literal(int length)
    {
        m_list.appendText(QStringView(m_text).mid(m_pos, length));
        m_pos += length;
    }

    void plainRun()
    {
        const int n = m_text.size();
        int end = m_pos + 1;
        while (end < n && !isSpecial(m_text.at(end)))
            ++end;
        m_list.appendText(QStringView(m_text).mid(m_pos, end - m_pos));
        m_pos = end;
    }

    // At "\n": a hard break after two or more spaces (or a backslash), else a soft break kept as "\n". The
    // spaces and tabs that end the line are dropped, except before a backslash break, which keeps the text
    // before it as written.
    void lineBreak(bool hard)
    {
        int spaces = 0;
        QString* trailing = hard ? nullptr : m_list.trailingText();
        if (trailing) {
            while (spaces < trailing->size() && trailing->at(trailing->size() - 1 - spaces) == QLatin1Char(' '))
                ++spaces;
            int blanks = spaces;
            while (blanks < trailing->size() && isSpaceOrTab(trailing->at(trailing->size() - 1 - blanks)))
                ++blanks;
            trailing->chop(blanks);
            if (trailing->isEmpty())
                m_list.removeItem(m_list.tail());
        }
        if (hard || spaces >= 2)
            m_list.appendNode(Node::element(QStringLiteral("br")));
        else
            m_list.appendText(QStringLiteral("\n"));
        ++m_pos;
        while (m_pos < m_text.size() && isSpaceOrTab(m_text.at(m_pos)))
            ++m_pos;
    }

    void backslash()
    {
        const int n = m_text.size();
        if (m_pos + 1 < n && m_text.at(m_pos + 1) == QLatin1Char('\n')) {
            ++m_pos;
            lineBreak(true);
        } else if (m_pos + 1 < n && isAsciiPunctuation(m_text.at(m_pos + 1))) {
            m_list.appendText(QStringView(m_text).mid(m_pos + 1, 1));
            m_pos += 2;
        } else {
            literal(1);
        }
    }

    // Backtick runs by length, gathered on first use; the cursors move forward only.
    void indexBacktickRuns()
    {
        m_backticksIndexed = true;
        const int n = m_text.size();
        for (int i = 0; i < n;) {
            if (m_text.at(i) != QLatin1Char('`')) {
                ++i;
                continue;
            }
            int j = i;
            while (j < n && m_text.at(j) == QLatin1Char('`'))
                ++j;
            m_backtickRuns[j - i].push_back(i);
            i = j;
        }
    }

    void codeSpan()
    {
        const int n = m_text.size();
        int end = m_pos;
        while (end < n && m_text.at(end) == QLatin1Char('`'))
            ++end;
        const int length = end - m_pos;
        if (!m_backticksIndexed)
            indexBacktickRuns();
        int closer = -1;
        auto it = m_backtickRuns.find(length);
        if (it != m_backtickRuns.end()) {
            size_t& cursor = m_backtickCursor[length];
            const std::vector<int>& starts = it.value();
            while (cursor < starts.size() && starts[cursor] < end)
                ++cursor;
            if (cursor < starts.size())
                closer = starts[cursor];
        }
        if (closer < 0) {
            literal(length);
            return;
        }
        QString content = m_text.mid(end, closer - end);
        content.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (content.size() >= 2 && content.startsWith(QLatin1Char(' ')) && content.endsWith(QLatin1Char(' '))
            && content.count(QLatin1Char(' ')) != content.size())
            content = content.mid(1, content.size() - 2);
        m_list.appendNode(Node::element(QStringLiteral("code"), {}, {Node::text(content)}));
        m_pos = closer + length;
    }

    void delimiterRun(QChar c)
    {
        const int n = m_text.size();
        int end = m_pos;
        while (end < n && m_text.at(end) == c)
            ++end;
        const int count = end - m_pos;
        // The characters around the run, as code points (a surrogate pair is one character).
        char32_t before = U'\n';
        if (m_pos > 0) {
            before = m_text.at(m_pos - 1).unicode();
            if (QChar::isLowSurrogate(before) && m_pos > 1 && m_text.at(m_pos - 2).isHighSurrogate())
                before = QChar::surrogateToUcs4(m_text.at(m_pos - 2), m_text.at(m_pos - 1));
        }
        char32_t after = U'\n';
        if (end < n) {
            after = m_text.at(end).unicode();
            if (QChar::isHighSurrogate(after) && end + 1 < n && m_text.at(end + 1).isLowSurrogate())
                after = QChar::surrogateToUcs4(m_text.at(end), m_text.at(end + 1));
        }
        const bool beforeSpace = isUnicodeWhitespace(before);
        const bool afterSpace = isUnicodeWhitespace(after);
        const bool beforePunct = isPunctuation(before);
        const bool afterPunct = isPunctuation(after);
        const bool leftFlanking = !afterSpace && (!afterPunct || beforeSpace || beforePunct);
        const bool rightFlanking = !beforeSpace && (!beforePunct || afterSpace || afterPunct);
        bool canOpen, canClose;
        if (c == QLatin1Char('_')) {
            canOpen = leftFlanking && (!rightFlanking || beforePunct);
            canClose = rightFlanking && (!leftFlanking || afterPunct);
        } else {
            canOpen = leftFlanking;
            canClose = rightFlanking;
        }
        // Strikethrough takes runs of one or two tildes only.
        if (c == QLatin1Char('~') && count > 2)
            canOpen = canClose = false;
        const int item = m_list.appendNode(Node::text(shortText(m_pos, count)));
        if (canOpen || canClose)
            m_list.pushDelimiter(item, c, count, canOpen, canClose);
        m_pos = end;
    }

    void pushBracket(bool image, int length)
    {
        if (!m_brackets.empty())
            m_brackets.back().bracketAfter = true;
        const int item = m_list.appendNode(Node::text(shortText(m_pos, length)));
        m_brackets.push_back(Bracket{item, m_pos + length, image, false, m_list.lastDelimiter()});
        m_pos += length;
    }

    void popBracket()
    {
        m_brackets.pop_back();
        m_inactiveBelow = std::min(m_inactiveBelow, static_cast<int>(m_brackets.size()));
    }

    // An inline link's "(destination title)" at `pos`; answers the end or -1.
    int scanInlineLink(int pos, QString& destination, QString& title) const
    {
        const int n = m_text.size();
        if (pos >= n || m_text.at(pos) != QLatin1Char('('))
            return -1;
        int i = skipBlank(pos + 1);
        if (i < n && m_text.at(i) == QLatin1Char(')'))
            return i + 1;
        const int afterDestination = scanLinkDestination(m_text, i, destination);
        if (afterDestination < 0)
            return -1;
        i = skipBlank(afterDestination);
        if (i > afterDestination && i < n) {
            const int afterTitle = scanLinkTitle(m_text, i, title);
            if (afterTitle >= 0)
                i = skipBlank(afterTitle);
        }
        return i < n && m_text.at(i) == QLatin1Char(')') ? i + 1 : -1;
    }

    int skipBlank(int pos) const
    {
        while (pos < m_text.size() && isUnicodeWhitespace(m_text.at(pos)) && m_text.at(pos).unicode() < 0x80)
            ++pos;
        return pos;
    }

    void closeBracket()
    {
        if (m_brackets.empty()) {
            literal(1);
            return;
        }
        Bracket opener = m_brackets.back();
        const bool active = opener.image || static_cast<int>(m_brackets.size()) - 1 >= m_inactiveBelow;
        if (!active) {
            popBracket();
            literal(1);
            return;
        }
        const int closerPos = m_pos;
        const int after = m_pos + 1;
        QString destination;
        QString title;
        bool matched = false;
        int end = scanInlineLink(after, destination, title);
        if (end >= 0) {
            matched = true;
        } else if (!m_context.references.isEmpty()) {
            // Full, collapsed or shortcut reference.
            QStringView label;
            end = scanLinkLabel(m_text, after, label);
            bool haveLabel = end >= 0;
            if (!haveLabel) {
                end = after;
                if (after + 1 < m_text.size() && m_text.at(after) == QLatin1Char('[')
                    && m_text.at(after + 1) == QLatin1Char(']'))
                    end = after + 2;
            }
            if ((!haveLabel || label.isEmpty()) && !opener.bracketAfter && closerPos - opener.textStart <= 999) {
                label = QStringView(m_text).mid(opener.textStart, closerPos - opener.textStart);
                haveLabel = true;
            }
            if (haveLabel) {
                const auto it = m_context.references.constFind(normalizeLabel(label));
                if (it != m_context.references.constEnd()) {
                    destination = it->destination;
                    title = it->title;
                    matched = true;
                }
            }
        }
        if (!matched) {
            popBracket();
            literal(1);
            return;
        }
        m_list.processEmphasis(opener.previousDelimiter);
        const QString href = normalizeUrl(destination);
        if (opener.image) {
            // An image holds its description as plain alt text, without children.
            Attributes attributes{{QStringLiteral("src"), href}, {QStringLiteral("alt"), m_list.textAfter(opener.item)}};
            if (!title.isEmpty())
                attributes.append({QStringLiteral("title"), title});
            m_list.replaceAfter(opener.item, Node::element(QStringLiteral("img"), attributes));
        } else {
            Attributes attributes{{QStringLiteral("href"), href}};
            if (!title.isEmpty())
                attributes.append({QStringLiteral("title"), title});
            m_list.wrapAfter(opener.item, QStringLiteral("a"), attributes);
        }
        popBracket();
        if (!opener.image)
            m_inactiveBelow = static_cast<int>(m_brackets.size());
        m_pos = end;
    }

    void angle()
    {
        Node link;
        int end = scanAutolink(m_text, m_pos, link);
        if (end >= 0) {
            m_list.appendNode(std::move(link));
            m_pos = end;
            return;
        }
        end = scanInlineHtml(m_text, m_pos, m_htmlCache);
        if (end >= 0) {
            m_list.appendNode(Node::html(m_text.mid(m_pos, end - m_pos)));
            m_pos = end;
            return;
        }
        literal(1);
    }

    void entity()
    {
        QString characters;
        const int end = scanEntity(m_text, m_pos, characters);
        if (end < 0) {
            literal(1);
            return;
        }
        // A separate item: characters written as references (an encoded blank before a line break, say)
        // are content, not the source blanks that a line break trims.
        m_list.appendNode(Node::text(characters));
        m_pos = end;
    }

    // The text of a delimiter run or bracket. Texts of one or two characters starting with an ASCII
    // character, most of them, share one string per first character and length instead of allocating
    // one per node.
    QString shortText(int pos, int length)
    {
        const char16_t c = m_text.at(pos).unicode();
        const QStringView text = QStringView(m_text).mid(pos, length);
        if (length > 2 || c >= 128)
            return text.toString();
        QString& shared = m_shortTexts[length - 1][c];
        if (shared != text)
            shared = text.toString();
        return shared;
    }

    // Merges adjacent text nodes and drops empty ones, in place.
    static void mergeTexts(NodeList& nodes)
    {
        size_t kept = 0;
        for (size_t i = 0; i < nodes.size(); ++i) {
            Node& node = nodes[i];
            if (node.isText()) {
                if (node.characters().isEmpty())
                    continue;
                if (kept > 0 && nodes[kept - 1].isText() && nodes[kept - 1].isHtml() == node.isHtml()) {
                    nodes[kept - 1].characters() += node.characters();
                    continue;
                }
            } else if (node.tag() == QLatin1String("em") || node.tag() == QLatin1String("strong")
                       || node.tag() == QLatin1String("del") || node.tag() == QLatin1String("a")) {
                mergeTexts(node.children());
            }
            if (kept != i)
                nodes[kept] = std::move(node);
            ++kept;
        }
        nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(kept), nodes.end());
    }

    // A cursor of findForward: the text does not occur after the position searched from.
    static constexpr int kNone = -2;
    // Per syntax with a closing text: the next occurrences of its opening's end, its closing text and a
    // line feed (-1 before the first search).
    struct Cursors {
        int openingEnd = -1;
        int closing = -1;
        int lineFeed = -1;
    };

    const QString& m_text;
    const InlineContext& m_context;
    int m_pos = 0;
    // Per syntax, in its order.
    std::vector<Cursors> m_cursors = std::vector<Cursors>(m_context.syntaxes.size());
    bool m_special[128] = {};
    QString m_otherSpecial;
    QString m_shortTexts[2][128];
    InlineList m_list;
    std::vector<Bracket> m_brackets;
    // Link openers below this stack index are inactive: a link was made after them (links do not nest).
    int m_inactiveBelow = 0;
    HtmlScanCache m_htmlCache;
    bool m_backticksIndexed = false;
    QHash<int, std::vector<int>> m_backtickRuns;
    QHash<int, size_t> m_backtickCursor;
};

} // namespace

NodeList parseInlines(const QString& text, const InlineContext& context)
{
    return Scanner(text, context).run();
}

} // namespace velumo::kit::markdown
