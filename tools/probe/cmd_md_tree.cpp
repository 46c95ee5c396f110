// velumo-probe md-tree JSON: parses {"text": …, "syntaxes": ["wiki" | "html", …]} and prints the tree.

#include "md_tree.h"

#include "markdown/style_syntax.h"
#include "markdown/wiki_syntax.h"

namespace velumo::probe {

using namespace kit::markdown;

// Adjacent text nodes are merged into one string, so the output doesn't show how the parser split
// the text: text "a", text "b", then an element gives ["ab", {"tag", "attrs", "children"}].
// Children go through the same function, so merging never crosses an element boundary.
Json treeJson(const NodeList& nodes)
{
    Json list = Json::array();
    QString pendingText;
    // Kept apart from pendingText so that a run of empty text nodes still prints as "", while no
    // text at all prints nothing.
    bool pending = false;
    auto flush = [&] {
        if (pending)
            list.push_back(toJson(pendingText));
        pendingText.clear();
        pending = false;
    };
    for (const Node& node : nodes) {
        if (node.isText()) {
            pendingText += node.characters();
            pending = true;
            continue;
        }
        // Text gathered so far must go out before the element to keep document order.
        flush();
        Json attributes = Json::object();
        for (const auto& attribute : node.attributes())
            attributes[kit::toStd(attribute.first)] = kit::toStd(attribute.second);
        list.push_back(Json{{"tag", kit::toStd(node.tag())}, {"attrs", attributes}, {"children", treeJson(node.children())}});
    }
    // Writes out text that follows the last element.
    flush();
    return list;
}

// Groups are joined in the order named, and a name given twice adds its group twice; an unknown
// name throws.
InlineSyntaxList syntaxesByName(const QStringList& names)
{
    InlineSyntaxList syntaxes;
    for (const QString& name : names) {
        InlineSyntaxList group;
        if (name == QLatin1String("wiki"))
            group = wikiInlineSyntaxes();
        else if (name == QLatin1String("html"))
            group = htmlInlineSyntaxes();
        else
            throw ProbeError(QStringLiteral("unknown syntax list: ") + name);
        syntaxes.insert(syntaxes.end(), group.begin(), group.end());
    }
    return syntaxes;
}

namespace {

const Registration registration([] {
    registerCommand("md-tree", [](const QStringList& args) {
        if (args.size() != 1)
            throw ProbeError(QStringLiteral("usage: velumo-probe md-tree JSON"));
        const Json input = kit::parseJson(args.at(0));
        if (!input.is_object())
            throw ProbeError(QStringLiteral("arguments must be a JSON object"));
        // Without "syntaxes" the document gets an empty list.
        const QStringList names = input.contains("syntaxes") ? textListArg(input, "syntaxes") : QStringList();
        const Document document(syntaxesByName(names));
        printLine(treeJson(document.parseLines(splitLines(textArg(input, "text")))));
        return 0;
    });
});

} // namespace
} // namespace velumo::probe
