// Probe functions of the text tables and the theme choices of the settings.

#include "probe.h"

#include "l10n/l.h"
#include "l10n/text_by_name.h"
#include "platform/app_settings.h"

namespace velumo::probe {
namespace {

// Arguments of a text as texts: texts as they are, integers in decimal.
QStringList textArguments(const Json& args)
{
    QStringList result;
    const auto it = args.find("args");
    if (it == args.end() || it->is_null())
        return result;
    if (!it->is_array())
        throw ProbeError(QStringLiteral("argument args must be a list"));
    for (const Json& item : *it) {
        if (item.is_string())
            result << kit::fromStd(item.get<std::string>());
        else if (item.is_number_integer())
            result << QString::number(item.get<qint64>());
        else
            throw ProbeError(QStringLiteral("args holds texts and integers only"));
    }
    return result;
}

const Registration registration([] {
    registerFunction("defaultLightTheme",
                     [](const Json& args) { return toJson(AppSettings::defaultLightTheme(textArg(args, "locale"))); });
    registerFunction("pairOf", [](const Json& args) { return toJson(AppSettings::pairOf(textArg(args, "id"))); });
    registerFunction("L", [](const Json& args) {
        const L& table = lookupL(QLocale(textArg(args, "lang")));
        return toJson(textByName(table, textArg(args, "key"), textArguments(args)));
    });
});

} // namespace
} // namespace velumo::probe
