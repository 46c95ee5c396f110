// Probe functions of the workspace screens' page texts: titles, format names and badges, card times and
// excerpts. Formats are given by id ("markdown", "code:python"); times as ISO-8601 text (`now` without a
// zone is local time); `texts` is "en" or "zh".

#include "probe.h"

#include "l10n/l.h"
#include "ui/cards/page_text.h"

namespace velumo::probe {
namespace {

PageFormat formatArg(const Json& args)
{
    const QString id = textArg(args, "format");
    const std::optional<PageFormat> format = PageFormat::fromId(id);
    if (!format)
        throw ProbeError(QStringLiteral("format is not a page format: ") + id);
    return *format;
}

Timestamp timeArg(const Json& args, const char* key)
{
    const QString text = textArg(args, key);
    const std::optional<Timestamp> time = Timestamp::parseIso(text);
    if (!time)
        throw ProbeError(QStringLiteral("%1 is not a time: ").arg(QLatin1String(key)) + text);
    return *time;
}

const L& textsArg(const Json& args)
{
    return L::forLanguage(optionalTextArg(args, "texts").value_or(QStringLiteral("en")));
}

const Registration registration([] {
    registerFunction("pageTitle", [](const Json& args) { return toJson(pageTitle(textArg(args, "path"))); });
    registerFunction("formatName", [](const Json& args) { return toJson(formatName(formatArg(args), textsArg(args))); });
    registerFunction("formatBadge", [](const Json& args) { return toJson(formatBadge(formatArg(args))); });
    registerFunction("formatTime", [](const Json& args) {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(timeArg(args, "now").millis());
        return toJson(formatTime(timeArg(args, "time"), now, textsArg(args)));
    });
    registerFunction("excerptFromText", [](const Json& args) { return toJson(excerptFromText(textArg(args, "text"))); });
    registerFunction("excerptOf", [](const Json& args) {
        return toJson(excerptOf(textArg(args, "root"), textArg(args, "path"), optionalTextArg(args, "hash").value_or(QString())));
    });
});

} // namespace
} // namespace velumo::probe
