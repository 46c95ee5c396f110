#include "markdown/front_matter.h"

#include "kit/text/text.h"
#include "markdown/yaml_repair_p.h"

#include <QRegularExpression>
#include <optional>
#include <yaml-cpp/yaml.h>

namespace velumo {

namespace {

// Where the front matter block lies in a text.
struct Block {
    int openEnd;     // end of the opening line, line break included
    int closeStart;  // start of the closing line
    int closeEnd;    // end of the closing line's match: after its line break, or before a lone terminator
};

bool isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return u == '\n' || u == '\r' || u == 0x2028 || u == 0x2029;
}

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The closing line at line start `p`: "---" or "...", blanks or tabs, then a line break or a line end.
// Answers the end of the match, or -1.
int matchClosingLine(const QString& text, int p)
{
    const QStringView rest = QStringView(text).mid(p);
    if (!rest.startsWith(QLatin1String("---")) && !rest.startsWith(QLatin1String("...")))
        return -1;
    int i = p + 3;
    while (i < text.size() && isSpaceOrTab(text.at(i)))
        ++i;
    if (i == text.size())
        return i;
    if (text.at(i) == QLatin1Char('\n'))
        return i + 1;
    if (text.at(i) == QLatin1Char('\r'))
        return i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n') ? i + 2 : i;
    return isLineTerminator(text.at(i)) ? i : -1;
}

std::optional<Block> findBlock(const QString& text)
{
    // The opening line: "---", blanks or tabs, LF or CRLF, at offset 0.
    if (!text.startsWith(QLatin1String("---")))
        return std::nullopt;
    int i = 3;
    while (i < text.size() && isSpaceOrTab(text.at(i)))
        ++i;
    if (i < text.size() && text.at(i) == QLatin1Char('\r'))
        ++i;
    if (i >= text.size() || text.at(i) != QLatin1Char('\n'))
        return std::nullopt;
    const int openEnd = i + 1;
    // The closing line starts the text's first line at or after the opening line's end; a line starts
    // after any line terminator (LF, CR, U+2028, U+2029).
    for (int p = openEnd; p <= text.size(); ++p) {
        if (p > openEnd && !isLineTerminator(text.at(p - 1)))
            continue;
        const int end = matchClosingLine(text, p);
        if (end >= 0)
            return Block{openEnd, p, end};
    }
    return std::nullopt;
}

// The text form of a YAML value other than a scalar (flow style).
QString yamlText(const YAML::Node& node)
{
    if (node.IsScalar())
        return QString::fromStdString(node.Scalar());
    YAML::Emitter emitter;
    emitter << YAML::Flow << node;
    return QString::fromUtf8(emitter.c_str());
}

// Adds one tag item: skipped when empty or "#" alone, else without one leading "#".
void addTagItem(const QString& item, QStringList& tags)
{
    QString withoutFirstHash = item;
    const int hash = withoutFirstHash.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        withoutFirstHash.remove(hash, 1);
    if (withoutFirstHash.isEmpty())
        return;
    tags << (item.startsWith(QLatin1Char('#')) ? item.mid(1) : item);
}

QStringList tagsOf(const YAML::Node& value)
{
    QStringList tags;
    if (!value.IsDefined() || value.IsNull())
        return tags;
    if (value.IsSequence()) {
        for (const YAML::Node& item : value)
            if (!item.IsNull())
                addTagItem(yamlText(item), tags);
    } else if (value.IsScalar()) {
        thread_local const QRegularExpression separators(QStringLiteral("[,") + QString::fromLatin1(kit::kSpaceClass).mid(1)
                                                         + QStringLiteral("+"));
        for (const QString& piece : QString::fromStdString(value.Scalar()).split(separators))
            addTagItem(piece, tags);
    } else {
        addTagItem(yamlText(value), tags);
    }
    return tags;
}

// The YAML document, or none when the text is not valid YAML. Text that the reader refuses only because of
// a "?" inside a plain scalar of a flow collection ("tags: [todo?, work]", valid YAML) is read with those
// scalars quoted.
std::optional<YAML::Node> loadYaml(const QString& yaml)
{
    try {
        return YAML::Load(yaml.toStdString());
    } catch (const YAML::Exception&) {
    }
    const QString repaired = quoteQuestionMarksInFlow(yaml);
    if (repaired == yaml)
        return std::nullopt;
    try {
        return YAML::Load(repaired.toStdString());
    } catch (const YAML::Exception&) {
        return std::nullopt;
    }
}

// YAML reads these plain words as null; a tag spelled so is quoted to read back as text.
bool isNullWord(const QString& tag)
{
    return tag == QLatin1String("null") || tag == QLatin1String("Null") || tag == QLatin1String("NULL")
        || tag == QLatin1String("~");
}

QString quoteTag(const QString& tag)
{
    // "?" too: the YAML reader refuses it inside a plain scalar of a flow list.
    static const QString kSpecial = QStringLiteral(",:#[]{}&*!|>'\"%@`?");
    bool quote = tag.startsWith(QLatin1Char('-')) || isNullWord(tag);
    if (!tag.isEmpty() && (kit::isBlank(tag.front().unicode()) || kit::isBlank(tag.back().unicode())))
        quote = true;
    bool control = false;
    for (const QChar c : tag) {
        if (kSpecial.contains(c))
            quote = true;
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() == 0x85 || c.unicode() == 0x2028
            || c.unicode() == 0x2029)
            control = true;
    }
    if (!quote && !control)
        return tag;
    QString out = QStringLiteral("\"");
    for (const QChar c : tag) {
        const char16_t u = c.unicode();
        if (u == '\\')
            out += QLatin1String("\\\\");
        else if (u == '"')
            out += QLatin1String("\\\"");
        else if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\t')
            out += QLatin1String("\\t");
        else if (u == '\r')
            out += QLatin1String("\\r");
        else if (u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(static_cast<int>(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

QString flowList(const QStringList& tags)
{
    QStringList quoted;
    for (const QString& tag : tags)
        quoted << quoteTag(tag);
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// One line of the YAML text: its content and the line break that followed it in the text (empty for a
// line written by us, which gets the text's own line break).
struct Line {
    QString content;
    QString ending;
};

bool isKeyLine(const QString& content)
{
    thread_local const QRegularExpression key(QStringLiteral("^(?:tags|\"tags\"|'tags')") + QString::fromLatin1(kit::kSpaceClass)
                                              + QStringLiteral("*:"));
    return key.match(content).hasMatch();
}

bool startsWithSpace(const QString& content)
{
    return !content.isEmpty() && kit::isJsSpace(content.front().unicode());
}

// A "-" item line of a block list: indented, or at column 0 ("- x" or "-" alone).
bool isItemLine(const QString& content)
{
    const QString trimmed = kit::trimJs(content);
    if (!trimmed.startsWith(QLatin1Char('-')))
        return false;
    if (startsWithSpace(content))
        return true;
    return content.size() == 1 || kit::isJsSpace(content.at(1).unicode());
}

// The tags of front matter that is only a flow list of plain words, "tags: [a, b/c, 标签]" followed by its line
// break, the form written by setFrontmatterTags for ordinary tags: read without the YAML reader, which is most
// of the cost of reading such a page. A word starts with a letter or digit and holds only letters, digits,
// "_", "-", "/" and "."; the YAML null words are left to the reader. Anything else answers none.
std::optional<QStringList> plainFlowListTags(const QString& yaml)
{
    const QLatin1String opening("tags: [");
    if (!yaml.startsWith(opening))
        return std::nullopt;
    qsizetype end = yaml.size();
    if (yaml.endsWith(QLatin1String("]\r\n")))
        end -= 3;
    else if (yaml.endsWith(QLatin1String("]\n")))
        end -= 2;
    else
        return std::nullopt;
    QStringList tags;
    qsizetype i = opening.size();
    while (i < end) {
        const qsizetype start = i;
        while (i < end) {
            const QChar c = yaml.at(i);
            const bool word = c.isLetterOrNumber() && !c.isSurrogate();
            if (!(word || (i > start && (c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('/')
                                         || c == QLatin1Char('.')))))
                break;
            ++i;
        }
        if (i == start)
            return std::nullopt;
        const QString tag = yaml.mid(start, i - start);
        if (isNullWord(tag))
            return std::nullopt;
        tags << tag;
        if (i == end)
            break;
        if (yaml.at(i) != QLatin1Char(','))
            return std::nullopt;
        ++i;
        while (i < end && yaml.at(i) == QLatin1Char(' '))
            ++i;
        if (i == end)
            return std::nullopt;
    }
    if (tags.isEmpty())
        return std::nullopt;
    return tags;
}

} // namespace

Frontmatter splitFrontmatter(const QString& text)
{
    const auto block = findBlock(text);
    if (!block)
        return {text, {}};
    Frontmatter result{text.mid(block->closeEnd), {}};
    const QString yaml = text.mid(block->openEnd, block->closeStart - block->openEnd);
    if (auto tags = plainFlowListTags(yaml))
        result.tags = std::move(*tags);
    else if (const auto document = loadYaml(yaml); document && document->IsMap())
        result.tags = tagsOf((*document)["tags"]);
    return result;
}

QStringList normalizeTags(const QStringList& tags)
{
    QStringList result;
    for (const QString& tag : tags) {
        // Until neither leads: a tag that still began with "#" ("#", a blank, "#x") would lose it when read.
        QString clean = kit::trimBlank(tag);
        while (clean.startsWith(QLatin1Char('#'))) {
            int hashes = 0;
            while (hashes < clean.size() && clean.at(hashes) == QLatin1Char('#'))
                ++hashes;
            clean = kit::trimBlank(clean.mid(hashes));
        }
        if (!clean.isEmpty() && !result.contains(clean))
            result << clean;
    }
    return result;
}

QString setFrontmatterTags(const QString& text, const QStringList& rawTags)
{
    const QStringList tags = normalizeTags(rawTags);
    const QString nl = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const auto block = findBlock(text);
    if (!block) {
        if (tags.isEmpty())
            return text;
        return QStringLiteral("---") + nl + QStringLiteral("tags: ") + flowList(tags) + nl + QStringLiteral("---") + nl + text;
    }

    // Lines are split at LF so that a text with mixed line breaks keeps every key; a CR before the LF
    // belongs to the line's ending.
    const QString yaml = text.mid(block->openEnd, block->closeStart - block->openEnd);
    std::vector<Line> lines;
    if (!yaml.isEmpty()) {
        const QStringList pieces = yaml.split(QLatin1Char('\n'));
        for (int i = 0; i < pieces.size(); ++i) {
            const bool last = i + 1 == pieces.size();
            QString content = pieces.at(i);
            QString ending;
            if (!last) {
                ending = QStringLiteral("\n");
                if (content.endsWith(QLatin1Char('\r'))) {
                    content.chop(1);
                    ending.prepend(QLatin1Char('\r'));
                }
            }
            lines.push_back({content, ending});
        }
        if (lines.back().content.isEmpty())
            lines.pop_back();
    }

    const auto key = std::find_if(lines.begin(), lines.end(), [](const Line& line) { return isKeyLine(line.content); });
    if (key == lines.end()) {
        if (tags.isEmpty())
            return text;
        lines.push_back({QStringLiteral("tags: ") + flowList(tags), QString()});
    } else {
        // The value's lines: "-" items, and the indented lines of a value spread over several lines.
        auto end = key + 1;
        std::optional<QString> itemIndent;
        while (end != lines.end() && (isItemLine(end->content) || startsWithSpace(end->content))) {
            if (!itemIndent && isItemLine(end->content)) {
                const QString& content = end->content;
                int indent = 0;
                while (indent < content.size() && kit::isJsSpace(content.at(indent).unicode()))
                    ++indent;
                itemIndent = content.left(indent);
            }
            ++end;
        }
        // Indented comments after the value stay with what follows.
        while (end - 1 != key && kit::trimJs((end - 1)->content).startsWith(QLatin1Char('#')))
            --end;
        std::vector<Line> replacement;
        if (!tags.isEmpty() && itemIndent) {
            replacement.push_back({QStringLiteral("tags:"), QString()});
            for (const QString& tag : tags)
                replacement.push_back({*itemIndent + QStringLiteral("- ") + quoteTag(tag), QString()});
        } else if (!tags.isEmpty()) {
            replacement.push_back({QStringLiteral("tags: ") + flowList(tags), QString()});
        }
        const auto at = lines.erase(key, end);
        lines.insert(at, replacement.begin(), replacement.end());
    }

    if (lines.empty())
        return text.mid(block->closeEnd);
    QString result = text.left(block->openEnd);
    for (const Line& line : lines)
        result += line.content + (line.ending.isEmpty() ? nl : line.ending);
    return result + text.mid(block->closeStart);
}

} // namespace velumo
