// velumo-probe fonts ROOT [--base URL] refresh|install ID|activate ID|remove ID|list
// Runs one operation of the font library rooted at ROOT (after loading its cached catalogue) and prints
// its answer as one JSON line; `list` prints one line per catalogue font with its id, whether it is
// installed and its download size. The operations' failure lines go to stderr.

#include "probe.h"

#include "kit/async/wait_for.h"
#include "platform/font_library.h"
#include "platform/font_server_config.h"

namespace velumo::probe {
namespace {

const QString kUsage = QStringLiteral("usage: velumo-probe fonts ROOT [--base URL] refresh|install ID|activate ID|remove ID|list");

int runFonts(QStringList args)
{
    const QString base = takeOption(args, QStringLiteral("--base")).value_or(fontServerOrigin());
    if (args.size() < 2)
        throw ProbeError(kUsage);
    const QString root = args.takeFirst();
    const QString operation = args.takeFirst();
    const bool takesId = operation == QLatin1String("install") || operation == QLatin1String("activate")
                         || operation == QLatin1String("remove");
    if (args.size() != (takesId ? 1 : 0))
        throw ProbeError(kUsage);

    qSetMessagePattern(QStringLiteral("%{message}"));
    FontLibrary fonts(root, base);
    kit::waitFor(fonts.loadCached());
    if (operation == QLatin1String("refresh")) {
        printLine(Json(kit::waitFor(fonts.refresh())));
    } else if (operation == QLatin1String("install")) {
        printLine(Json(kit::waitFor(fonts.install(args.first()))));
    } else if (operation == QLatin1String("activate")) {
        printLine(Json(kit::waitFor(fonts.activate(args.first()))));
    } else if (operation == QLatin1String("remove")) {
        kit::waitFor(fonts.remove(args.first()));
        printLine(Json());
    } else if (operation == QLatin1String("list")) {
        for (const FontInfo& info : fonts.manifest().value_or(QList<FontInfo>()))
            printLine(Json{{"id", kit::toStd(info.id)}, {"installed", fonts.isInstalled(info)}, {"size", info.totalSize()}});
    } else {
        throw ProbeError(kUsage);
    }
    return 0;
}

const Registration registration([] { registerCommand(QStringLiteral("fonts"), runFonts); });

} // namespace
} // namespace velumo::probe
