/*
 * Finds the file a link means and rewrites links after files have moved. A wiki target is matched
 * against the resolver's list of paths, by full path or by base name; an href is instead decoded
 * and joined to the page's folder, without looking at that list. Rewriting needs two resolvers:
 * the one with the old paths tells which file a link meant, the one with the new paths checks that
 * the new target reaches the moved file. Links that start in code, and links whose file did not
 * move, keep their text.
 */
#include "markdown/links.h"

#include "domain/page_format.h"
#include "kit/text/text.h"

#include <QRegularExpression>
#include <algorithm>

namespace velumo {

namespace {

using TextRange = QPair<int, int>;

QString baseName(const QString& path)
{
    // Without a "/" the index is -1, so the whole path is the name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The base name's part from its last "." on, unless that "." is the base name's first character.
QString extension(const QString& path)
{
    const QString base = baseName(path);
    // ".profile" has no extension, and neither has "a.b/readme", as dots in folder names are not
    // looked at.
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? base.mid(dot) : QString();
}

QString withoutExtension(const QString& path)
{
    return path.left(path.size() - extension(path).size());
}

// Where the extension of `path` begins (its size when it has none), as extension() finds it.
qsizetype extensionStart(QStringView path)
{
    const qsizetype baseStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.mid(baseStart).lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? baseStart + dot : path.size();
}

// Whether `text` lowered by QString::toLower is `lower`: ASCII compared in place, anything else lowered.
bool equalsLowered(QStringView text, QStringView lower)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Lowering outside ASCII can change a text's length, so comparing position by position
        // would not hold; the whole text is lowered instead.
        if (c >= 0x80)
            return text.toString().toLower() == lower;
        const char16_t lowered = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
        if (i >= lower.size() || lowered != lower[i].unicode())
            return false;
    }
    return text.size() == lower.size();
}

// ECMAScript's \s inside a character class.
QString spaceChars()
{
    const QString space = QString::fromLatin1(kit::kSpaceClass);
    return space.mid(1, space.size() - 2);
}

const QRegularExpression& linkPattern()
{
    // Group 1 is the "!" of an embed, group 2 the target, which needs at least one character that
    // is not white space, and group 3 the "|" with the label. That "|" may have a backslash before
    // it, as in a table cell; the backslash belongs to group 3, so it is kept on rewriting.
    static const QRegularExpression pattern(QStringLiteral("(!?)\\[\\[([^\\[\\]\\n|\\\\]*?[^\\[\\]\\n|\\\\") + spaceChars()
                                            + QStringLiteral("][^\\[\\]\\n|\\\\]*?)((?:\\\\?\\|[^\\[\\]\\n]*)?)\\]\\]"));
    return pattern;
}

QString trimLeftJs(const QString& text)
{
    int i = 0;
    while (i < text.size() && kit::isJsSpace(text.at(i).unicode()))
        ++i;
    return text.mid(i);
}

// Code spans and fenced blocks (fence lines included), where links are not rewritten. A fence closes only
// on a line starting with at least its whole opening run; indented code is not a code range.
QList<TextRange> codeRanges(const QString& text)
{
    static const QRegularExpression fenceOpen(QStringLiteral("^(`{3,}|~{3,})"));
    static const QRegularExpression codeSpan(QStringLiteral("(`+)[^`\\n]*?\\1"));
    QList<TextRange> ranges;
    QString fence;
    int fenceStart = 0;
    int offset = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = trimLeftJs(line);
        // Code spans are looked for just outside a fence; inside one, a line can do nothing but
        // close it.
        if (fence.isEmpty()) {
            const auto open = fenceOpen.match(trimmed);
            if (open.hasMatch()) {
                fence = open.captured(1);
                fenceStart = offset;
            } else {
                auto spans = codeSpan.globalMatch(line);
                while (spans.hasNext()) {
                    const auto span = spans.next();
                    ranges.append({offset + span.capturedStart(), offset + span.capturedEnd()});
                }
            }
        } else if (trimmed.startsWith(fence)) {
            // The range begins at the opening line, not at its first backtick or tilde, and ends
            // before the line break of the closing one.
            ranges.append({fenceStart, offset + static_cast<int>(line.size())});
            fence.clear();
        }
        // One more for the LF that split took away; a CR before it is still part of the line and
        // already counted.
        offset += line.size() + 1;
    }
    // A fence that is never closed runs to the end of the text.
    if (!fence.isEmpty())
        ranges.append({fenceStart, static_cast<int>(text.size())});
    return ranges;
}

