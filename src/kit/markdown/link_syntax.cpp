/*
 * Scans link labels, destinations and titles, reads reference definitions and encodes URLs. The
 * three scanLink functions take a text and an index and answer with the index after their piece,
 * or -1; they set their out parameter only on success. parseReferenceDefinitions repeats
 * parseReferenceDefinition, which chains these scanners and stores the result under the key made
 * by normalizeLabel. A lookup must build its key the same way, or it misses. Destinations are
 * stored unescaped but not percent-encoded; normalizeUrl is a separate step.
 */
#include "kit/markdown/link_syntax_p.h"

#include "kit/markdown/chars_p.h"
#include "kit/markdown/entities_p.h"

#include <cstring>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace velumo::kit::markdown {

namespace {

int skipSpacesAndTabs(QStringView text, int pos)
{
    while (pos < text.size() && isSpaceOrTab(text.at(pos)))
        ++pos;
    return pos;
}

// One definition at `pos`; returns its end (after the line feed that ends it) or -1.
int parseReferenceDefinition(QStringView text, int pos, ReferenceMap& references)
{
    const int n = text.size();
    QStringView label;
    int p = scanLinkLabel(text, pos, label);
    // The colon must follow the bracket directly: "[a] : /u" is no definition.
    if (p < 0 || p >= n || text.at(p) != QLatin1Char(':'))
        return -1;
    const QString key = normalizeLabel(label);
    if (key.isEmpty())
        return -1;
    p = skipSpacesAndOneNewline(text, p + 1);
    QString destination;
    const int afterDestination = scanLinkDestination(text, p, destination);
    if (afterDestination < 0)
        return -1;
    // Optional title, separated by white space; the definition must end its line.
    const int beforeTitle = skipSpacesAndOneNewline(text, afterDestination);
    QString title;
    int end = -1;
    // White space must separate the two. In [a]: <u>"t" there is none, so no title is tried, and
    // the check below meets the quote and rejects the definition.
    if (beforeTitle > afterDestination) {
        const int afterTitle = scanLinkTitle(text, beforeTitle, title);
        if (afterTitle >= 0) {
            const int q = skipSpacesAndTabs(text, afterTitle);
            if (q == n || text.at(q) == QLatin1Char('\n'))
                end = q == n ? n : q + 1;
        }
    }
    // A bad title on its own line does not spoil the definition: with /u on the first line and "t"
    // x on the second, the definition ends after the first line and the second stays text. The
    // title is cleared because the scan had already set it. On one line, /u "t" x fails as a
    // whole.
    if (end < 0) {
        title.clear();
        const int q = skipSpacesAndTabs(text, afterDestination);
        if (q != n && text.at(q) != QLatin1Char('\n'))
            return -1;
        end = q == n ? n : q + 1;
    }
    // QHash::insert replaces an existing value, so without this check a later duplicate would win.
    if (!references.contains(key))
        references.insert(key, {destination, title});
    return end;
}

// Full Unicode case folding (ICU's default folding): "ẞ", "ß" and "SS" all fold to "ss", "K" (Kelvin) to
// "k". QString::toCaseFolded folds one code unit to one and so leaves "ß" apart from "ss".
QString fullCaseFold(const QString& text)
{
    if (text.isEmpty())
        return text;
    // Folding grows a text by at most three times its length (one code point to three).
    QString out(text.size() * 3, Qt::Uninitialized);
    // ICU functions return at once when the code passed in already holds a failure, so it must
    // start at zero.
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                         reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                                         U_FOLD_CASE_DEFAULT, &error);
    if (U_FAILURE(error))
        return text.toCaseFolded();
    // Without the cut, the uninitialised rest of the buffer would become part of the key.
    out.truncate(length);
    return out;
}

} // namespace

QString normalizeLabel(QStringView label)
{
    QString out;
    out.reserve(label.size());
    bool pendingSpace = false;
    for (const QChar c : label) {
        if (isUnicodeWhitespace(c)) {
            // White space is held back until another character follows, so a run at either end
            // adds nothing: "  Foo   Bar " gives "foo bar".
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace)
            out += QLatin1Char(' ');
        pendingSpace = false;
        out += c;
    }
    return fullCaseFold(out);
}

int scanLinkLabel(QStringView text, int pos, QStringView& inner)
{
    const int n = text.size();
    if (pos >= n || text.at(pos) != QLatin1Char('['))
        return -1;
    int i = pos + 1;
    bool hasContent = false;
    // The bound lets i reach pos + 1000, where a closing bracket encloses exactly 999 characters,
    // and keeps the scan short when no bracket closes.
    while (i < n && i - pos <= 1000) {
        const QChar c = text.at(i);
        // The pair is skipped together, so an escaped bracket neither opens nor closes. The
        // backslash stays in the label, and so in the key.
        if (c == QLatin1Char('\\') && i + 1 < n && isAsciiPunctuation(text.at(i + 1))) {
            hasContent = true;
            i += 2;
            continue;
        }
        if (c == QLatin1Char('['))
            return -1;
        if (c == QLatin1Char(']')) {
            if (!hasContent || i - pos - 1 > 999)
                return -1;
            inner = text.mid(pos + 1, i - pos - 1);
            return i + 1;
        }
        if (!isUnicodeWhitespace(c))
            hasContent = true;
        ++i;
    }
    return -1;
}

