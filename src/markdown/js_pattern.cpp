/*
 * Copies an ECMAScript pattern character by character into a PCRE2 one, changing just the
 * constructs the two dialects read differently, and compiles the result. The replacement helper
 * walks the matches of such a pattern and joins the text between them with computed replacements.
 * The two white-space helpers use different sets: the system's blanks and ECMAScript's.
 */
#include "markdown/js_pattern_p.h"

#include "kit/text/text.h"

namespace velumo {

QRegularExpression jsRegex(const QString& pattern)
{
    const QString spaceClass = QString::fromLatin1(kit::kSpaceClass);
    // The set without its outer brackets, for use inside a bracket expression of the pattern.
    const QString spaceChars = spaceClass.mid(1, spaceClass.size() - 2);
    QString translated;
    bool inBrackets = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // An escape is copied as a pair, so "\$" and "\[" never act as specials, and an "s" after
        // an escaped backslash stays a letter.
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            const QChar escaped = pattern.at(++i);
            if (escaped == QLatin1Char('s'))
                translated += inBrackets ? spaceChars : spaceClass;
            else
                translated += c + QString(escaped);
            continue;
        }
        if (inBrackets) {
            if (c == QLatin1Char(']'))
                inBrackets = false;
        } else if (c == QLatin1Char('[')) {
            inBrackets = true;
            translated += c;
            if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('^'))
                translated += pattern.at(++i);
            continue;
        } else if (c == QLatin1Char('$')) {
            // PCRE2's "$" would also match before a final line break.
            translated += QLatin1String("\\z");
            continue;
        }
        translated += c;
    }
    QRegularExpression regex(translated);
    Q_ASSERT_X(regex.isValid(), "jsRegex", qPrintable(regex.errorString()));
    regex.optimize();
    return regex;
}

QString replaceAll(const QString& text, const QRegularExpression& pattern,
                   const std::function<QString(const QRegularExpressionMatch&)>& replacement)
{
    QString result;
    int copied = 0;
    bool matched = false;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result.append(text.constData() + copied, match.capturedStart() - copied);
        result += replacement(match);
        copied = match.capturedEnd();
        matched = true;
    }
    // No match: the text itself is returned, not a rebuilt copy.
    if (!matched)
        return text;
    result.append(text.constData() + copied, text.size() - copied);
    return result;
}

bool isBlankText(const QString& text)
{
    for (const QChar c : text)
        if (!kit::isBlank(c.unicode()))
            return false;
    return true;
}

int leadingSpaceCount(const QString& text)
{
    int count = 0;
    while (count < text.size() && kit::isJsSpace(text.at(count).unicode()))
        ++count;
    return count;
}

} // namespace velumo
