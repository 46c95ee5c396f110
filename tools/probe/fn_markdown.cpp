// Probe functions of front matter, tags, wiki links, embeds and style spans.

#include "md_tree.h"

#include "markdown/front_matter.h"
#include "markdown/style_syntax.h"
#include "markdown/tags.h"
#include "markdown/wiki_syntax.h"

namespace velumo::probe {
namespace {

using namespace kit::markdown;

// Writes each range as a two-element list, the same form that rangesArg accepts.
Json rangesJson(const QList<TextRange>& ranges)
{
    Json list = Json::array();
    for (const TextRange& range : ranges)
        list.push_back(Json::array({range.first, range.second}));
    return list;
}

// A missing or null argument means no ranges. The shape is checked strictly, so [[0,4],[9,12]]
// passes and [[0,4.5]] throws, but the order of the pairs and of the numbers within a pair is left
// as given.
QList<TextRange> rangesArg(const Json& args, const char* key)
{
    QList<TextRange> ranges;
    const auto it = args.find(key);
    if (it == args.end() || it->is_null())
        return ranges;
    if (!it->is_array())
        throw ProbeError(QStringLiteral("argument %1 must be a list of [start, end] pairs").arg(QLatin1String(key)));
    for (const Json& pair : *it) {
        // The tests rely on their order: type and size are settled first, because reading pair[0]
        // or pair[1] from a constant list that is too short is undefined.
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() || !pair[1].is_number_integer())
            throw ProbeError(QStringLiteral("argument %1 must be a list of [start, end] pairs").arg(QLatin1String(key)));
        ranges.append({pair[0].get<int>(), pair[1].get<int>()});
    }
    return ranges;
}

// Names are matched to syntaxes by position alone. The caller must give at least as many names as
// there are syntaxes, in the same order; if a list is reordered or extended, its names in the
// handlers below have to follow.
Json syntaxesJson(const InlineSyntaxList& syntaxes, const QStringList& names)
{
    Json list = Json::array();
    for (size_t i = 0; i < syntaxes.size(); ++i)
        list.push_back(Json{{"name", kit::toStd(names.at(static_cast<int>(i)))},
                            {"startCharacter", kit::toStd(QString(syntaxes[i]->startCharacter()))},
                            {"pattern", kit::toStd(syntaxes[i]->pattern().pattern())}});
    return list;
}

// The tree of `text` parsed with one syntax.
Json parseWith(const Json& args, InlineSyntaxPtr syntax)
{
    // The text goes to the parser whole: front matter is not split off first, so a caller who
    // wants only the body takes it from splitFrontmatter. A new Document is built for each call,
    // so nothing carries over between calls.
    return treeJson(Document({std::move(syntax)}).parseLines(splitLines(textArg(args, "text"))));
}

const Registration registration([] {
    registerFunction("splitFrontmatter", [](const Json& args) {
        const Frontmatter fm = splitFrontmatter(textArg(args, "text"));
        return Json{{"body", toJson(fm.body)}, {"tags", toJson(fm.tags)}};
    });
    registerFunction("setFrontmatterTags", [](const Json& args) {
        return toJson(setFrontmatterTags(textArg(args, "text"), textListArg(args, "tags")));
    });
    registerFunction("normalizeTags", [](const Json& args) { return toJson(normalizeTags(textListArg(args, "tags"))); });
    registerFunction("extractInlineTags", [](const Json& args) { return toJson(extractInlineTags(textArg(args, "body"))); });
    // "skip" may be left out, in which case rangesArg supplies an empty list.
    registerFunction("inlineTagRanges", [](const Json& args) {
        return rangesJson(inlineTagRanges(textArg(args, "text"), textArg(args, "tag"), rangesArg(args, "skip")));
    });

    registerFunction("wikiInlineSyntaxes", [](const Json&) {
        return syntaxesJson(wikiInlineSyntaxes(), {"WikiEmbedSyntax", "WikiLinkSyntax"});
    });
    registerFunction("htmlInlineSyntaxes", [](const Json&) {
        return syntaxesJson(htmlInlineSyntaxes(), {"StyleSpanSyntax", "UnderlineSyntax"});
    });
    registerFunction("WikiLinkSyntax", [](const Json& args) { return parseWith(args, std::make_shared<WikiLinkSyntax>()); });
    registerFunction("WikiEmbedSyntax", [](const Json& args) { return parseWith(args, std::make_shared<WikiEmbedSyntax>()); });
    registerFunction("StyleSpanSyntax", [](const Json& args) { return parseWith(args, std::make_shared<StyleSpanSyntax>()); });
    registerFunction("UnderlineSyntax", [](const Json& args) { return parseWith(args, std::make_shared<UnderlineSyntax>()); });
    registerFunction("extractLinkTargets", [](const Json& args) { return toJson(extractLinkTargets(textArg(args, "body"))); });
    registerFunction("embedTarget", [](const Json& args) { return toJson(embedTarget(textArg(args, "uri"))); });
    registerFunction("embedUri", [](const Json& args) { return toJson(embedUri(textArg(args, "target"))); });
    // Takes integers as well as fractions and converts both to double, so 2 and 2.0 give the same
    // text.
    registerFunction("formatScale", [](const Json& args) {
        const auto it = args.find("scale");
        if (it == args.end() || !it->is_number())
            throw ProbeError(QStringLiteral("argument scale must be a number"));
        return toJson(formatScale(it->get<double>()));
    });
    // Parses `text` with the named syntax lists (default: html, then wiki) and collects its style tags.
    registerFunction("collectStyleTags", [](const Json& args) {
        // The default applies only when the key is missing; a null is handed to textListArg like
        // any other value. The names are passed on in the order given, with html before wiki by
        // default.
        const QStringList names = args.contains("syntaxes") ? textListArg(args, "syntaxes") : QStringList{"html", "wiki"};
        const Document document(syntaxesByName(names));
        return toJson(collectStyleTags(document.parseLines(splitLines(textArg(args, "text")))));
    });
});

} // namespace
} // namespace velumo::probe