bool inCode(const QList<TextRange>& ranges, int position)
{
    return std::any_of(ranges.begin(), ranges.end(),
                       [position](const TextRange& r) { return r.first <= position && position < r.second; });
}

// The target that reaches `newPath` in the form `target` was written in: the shortest of the base name (or
// path, when the target had a "/"), the full path, then the full path with its extension.
QString newTarget(const QString& target, const QString& oldPath, const QString& newPath, const LinkResolver& after)
{
    const QString oldExtension = extension(oldPath).toLower();
    // A target may drop the extension just for a page. It keeps one when the file is no page, or
    // when the old target was written with it.
    const bool keepExtension = !isPagePath(newPath)
        || (!oldExtension.isEmpty() && target.toLower().endsWith(oldExtension));
    QString shortForm = target.contains(QLatin1Char('/')) ? newPath : baseName(newPath);
    if (!keepExtension)
        shortForm = withoutExtension(shortForm);
    // Another file may win the short form, so it is tried on the new paths. For "Note" moved to
    // "b/Memo.md", a page, the candidates are "Memo", then "b/Memo", then "b/Memo.md", which is
    // taken without a test.
    if (after.resolve(shortForm) == newPath)
        return shortForm;
    const QString fullForm = keepExtension ? newPath : withoutExtension(newPath);
    if (after.resolve(fullForm) == newPath)
        return fullForm;
    return newPath;
}

// Decodes each run of percent escapes that forms UTF-8; other runs stay as written.
QString decodePercentRuns(const QString& href)
{
    static const QRegularExpression run(QStringLiteral("(?:%[0-9A-Fa-f]{2})+"));
    QString decoded;
    int last = 0;
    auto matches = run.globalMatch(href);
    while (matches.hasNext()) {
        const auto match = matches.next();
        decoded += QStringView(href).mid(last, match.capturedStart() - last);
        // The whole run is decoded at once because one character can span several escapes:
        // "%C3%A9" is "é", while "%FF" is not UTF-8 and stays as written.
        const auto text = kit::decodeUtf8Strict(QByteArray::fromPercentEncoding(match.captured().toLatin1()));
        decoded += text ? *text : match.captured();
        last = match.capturedEnd();
    }
    decoded += QStringView(href).mid(last);
    return decoded;
}

QString normalizePath(const QString& path)
{
    QStringList segments;
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        // A ".." with nothing left to remove is kept, so in the result it can stand just at the
        // front. "a/../../c" gives "../c", by which resolveRelative sees that the path leaves the
        // root.
        if (segment == QLatin1String("..") && !segments.isEmpty() && segments.last() != QLatin1String(".."))
            segments.removeLast();
        else
            segments.append(segment);
    }
    return segments.isEmpty() ? QStringLiteral(".") : segments.join(QLatin1Char('/'));
}

} // namespace

LinkResolver::LinkResolver(QStringList paths) : m_paths(std::move(paths)) {}

std::optional<QString> LinkResolver::resolve(const QString& target) const
{
    QString wanted = kit::trimBlank(target);
    int slashes = 0;
    while (slashes < wanted.size() && wanted.at(slashes) == QLatin1Char('/'))
        ++slashes;
    wanted.remove(0, slashes);
    if (wanted.isEmpty())
        return std::nullopt;

    // Compared in place: a library holds up to a hundred thousand paths, and links are resolved while a page
    // is laid out.
    const bool byPath = wanted.contains(QLatin1Char('/'));
    // Base names match in any letter case, targets with a "/" in their exact case.
    if (!byPath)
        wanted = wanted.toLower();
    std::optional<QString> best;
    int bestDepth = 0;
    for (const QString& path : m_paths) {
        bool fits;
        if (byPath) {
            // Equal positions plus the common start mean that the path is the target followed by
            // its extension: "a/Note" has 6 characters, and the extension of "a/Note.md" begins at
            // 6. Files that are no pages need their extension in the target.
            fits = path == wanted
                || (extensionStart(path) == wanted.size() && path.startsWith(wanted) && isPagePath(path));
        } else {
            const QStringView base = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
            fits = equalsLowered(base, wanted)
                || (equalsLowered(base.left(extensionStart(base)), wanted) && isPagePath(path));
        }
        if (!fits)
            continue;
        const int depth = path.count(QLatin1Char('/'));
        // Of several fitting files the one in the fewest folders wins, then the one first in
        // string order, so the answer doesn't depend on the order of the list.
        if (!best || depth < bestDepth || (depth == bestDepth && path.compare(*best) < 0)) {
            best = path;
            bestDepth = depth;
        }
    }
    return best;
}

