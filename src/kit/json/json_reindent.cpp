/*
 * Checks JSON text and builds its indented copy in one left-to-right pass over a single read
 * position. readValue writes a value and, on a non-empty container, goes on down to its first
 * scalar or empty container; run takes over after each finished value, where only a comma or the
 * matching close bracket may follow. The stack of open containers links the two, giving both the
 * expected bracket and the indent. A violation ends the run with no result, so partial output is
 * not handed out.
 */
#include "kit/json/json_reindent.h"

#include <vector>

namespace velumo::kit {

namespace {

// A single-pass reader of JSON tokens that writes the indented form as it goes. Containers are kept
// on an explicit stack, so deeply nested input cannot overflow the call stack.
class Reindenter {
public:
    Reindenter(const QString& text, int maxDepth) : m_text(text), m_maxDepth(maxDepth) {}

    // Runs once per object, since position, output and stack are not reset. For {"a":[1,2]},
    // readValue stops after 1 with both containers open; the loop then reads the comma and 2,
    // closes ] at two spaces and } at none.
    std::optional<QString> run()
    {
        if (!readValue())
            return std::nullopt;
        while (!m_open.empty()) {
            skipSpace();
            if (atChar(',')) {
                ++m_pos;
                m_out += QLatin1Char(',');
                newLine();
                // A trailing comma fails here or in readValue: neither a key nor a value can start
                // with a close bracket.
                if (m_open.back() == '{' && !readKey())
                    return std::nullopt;
                if (!readValue())
                    return std::nullopt;
            } else if (atChar(m_open.back() == '{' ? '}' : ']')) {
                const char close = m_open.back() == '{' ? '}' : ']';
                ++m_pos;
                m_open.pop_back();
                newLine();
                m_out += QLatin1Char(close);
            } else {
                return std::nullopt;
            }
        }
        skipSpace();
        // Text left after the outermost value, as in "1 2", makes the whole input invalid.
        if (m_pos != m_text.size())
            return std::nullopt;
        return m_out;
    }

private:
    bool atChar(char c) const { return m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char(c); }
    bool atDigit() const
    {
        return m_pos < m_text.size() && m_text.at(m_pos) >= QLatin1Char('0') && m_text.at(m_pos) <= QLatin1Char('9');
    }

    void skipSpace()
    {
        while (atChar(' ') || atChar('\t') || atChar('\n') || atChar('\r'))
            ++m_pos;
    }

    // The indent follows the stack size at the call, so callers push or pop first: inside one open
    // container it is two spaces, and a close bracket lines up with the line that opened it.
    void newLine()
    {
        m_out += QLatin1Char('\n');
        m_out += QString(2 * int(m_open.size()), QLatin1Char(' '));
    }

    // Reads one value; a non-empty container is opened and its first member or element key read, and the
    // caller's loop reads the rest.
    bool readValue()
    {
        for (;;) {
            skipSpace();
            if (m_pos >= m_text.size())
                return false;
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
                const char open = char(c.unicode());
                const char close = open == '{' ? '}' : ']';
                ++m_pos;
                skipSpace();
                // An empty container is never pushed, so it adds no level: with maxDepth 1, [[]]
                // passes and [[1]] is refused.
                if (atChar(close)) {
                    ++m_pos;
                    m_out += QLatin1Char(open);
                    m_out += QLatin1Char(close);
                    return true;
                }
                if (int(m_open.size()) >= m_maxDepth)
                    return false;
                m_out += QLatin1Char(open);
                m_open.push_back(open);
                newLine();
                if (open == '{' && !readKey())
                    return false;
                continue; // the first value of the container
            }
            if (c == QLatin1Char('"'))
                return copyString();
            if (c == QLatin1Char('-') || atDigit())
                return copyNumber();
            return copyWord("true") || copyWord("false") || copyWord("null");
        }
    }

    bool readKey()
    {
        skipSpace();
        if (!atChar('"') || !copyString())
            return false;
        skipSpace();
        if (!atChar(':'))
            return false;
        ++m_pos;
        m_out += QLatin1String(": ");
        return true;
    }

    bool copyString()
    {
        const int start = m_pos++;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c.unicode() < 0x20)
                return false;
            if (c == QLatin1Char('"')) {
                ++m_pos;
                m_out.append(m_text.constData() + start, m_pos - start);
                return true;
            }
            if (c == QLatin1Char('\\')) {
                if (++m_pos >= m_text.size())
                    return false;
                const QChar escaped = m_text.at(m_pos);
                if (escaped == QLatin1Char('u')) {
                    for (int i = 1; i <= 4; ++i) {
                        if (m_pos + i >= m_text.size() || !isHexDigit(m_text.at(m_pos + i)))
                            return false;
                    }
                    // Leaves m_pos on the last hex digit; the shared ++m_pos below steps past it,
                    // just as it steps past an escaped quote, which must not end the string.
                    m_pos += 4;
                } else if (!QStringLiteral("\"\\/bfnrt").contains(escaped)) {
                    return false;
                }
            }
            ++m_pos;
        }
        return false;
    }

    static bool isHexDigit(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool copyNumber()
    {
        const int start = m_pos;
        if (atChar('-'))
            ++m_pos;
        // A leading 0 ends the integer part: in 01 the 1 stays unread, and run finds neither a
        // comma nor a bracket there.
        if (atChar('0')) {
            ++m_pos;
        } else if (atDigit()) {
            while (atDigit())
                ++m_pos;
        } else {
            return false;
        }
        if (atChar('.')) {
            ++m_pos;
            if (!skipDigits())
                return false;
        }
        if (atChar('e') || atChar('E')) {
            ++m_pos;
            if (atChar('+') || atChar('-'))
                ++m_pos;
            if (!skipDigits())
                return false;
        }
        m_out.append(m_text.constData() + start, m_pos - start);
        return true;
    }

    bool skipDigits()
    {
        const int start = m_pos;
        while (atDigit())
            ++m_pos;
        return m_pos > start;
    }

    bool copyWord(const char* word)
    {
        // On a mismatch nothing is moved or written, so the words can be tried in turn; near the
        // end of the text mid returns a shorter piece, which cannot match.
        const QLatin1String literal(word);
        if (m_text.mid(m_pos, literal.size()) != literal)
            return false;
        m_pos += literal.size();
        m_out += literal;
        return true;
    }

    // Held by reference, so the text must outlive the object, as it does in reindentJson's single
    // expression.
    const QString& m_text;
    const int m_maxDepth;
    int m_pos = 0;
    QString m_out;
    std::vector<char> m_open; // '{' or '[' per open container
};

} // namespace

std::optional<QString> reindentJson(const QString& text, int maxDepth)
{
    return Reindenter(text, maxDepth).run();
}

} // namespace velumo::kit