int scanLinkDestination(QStringView text, int pos, QString& destination)
{
    const int n = text.size();
    // This form may hold blanks and may be empty, as in "<>". Once "<" is seen, a failure does not
    // fall back to the bare form.
    if (pos < n && text.at(pos) == QLatin1Char('<')) {
        for (int i = pos + 1; i < n; ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\\') && i + 1 < n && isAsciiPunctuation(text.at(i + 1))) {
                ++i;
                continue;
            }
            if (c == QLatin1Char('\n') || c == QLatin1Char('<'))
                return -1;
            if (c == QLatin1Char('>')) {
                destination = unescapeText(text.mid(pos + 1, i - pos - 1));
                return i + 1;
            }
        }
        return -1;
    }
    int depth = 0;
    int i = pos;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < n && isAsciiPunctuation(text.at(i + 1))) {
            i += 2;
            continue;
        }
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F)
            break;
        if (c == QLatin1Char('(')) {
            if (++depth > 32)
                return -1;
        } else if (c == QLatin1Char(')')) {
            // An unmatched ")" belongs to the surrounding link: scanning "/a(b)c)" stops before
            // the last one and gives "/a(b)c".
            if (depth == 0)
                break;
            --depth;
        }
        ++i;
    }
    // A bare destination may not be empty, nor leave a parenthesis open, as "/a(b" does.
    if (i == pos || depth != 0)
        return -1;
    destination = unescapeText(text.mid(pos, i - pos));
    return i;
}

int scanLinkTitle(QStringView text, int pos, QString& title)
{
    const int n = text.size();
    if (pos >= n)
        return -1;
    const QChar open = text.at(pos);
    QChar close;
    if (open == QLatin1Char('"') || open == QLatin1Char('\''))
        close = open;
    else if (open == QLatin1Char('('))
        close = QLatin1Char(')');
    else
        return -1;
    for (int i = pos + 1; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < n && isAsciiPunctuation(text.at(i + 1))) {
            ++i;
            continue;
        }
        if (c == close) {
            title = unescapeText(text.mid(pos + 1, i - pos - 1));
            return i + 1;
        }
        // Titles in parentheses do not nest; an inner "(" has to be escaped.
        if (open == QLatin1Char('(') && c == QLatin1Char('('))
            return -1;
        // A title may not hold a blank line.
        if (c == QLatin1Char('\n')) {
            int j = skipSpacesAndTabs(text, i + 1);
            if (j < n && text.at(j) == QLatin1Char('\n'))
                return -1;
        }
    }
    return -1;
}

int skipSpacesAndOneNewline(QStringView text, int pos)
{
    pos = skipSpacesAndTabs(text, pos);
    // A second line feed is left in place, so after "[a]:" and a blank line the destination scan
    // finds nothing and fails.
    if (pos < text.size() && text.at(pos) == QLatin1Char('\n'))
        pos = skipSpacesAndTabs(text, pos + 1);
    return pos;
}

QString normalizeUrl(const QString& url)
{
    // The percent sign is in the list so that "%20" is not encoded again to "%2520".
    static const char kSafe[] = "-_.!~*'();/?:@&=+$,#%[]";
    QString out;
    out.reserve(url.size());
    const int n = url.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = url.at(i);
        const char16_t u = c.unicode();
        // strchr also finds the terminating zero, so U+0000 must be ruled out first or it would
        // pass unencoded.
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || (u < 0x80 && u != 0 && std::strchr(kSafe, static_cast<char>(u)) != nullptr);
        if (plain) {
            out += c;
            continue;
        }
        // Half a surrogate pair has no UTF-8 form of its own, so both are converted together:
        // U+1F600 gives "%F0%9F%98%80".
        int length = 1;
        if (c.isHighSurrogate() && i + 1 < n && url.at(i + 1).isLowSurrogate())
            length = 2;
        const QByteArray bytes = url.mid(i, length).toUtf8();
        // The cast keeps bytes from 0x80 up from turning negative where char is signed; the
        // padding makes a line feed "%0A".
        for (const char byte : bytes)
            out += QLatin1Char('%') + QString::number(static_cast<uchar>(byte), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        i += length - 1;
    }
    return out;
}

int parseReferenceDefinitions(QStringView text, ReferenceMap& references)
{
    int pos = 0;
    // The first text that is no definition ends the loop; definitions read before it stay in the
    // map.
    while (pos < text.size() && text.at(pos) == QLatin1Char('[')) {
        const int end = parseReferenceDefinition(text, pos, references);
        if (end < 0)
            break;
        pos = end;
    }
    return pos;
}

} // namespace velumo::kit::markdown
