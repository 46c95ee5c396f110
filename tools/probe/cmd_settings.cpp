// velumo-probe settings DIR load            prints the settings loaded from DIR as one JSON object
// velumo-probe settings DIR set KEY VALUE   runs one setter with a JSON value; prints changed when it wrote the
//                                           file (the hotkey, remember and close setters always do), else unchanged

#include "probe.h"

#include "platform/app_settings.h"

#include <cstdio>

namespace velumo::probe {
namespace {

// Loads the settings of one directory and either prints them as a JSON object or changes one of
// them. A load goes from AppSettings::load through settingsJson to a single printed line. A set
// loads the same way, parses its last argument as JSON and hands both to runSetter, which picks
// the setter by name and whose boolean becomes the printed word. The small readers above runSetter
// turn JSON into the types the setters take, and throw ProbeError on a wrong type before the
// setter is called.
Json settingsJson(const AppSettings& settings)
{
    Json expanded = Json::object();
    for (const auto& [root, folders] : settings.expandedByLibrary())
        expanded[kit::toStd(root)] = toJson(folders);
    // Stays JSON null when there are no saved bounds, so the key is printed either way.
    Json bounds;
    if (const auto& b = settings.windowBounds()) {
        bounds = Json::object({{"x", b->x}, {"y", b->y}, {"width", b->width}, {"height", b->height},
                               {"maximized", b->maximized}});
    }
    Json result = Json::object();
    result["theme"] = toJson(settings.theme());
    result["lightTheme"] = toJson(settings.lightTheme());
    result["darkTheme"] = toJson(settings.darkTheme());
    result["language"] = toJson(settings.language());
    result["readOnlyLock"] = settings.readOnlyLock();
    // An unset hotkey is printed as null, the same value that the set command takes to pass no
    // hotkey.
    result["quickPanelHotkey"] = settings.quickPanelHotkey().value_or(Json());
    result["windowBounds"] = bounds;
    result["bodyFont"] = toJson(settings.bodyFont());
    result["sourceFont"] = toJson(settings.sourceFont());
    result["sourcePaper"] = toJson(settings.sourcePaper());
    result["trashStyle"] = toJson(settings.trashStyle());
    result["sidebarWidth"] = settings.sidebarWidth();
    result["listWidth"] = settings.listWidth();
    result["path"] = toJson(settings.path());
    result["recentLibraries"] = toJson(settings.recentLibraries());
    result["expandedByLibrary"] = expanded;
    result["reopenLast"] = settings.reopenLast();
    result["lastLibrary"] = toJson(settings.lastLibrary());
    return result;
}

// Accepts a JSON string and nothing else, so the quotes belong to the argument: "xuan" with its
// quotes passes, while 5 or null throws.
QString text(const Json& value)
{
    if (!value.is_string())
        throw ProbeError(QStringLiteral("the value must be a JSON text"));
    return kit::fromStd(value.get<std::string>());
}

// Treats a missing key and an explicit null alike, as no number. For {"sidebar": 240}, asking for
// sidebar gives 240 and asking for list gives nullopt, whereas {"sidebar": "240"} throws because a
// quoted number is a text.
std::optional<double> optionalNumber(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number())
        throw ProbeError(QStringLiteral("%1 must be a number").arg(QLatin1String(key)));
    return it->get<double>();
}

// Runs the setter named `key`; answers whether it wrote the file.
bool runSetter(AppSettings& settings, const QString& key, const Json& value)
{
    // Keys are compared exactly, including case. In these branches text(value) runs before the
    // setter, so a value of the wrong type leaves the settings untouched.
    if (key == QLatin1String("theme"))
        return settings.setTheme(text(value));
    if (key == QLatin1String("lightTheme"))
        return settings.setLightTheme(text(value));
    if (key == QLatin1String("darkTheme"))
        return settings.setDarkTheme(text(value));
    if (key == QLatin1String("language"))
        return settings.setLanguage(text(value));
    if (key == QLatin1String("bodyFont"))
        return settings.setBodyFont(text(value));
    if (key == QLatin1String("sourceFont"))
        return settings.setSourceFont(text(value));
    if (key == QLatin1String("sourcePaper"))
        return settings.setSourcePaper(text(value));
    if (key == QLatin1String("trashStyle"))
        return settings.setTrashStyle(text(value));
    if (key == QLatin1String("readOnlyLock")) {
        if (!value.is_boolean())
            throw ProbeError(QStringLiteral("the value must be true or false"));
        return settings.setReadOnlyLock(value.get<bool>());
    }
    // JSON null becomes nullopt; any other value is passed on as it stands, with no check of its
    // shape here.
    if (key == QLatin1String("quickPanelHotkey"))
        return settings.setQuickPanelHotkey(value.is_null() ? std::nullopt : std::optional<Json>(value));
    if (key == QLatin1String("paneWidths")) {
        if (!value.is_object())
            throw ProbeError(QStringLiteral("the value must be {\"sidebar\": N, \"list\": N}"));
        // One width may be given without the other: {"list": 300} passes nullopt for the sidebar
        // and 300 for the list.
        return settings.setPaneWidths(optionalNumber(value, "sidebar"), optionalNumber(value, "list"));
    }
    if (key == QLatin1String("rememberLibrary")) {
        settings.rememberLibrary(text(value));
        return true;
    }
    if (key == QLatin1String("forgetLibrary"))
        return settings.forgetLibrary(text(value));
    if (key == QLatin1String("closedByUser")) {
        // The value is not used, but the command line still needs one that parses, for example
        // null, because the argument count and the JSON are dealt with before the key is looked
        // at.
        settings.closedByUser();
        return true;
    }
    if (key == QLatin1String("expandedFolders")) {
        if (!value.is_object())
            throw ProbeError(QStringLiteral("the value must be {\"root\": TEXT, \"folders\": [TEXT…]}"));
        // Kept in a variable so that begin() and end() below belong to the same list. The set
        // drops repeats: ["a", "b", "a"] ends up as two folders.
        const QStringList folders = textListArg(value, "folders");
        return settings.setExpandedFolders(textArg(value, "root"), QSet<QString>(folders.begin(), folders.end()));
    }
    throw ProbeError(QStringLiteral("unknown setting: ") + key);
}

const Registration registration([] {
    registerCommand("settings", [](const QStringList& args) {
        // The size is tested first, because at() must not be called with an index beyond the list.
        if (args.size() == 2 && args.at(1) == QLatin1String("load")) {
            printLine(settingsJson(AppSettings::load(args.at(0))));
            return 0;
        }
        if (args.size() == 4 && args.at(1) == QLatin1String("set")) {
            AppSettings settings = AppSettings::load(args.at(0));
            const bool changed = runSetter(settings, args.at(2), kit::parseJson(args.at(3)));
            std::puts(changed ? "changed" : "unchanged");
            return 0;
        }
        throw ProbeError(QStringLiteral("usage: velumo-probe settings DIR load | settings DIR set KEY JSONVALUE"));
    });
});

} // namespace
} // namespace velumo::probe