std::optional<QString> LinkResolver::resolveRelative(const QString& pagePath, const QString& href)
{
    // Decoded before the checks below, so that an escaped "/" or ".." counts like a plain one.
    const QString decoded = decodePercentRuns(href);
    if (decoded.startsWith(QLatin1Char('/')) || decoded.contains(QChar(0)))
        return std::nullopt;
    const int slash = pagePath.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : pagePath.left(slash);
    // From "a/b.md", "../c.md" gives "c.md"; "../../c.md" gives "../c.md" and is refused. A page
    // without a folder starts from ".", which drops out.
    const QString path = normalizePath(folder + QLatin1Char('/') + decoded);
    if (path == QLatin1String("..") || path.startsWith(QLatin1String("../")))
        return std::nullopt;
    return path;
}

bool isPagePath(const QString& path)
{
    return formatForFileName(baseName(path)).has_value();
}

QString uriScheme(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("\\A([A-Za-z][A-Za-z0-9+.\\-]*):"));
    const QRegularExpressionMatch match = scheme.match(text);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

HrefTarget hrefTarget(const QString& pagePath, const QString& href)
{
    const QString scheme = uriScheme(href);
    if (!scheme.isEmpty()) {
        // Any other scheme gives a default HrefTarget, and the text is not tried as a file name.
        const bool external = scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
        return external ? HrefTarget{HrefTarget::Kind::external, {}} : HrefTarget{};
    }
    // A "#section" part names a place inside the page, not a file: a link to a place in this page has no
    // file to open.
    const QString file = href.left(href.indexOf(QLatin1Char('#')));
    if (file.isEmpty())
        return {};
    const std::optional<QString> path = LinkResolver::resolveRelative(pagePath, file);
    return path ? HrefTarget{HrefTarget::Kind::file, *path} : HrefTarget{};
}

QPair<int, QString> rewriteLinks(const QString& text, const LinkResolver& after, const LinkResolver& before,
                                 const QHash<QString, QString>& moves)
{
    // Spares most pages the scan for code ranges and the pattern.
    if (moves.isEmpty() || !text.contains(QLatin1String("[[")))
        return {0, text};
    const QList<TextRange> code = codeRanges(text);
    int count = 0;
    QString result;
    int last = 0;
    auto matches = linkPattern().globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        // Skipped matches leave "last" where it is, so their text is copied unchanged with the
        // next piece.
        if (inCode(code, match.capturedStart()))
            continue;
        const QString target = kit::trimBlank(match.captured(2));
        // The page was written against the old paths, and the keys of "moves" are old paths too.
        const auto oldPath = before.resolve(target);
        if (!oldPath)
            continue;
        const auto move = moves.constFind(*oldPath);
        if (move == moves.constEnd())
            continue;
        const QString replacement = newTarget(target, *oldPath, *move, after);
        // A file that changed just its folder is often still reached by its name; such a link is
        // neither touched nor counted.
        if (replacement == target)
            continue;
        ++count;
        result += QStringView(text).mid(last, match.capturedStart() - last);
        // Embed sign and label are put back as they were; blanks around the target are lost, as it
        // was trimmed.
        result += match.captured(1) + QLatin1String("[[") + replacement + match.captured(3) + QLatin1String("]]");
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return {count, result};
}

} // namespace velumo
