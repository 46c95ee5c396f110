// Probe functions of the reading view: its parse, and what a click on a link or an image source does in a
// library given as a list of files (made as empty files in a temporary folder).

#include "md_tree.h"

#include "ui/reading/reading_context.h"
#include "ui/reading/reading_parse.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace velumo::probe {
namespace {

bool isValidPath(const QString& path)
{
    return !path.isEmpty() && !path.startsWith(QLatin1Char('/')) && !path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// Runs `use` with a context over a temporary library holding `paths`; answers what the callbacks got:
// {"call": "openPage" | "missing" | "external" | null, "value": text}.
template <typename Use>
Json withLibrary(const Json& args, Use&& use)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        throw ProbeError(QStringLiteral("cannot make a temporary folder"));
    const QStringList paths = textListArg(args, "paths");
    for (const QString& path : paths) {
        if (!isValidPath(path))
            throw ProbeError(QStringLiteral("argument paths must hold library-relative paths"));
        QDir(dir.path()).mkpath(QFileInfo(path).path());
        QFile(dir.filePath(path)).open(QIODevice::WriteOnly);
    }
    ReadingContext context;
    context.libraryRoot = dir.path();
    context.pagePath = textArg(args, "pagePath");
    context.resolver = LinkResolver(paths);
    Json result{{"call", nullptr}, {"value", nullptr}};
    context.onOpenPage = [&](const QString& path) { result = Json{{"call", "openPage"}, {"value", toJson(path)}}; };
    context.onMissing = [&](const QString& target) { result = Json{{"call", "missing"}, {"value", toJson(target)}}; };
    context.onExternal = [&](const QUrl& uri) { result = Json{{"call", "external"}, {"value", toJson(uri.toString())}}; };
    return use(context, result);
}

const Registration registration([] {
    registerFunction("parseMarkdown", [](const Json& args) { return treeJson(parseMarkdown(textArg(args, "text"))); });
    registerFunction("ReadingContext.tapHref", [](const Json& args) {
        return withLibrary(args, [&](const ReadingContext& context, Json& result) {
            context.tapHref(textArg(args, "href"));
            return result;
        });
    });
    registerFunction("ReadingContext.tapWiki", [](const Json& args) {
        return withLibrary(args, [&](const ReadingContext& context, Json& result) {
            context.tapWiki(textArg(args, "target"));
            return result;
        });
    });
    // Where an image comes from: {"kind": "file" | "web" | "notFound", "value": path or address}.
    registerFunction("ReadingContext.image", [](const Json& args) {
        return withLibrary(args, [&](const ReadingContext& context, Json&) {
            const ImageSource source = context.imageSource(textArg(args, "src"));
            switch (source.kind) {
            case ImageSource::Kind::file:
                return Json{{"kind", "file"}, {"value", toJson(source.path)}};
            case ImageSource::Kind::web:
                return Json{{"kind", "web"}, {"value", toJson(source.url.toString())}};
            case ImageSource::Kind::notFound:
                break;
            }
            return Json{{"kind", "notFound"}, {"value", nullptr}};
        });
    });
});

} // namespace
} // namespace velumo::probe
