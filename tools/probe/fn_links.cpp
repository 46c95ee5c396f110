// Probe functions of link resolution and rewriting, and of the page export.

#include "probe.h"

#include "markdown/links.h"
#include "markdown/page_export.h"

namespace velumo::probe {
namespace {

using kit::fromStd;

// Reads an object that maps each old path to its new one. The argument is required even when
// nothing moves, in which case it is an empty object, and a single value that is not a text
// rejects the whole call.
QHash<QString, QString> movesArg(const Json& args)
{
    const auto it = args.find("moves");
    if (it == args.end() || !it->is_object())
        throw ProbeError(QStringLiteral("argument moves must be an object of texts"));
    QHash<QString, QString> moves;
    for (const auto& [from, to] : it->items()) {
        if (!to.is_string())
            throw ProbeError(QStringLiteral("argument moves must be an object of texts"));
        moves.insert(fromStd(from), fromStd(to.get<std::string>()));
    }
    return moves;
}

const Registration registration([] {
    registerFunction("LinkResolver.resolve", [](const Json& args) {
        return toJson(LinkResolver(textListArg(args, "paths")).resolve(textArg(args, "target")));
    });
    registerFunction("LinkResolver.resolveRelative", [](const Json& args) {
        return toJson(LinkResolver::resolveRelative(textArg(args, "from"), textArg(args, "href")));
    });
    // "paths" lists the library after the moves; the library before them is derived by undoing the moves.
    registerFunction("rewriteLinks", [](const Json& args) {
        const QHash<QString, QString> moves = movesArg(args);
        const QStringList after = textListArg(args, "paths");
        // Maps new paths back to old ones. It holds one old path for each new path, so the moves
        // need distinct targets for the earlier library to be rebuilt in full.
        QHash<QString, QString> undo;
        for (auto it = moves.cbegin(); it != moves.cend(); ++it)
            undo.insert(it.value(), it.key());
        QStringList before;
        // A path that no move produced stands for itself. With the move a.md to b/a.md, the list
        // b/a.md, c.md gives a.md, c.md.
        for (const QString& path : after)
            before << undo.value(path, path);
        // Both resolvers have the same type, so the compiler would not notice a swap: the one for
        // the library after the moves goes first.
        const auto [count, text] = rewriteLinks(textArg(args, "text"), LinkResolver(after), LinkResolver(before), moves);
        Json result = Json::object();
        result["count"] = count;
        result["text"] = kit::toStd(text);
        return result;
    });
    // "images" maps image sources to their bytes in Base64; the result adds "reads", the sources the
    // export asked for, in order.
    registerFunction("exportPage", [](const Json& args) {
        QHash<QString, QByteArray> images;
        // Images are optional: without an object here the map stays empty, and the reader below
        // answers each request with no bytes.
        if (const auto it = args.find("images"); it != args.end() && it->is_object()) {
            for (const auto& [source, bytes] : it->items()) {
                if (!bytes.is_string())
                    throw ProbeError(QStringLiteral("argument images must map sources to Base64 texts"));
                images.insert(fromStd(source), QByteArray::fromBase64(QByteArray::fromStdString(bytes.get<std::string>())));
            }
        }
        // Must be a real JSON boolean; a missing value or the text "true" throws instead of
        // choosing a form silently.
        const auto markdown = args.find("markdown");
        if (markdown == args.end() || !markdown->is_boolean())
            throw ProbeError(QStringLiteral("argument markdown must be true or false"));
        QStringList reads;
        // The source is noted before the lookup, so "reads" also lists images that were not
        // supplied, and repeats a source that is asked for twice. The lambda holds reads and
        // images by reference, so both must live until exportPage returns.
        const ImageReader reader = [&](const QString& source) -> std::optional<QByteArray> {
            reads << source;
            const auto it = images.constFind(source);
            return it == images.constEnd() ? std::nullopt : std::optional<QByteArray>(*it);
        };
        const ExportedPage page = exportPage(reader, markdown->get<bool>(), textArg(args, "text"), textArg(args, "title"));
        Json result = Json::object();
        result["title"] = kit::toStd(page.title);
        result["html"] = kit::toStd(page.html);
        result["bodyHtml"] = kit::toStd(page.bodyHtml);
        result["plainText"] = kit::toStd(page.plainText);
        result["reads"] = toJson(reads);
        return result;
    });
});

} // namespace
} // namespace velumo::probe
