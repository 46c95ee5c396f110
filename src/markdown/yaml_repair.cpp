#include "markdown/yaml_repair_p.h"

namespace velumo {

namespace {

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

bool isFlowIndicator(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('{')
           || c == QLatin1Char('}');
}

class Repair {
public:
    explicit Repair(const QString& text) : m_text(text) { m_out.reserve(text.size() + 16); }

    QString run()
    {
        while (m_pos < m_text.size())
            blockLine();
        return m_out;
    }

private:
    QChar at(qsizetype i) const { return i < m_text.size() ? m_text.at(i) : QChar(); }
    bool atEnd(qsizetype i) const { return i >= m_text.size(); }
    // A character that may follow "?", ":" or "-" inside a plain scalar of a flow collection.
    bool isPlainSafe(qsizetype i) const
    {
        return !atEnd(i) && !isSpace(at(i)) && !isBreak(at(i)) && !isFlowIndicator(at(i));
    }

    void copyTo(qsizetype end)
    {
        m_out += QStringView(m_text).mid(m_pos, end - m_pos);
        m_pos = end;
    }

    qsizetype lineEnd(qsizetype from) const
    {
        while (!atEnd(from) && !isBreak(at(from)))
            ++from;
        return from;
    }

    qsizetype indentAt(qsizetype lineStart) const
    {
        qsizetype i = lineStart;
        while (at(i) == QLatin1Char(' '))
            ++i;
        return i - lineStart;
    }

    // One line of block context: finds where values begin ("key: ", "- ") and hands flow collections to
    // flow(); quoted scalars and comments are copied as they are; a block scalar's lines are skipped.
    void blockLine()
    {
        const qsizetype start = m_pos;
        const qsizetype indent = indentAt(start);
        qsizetype i = start + indent;
        bool valueStart = true;
        while (!atEnd(i) && !isBreak(at(i))) {
            const QChar c = at(i);
            if (isSpace(c)) {
                ++i;
                continue;
            }
            if (c == QLatin1Char('#') && (i == start || isSpace(at(i - 1)))) {
                i = lineEnd(i);
                break;
            }
            if (valueStart && (c == QLatin1Char('[') || c == QLatin1Char('{'))) {
                copyTo(i);
                flow();
                i = m_pos;
                valueStart = false;
                continue;
            }
            if (valueStart && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
                i = quotedEnd(i);
                valueStart = false;
                continue;
            }
            if (valueStart && (c == QLatin1Char('|') || c == QLatin1Char('>'))) {
                copyTo(lineEnd(i));
                skipBlockScalar(indent);
                return;
            }
            const bool spaceAfter = atEnd(i + 1) || isSpace(at(i + 1)) || isBreak(at(i + 1));
            if (valueStart && spaceAfter && (c == QLatin1Char('-') || c == QLatin1Char('?'))) {
                ++i; // a sequence entry or a complex key: a value begins after it
                continue;
            }
            if (spaceAfter && c == QLatin1Char(':')) {
                ++i;
                valueStart = true;
                continue;
            }
            // Plain text of a key or a value: up to ": " or the end of the line.
            valueStart = false;
            ++i;
        }
        copyTo(i);
        // The line break.
        if (at(m_pos) == QLatin1Char('\r'))
            copyTo(m_pos + 1);
        if (at(m_pos) == QLatin1Char('\n'))
            copyTo(m_pos + 1);
    }

    // Copies the lines of a block scalar (blank, or indented deeper than its key's line) unchanged.
    void skipBlockScalar(qsizetype keyIndent)
    {
        qsizetype i = m_pos;
        while (!atEnd(i)) {
            qsizetype next = i;
            if (at(next) == QLatin1Char('\r'))
                ++next;
            if (at(next) == QLatin1Char('\n'))
                ++next;
            const qsizetype end = lineEnd(next);
            const qsizetype indent = indentAt(next);
            const bool blank = next + indent == end;
            if (atEnd(next) || (!blank && indent <= keyIndent))
                break;
            i = end;
        }
        copyTo(i);
    }

    // The end of the quoted scalar that begins at `i` ('…' with '' inside, or "…" with escapes).
    qsizetype quotedEnd(qsizetype i) const
    {
        const QChar quote = at(i++);
        while (!atEnd(i)) {
            const QChar c = at(i);
            if (quote == QLatin1Char('"') && c == QLatin1Char('\\')) {
                i += 2;
                continue;
            }
            if (c == quote) {
                if (quote == QLatin1Char('\'') && at(i + 1) == QLatin1Char('\'')) {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        return i;
    }

    // A flow collection from its opening bracket to the matching closing one (or the end of the text).
    void flow()
    {
        int depth = 0;
        qsizetype i = m_pos;
        while (!atEnd(i)) {
            const QChar c = at(i);
            if (c == QLatin1Char('[') || c == QLatin1Char('{')) {
                ++depth;
                ++i;
            } else if (c == QLatin1Char(']') || c == QLatin1Char('}')) {
                ++i;
                if (--depth == 0)
                    break;
            } else if (c == QLatin1Char(',') || isSpace(c) || isBreak(c)) {
                ++i;
            } else if (c == QLatin1Char('#') && (isSpace(at(i - 1)) || isBreak(at(i - 1)))) {
                i = lineEnd(i);
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                i = quotedEnd(i);
            } else if ((c == QLatin1Char('?') || c == QLatin1Char(':') || c == QLatin1Char('-')) && !isPlainSafe(i + 1)) {
                ++i; // an indicator
            } else if (c == QLatin1Char('&') || c == QLatin1Char('!') || c == QLatin1Char('*')) {
                while (isPlainSafe(i))
                    ++i; // an anchor, a tag or an alias
            } else {
                i = plainScalar(i);
            }
        }
        copyTo(i);
    }

    // Copies text up to the plain scalar at `start` and the scalar itself, quoted when it holds a "?".
    // Answers where the scalar ends.
    qsizetype plainScalar(qsizetype start)
    {
        qsizetype i = start + 1;
        while (!atEnd(i) && !isBreak(at(i)) && !isFlowIndicator(at(i))) {
            if (at(i) == QLatin1Char(':') && !isPlainSafe(i + 1))
                break;
            if (at(i) == QLatin1Char('#') && isSpace(at(i - 1)))
                break;
            ++i;
        }
        qsizetype end = i;
        while (end > start && isSpace(at(end - 1)))
            --end;
        const QStringView scalar = QStringView(m_text).mid(start, end - start);
        if (!scalar.contains(QLatin1Char('?')))
            return i;
        copyTo(start);
        m_out += QLatin1Char('\'') + scalar.toString().replace(QLatin1Char('\''), QLatin1String("''"))
                 + QLatin1Char('\'');
        m_pos = end;
        return i;
    }

    const QString& m_text;
    qsizetype m_pos = 0; // copied up to here
    QString m_out;
};

} // namespace

QString quoteQuestionMarksInFlow(const QString& yaml)
{
    return Repair(yaml).run();
}

} // namespace velumo
