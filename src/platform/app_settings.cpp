/*
 * Turns the settings file into typed fields and back. load reads the file once and hands the
 * recent libraries and the reopen flag to the constructor, which starts the other fields at their
 * defaults; readFile then replaces a default wherever the stored value passes its check. From then
 * on the fields in memory lead: a setter checks its value, changes the field, and save rebuilds
 * the whole file from all fields. A new setting therefore needs a default, a step in readFile and
 * a step in save.
 */
#include "platform/app_settings.h"

#include "domain/theme_ids.h"
#include "kit/fs/atomic_write.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace velumo {

using kit::Json;

namespace {

const QString kFileName = QStringLiteral("settings.json");

// readFile and setPaneWidths clamp to the same limits, so a width stored by the setter comes back
// unchanged at the next load.
constexpr double kSidebarMin = 168, kSidebarMax = 400, kSidebarDefault = 208;
constexpr double kListMin = 220, kListMax = 560, kListDefault = 296;
constexpr int kMaxRecentLibraries = 10;

// The setters and readFile test against the same lists, so a text that a setter stores is accepted
// again at the next load.
const QStringList kLanguages = {QStringLiteral("system"), QStringLiteral("zh"), QStringLiteral("en")};
const QStringList kSourcePapers = {QStringLiteral("ruled"), QStringLiteral("well"), QStringLiteral("tray")};
const QStringList kTrashStyles = {QStringLiteral("dim"), QStringLiteral("dashed"), QStringLiteral("striped")};

QString defaultSystemLocale()
{
    // The order is the POSIX precedence, and an empty variable counts as unset. With LC_ALL empty,
    // LC_MESSAGES "de_DE.UTF-8" and LANG "en_US.UTF-8", the answer is "de_DE.UTF-8".
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return QLocale::system().name();
}

// Maps a stored theme value to a current one: retired names to their successors, current ids to
// themselves, anything else to none.
std::optional<QString> migrateTheme(const Json& value)
{
    const std::optional<QString> text = kit::jsonString(value);
    if (!text)
        return std::nullopt;
    if (*text == QLatin1String("light") || *text == QLatin1String("jiushu"))
        return QStringLiteral("xuan");
    if (*text == QLatin1String("qingci"))
        return QStringLiteral("sujian");
    if (*text == QLatin1String("dark"))
        return QStringLiteral("moye");
    // "system" passes here although it is no theme id, so a caller that needs a real theme must
    // still check the result against its list.
    if (*text == QLatin1String("system") || isThemeId(*text))
        return *text;
    return std::nullopt;
}

// The settings file as a JSON object; none when it is missing, unreadable or holds anything else.
std::optional<Json> readSettingsObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // The JSON decoder would skip a byte-order mark that a UTF-8 text decoder keeps as a character.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return std::nullopt;
    // A syntax error ends in the same answer as a missing file. load then works with the defaults
    // and leaves the file as it is until the next save replaces it.
    try {
        Json value = kit::parseJson(bytes);
        if (value.is_object())
            return value;
    } catch (const kit::JsonSyntaxError&) {
    }
    return std::nullopt;
}

// The pointer leads into `object` and holds only while that object lives unchanged. A key that
// holds JSON null gives a pointer, not nullptr, so callers still have to test the type.
const Json* member(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<QString> textMember(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    return value ? kit::jsonString(*value) : std::nullopt;
}

// Integers and fractions both count as numbers, so 208 and 208.0 read the same, while "208" in
// quotes is a text and gives none.
std::optional<double> numberMember(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

// A missing key or a value that is no boolean answers false for either `expected`, so the caller
// chooses the default by the value it asks for: asking for true makes the setting off by default,
// negating a question for false makes it on.
bool isExactly(const Json& object, const char* key, bool expected)
{
    const Json* value = member(object, key);
    return value && value->is_boolean() && value->get<bool>() == expected;
}

// Items that are not texts are dropped one by one and the rest keep their order: ["a", 3, "b"]
// gives "a" and "b".
QStringList textItems(const Json& array)
{
    QStringList texts;
    for (const Json& item : array) {
        if (const auto text = kit::jsonString(item))
            texts << *text;
    }
    return texts;
}

Json textArray(const QStringList& texts)
{
    Json array = Json::array();
    for (const QString& text : texts)
        array.push_back(kit::toStd(text));
    return array;
}

// A text written to the file must be valid UTF-16, else its UTF-8 form would silently differ from it.
void requireStorable(const QString& text)
{
    if (!text.isValidUtf16())
        throw SettingsException(QStringLiteral("Path cannot be written as UTF-8: ") + text);
}

} // namespace

// The constructor calls this while it fills the defaults, so a replacement must be in place before
// load.
std::function<QString()> AppSettings::systemLocale = defaultSystemLocale;

const QStringList& AppSettings::lightThemeIds()
{
    // The namespace qualifier is needed: without it the name would find this member itself and
    // recurse without end.
    return velumo::lightThemeIds();
}

const QStringList& AppSettings::darkThemeIds()
{
    return velumo::darkThemeIds();
}

QString AppSettings::pairOf(const QString& id)
{
    return themePairOf(id);
}

// The first part of the name is the language; the later ones go into a set in upper case, so
// neither their position nor their case matters. "zh-Hant_TW" gives "zh" with HANT and TW;
// "de_DE.UTF-8" gives "de" with DE, UTF and 8, where the encoding parts match no wanted tag.
QString AppSettings::defaultLightTheme(const QString& localeName)
{
    static const QRegularExpression separators(QStringLiteral("[-_.@]"));
    const QStringList parts = localeName.split(separators);
    // split gives at least one part, even for an empty name, so first() is valid; an empty
    // language then falls through to "studio".
    const QString language = parts.first().toLower();
    QSet<QString> tags;
    for (int i = 1; i < parts.size(); ++i)
        tags.insert(parts.at(i).toUpper());
    const auto hasTag = [&tags](std::initializer_list<const char*> wanted) {
        return std::any_of(wanted.begin(), wanted.end(),
                           [&tags](const char* tag) { return tags.contains(QLatin1String(tag)); });
    };

    static const QStringList nordicLanguages = {QStringLiteral("sv"), QStringLiteral("nb"), QStringLiteral("nn"),
                                                QStringLiteral("no"), QStringLiteral("da"), QStringLiteral("fi"),
                                                QStringLiteral("is")};
    // For English the region decides, so this test needs the tags: "en_SE" gives "nordic", while
    // "en_US" matches no branch and ends at "studio".
    if ((language == QLatin1String("en") || nordicLanguages.contains(language))
        && hasTag({"SE", "NO", "DK", "FI", "IS"}))
        return QStringLiteral("nordic");
    // Script or region is enough for the traditional variant: "zh-Hant" and "zh_TW" both give
    // "gaozhi", "zh_CN" and a bare "zh" give "xuan".
    if (language == QLatin1String("zh"))
        return hasTag({"HANT", "TW", "HK", "MO"}) ? QStringLiteral("gaozhi") : QStringLiteral("xuan");
    if (language == QLatin1String("ja"))
        return QStringLiteral("washi");
    if (language == QLatin1String("ko"))
        return QStringLiteral("hanji");
    if (language == QLatin1String("de"))
        return QStringLiteral("bauhaus");
    if (language == QLatin1String("fr"))
        return QStringLiteral("typo");
    if (language == QLatin1String("es"))
        return QStringLiteral("azulejo");
    // Catches the Nordic languages without one of the regions above, such as a bare "sv".
    if (nordicLanguages.contains(language))
        return QStringLiteral("nordic");
    return QStringLiteral("studio");
}

bool AppSettings::isFontId(const QString& value)
{
    if (value.isEmpty() || value.size() > 48)
        return false;
    return std::all_of(value.begin(), value.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
               || c == QLatin1Char('-');
    });
}

// m_darkTheme is computed from m_lightTheme. Members are initialised in the order the class
// declares them, not in the order of this list, so m_lightTheme must stay declared before
// m_darkTheme.
AppSettings::AppSettings(QString path, QStringList recentLibraries, bool reopenLast)
    : m_theme(QStringLiteral("system")),
      m_lightTheme(defaultLightTheme(systemLocale())),
      m_darkTheme(pairOf(m_lightTheme)),
      m_language(QStringLiteral("system")),
      m_bodyFont(QStringLiteral("theme")),
      m_sourceFont(QStringLiteral("jetbrains-mono")),
      m_sourcePaper(QStringLiteral("tray")),
      m_trashStyle(QStringLiteral("dim")),
      m_sidebarWidth(kSidebarDefault),
      m_listWidth(kListDefault),
      m_path(std::move(path)),
      m_recentLibraries(std::move(recentLibraries)),
      m_reopenLast(reopenLast)
{
}

AppSettings AppSettings::load(const QString& appDataDir)
{
    const QString path = QDir(appDataDir).absoluteFilePath(kFileName);
    const std::optional<Json> file = readSettingsObject(path);
    // Reopening is on here too, but lastLibrary still answers none as long as the list is empty.
    if (!file)
        return AppSettings(path, {}, true);

    QStringList recent;
    if (const Json* value = member(*file, "recentLibraries"); value && value->is_array())
        recent = textItems(*value);
    // Only a stored false turns reopening off; a missing key or a value of another type leaves it
    // on.
    AppSettings settings(path, recent, !isExactly(*file, "reopenLast", false));
    settings.readFile(*file);
    return settings;
}

// Takes every other field from the file by its rule; a value of the wrong type leaves the default.
void AppSettings::readFile(const Json& file)
{
    m_theme = migrateTheme(file.value("theme", Json())).value_or(QStringLiteral("system"));
    // The list check keeps out "system" and the dark ids, which migrateTheme lets through; the
    // default chosen from the locale then stays.
    if (const auto light = migrateTheme(file.value("lightTheme", Json())); light && lightThemeIds().contains(*light))
        m_lightTheme = *light;
    if (const auto dark = textMember(file, "darkTheme"); dark && darkThemeIds().contains(*dark))
        m_darkTheme = *dark;
    m_readOnlyLock = isExactly(file, "readOnlyLock", true);

    // The frame is taken whole or not at all: if one of the four numbers is missing,
    // m_windowBounds stays empty. Only "maximized" may be absent, which reads as false.
    if (const Json* bounds = member(file, "windowBounds"); bounds && bounds->is_object()) {
        const auto x = numberMember(*bounds, "x");
        const auto y = numberMember(*bounds, "y");
        const auto width = numberMember(*bounds, "width");
        const auto height = numberMember(*bounds, "height");
        if (x && y && width && height)
            m_windowBounds = WindowBounds{*x, *y, *width, *height, isExactly(*bounds, "maximized", true)};
    }

    if (const auto body = textMember(file, "bodyFont")) {
        // "noto" and "system" also have the form of a font id, so they must be handled before the
        // isFontId branch, which would take them as written.
        if (*body == QLatin1String("noto")) {
            m_bodyFont = QStringLiteral("noto-sans-sc");
        } else if (*body == QLatin1String("system")) {
            // "system" counts only in files of the current font settings ("fontsV" 2); older files meant the
            // theme's fonts by it.
            const auto version = numberMember(file, "fontsV");
            m_bodyFont = version && *version == 2 ? *body : QStringLiteral("theme");
        } else if (*body == QLatin1String("theme") || isFontId(*body)) {
            m_bodyFont = *body;
        }
    }
    if (const auto source = textMember(file, "sourceFont"); source && isFontId(*source))
        m_sourceFont = *source;
    // A number out of range is pulled to the nearest limit instead of being dropped: 500 gives
    // 400, and 100 gives 168.
    if (const auto width = numberMember(file, "sidebarWidth"))
        m_sidebarWidth = std::clamp(*width, kSidebarMin, kSidebarMax);
    if (const auto width = numberMember(file, "listWidth"))
        m_listWidth = std::clamp(*width, kListMin, kListMax);
    if (const auto paper = textMember(file, "sourcePaper"); paper && kSourcePapers.contains(*paper))
        m_sourcePaper = *paper;
    if (const auto style = textMember(file, "trashStyle"); style && kTrashStyles.contains(*style))
        m_trashStyle = *style;
    // The object is kept whole, without a look at its members, and save writes it back in the same
    // form.
    if (const Json* hotkey = member(file, "quickPanelHotkey"); hotkey && hotkey->is_object())
        m_quickPanelHotkey = *hotkey;
    if (const Json* expanded = member(file, "expandedFolders"); expanded && expanded->is_object()) {
        // A root whose value is no array is skipped, and the other roots are still read.
        for (const auto& [root, folders] : expanded->items()) {
            if (folders.is_array())
                m_expandedByLibrary.emplace_back(kit::fromStd(root), textItems(folders));
        }
    }
    if (const auto language = textMember(file, "language"); language && kLanguages.contains(*language))
        m_language = *language;
}

// The object is built anew from the fields, so a key in the old file that has no field here is
// gone after the first write. Unset optional values are left out, which the next load reads as
// unset again.
void AppSettings::save() const
{
    Json file = Json::object();
    file["recentLibraries"] = textArray(m_recentLibraries);
    file["reopenLast"] = m_reopenLast;
    file["theme"] = kit::toStd(m_theme);
    file["lightTheme"] = kit::toStd(m_lightTheme);
    file["darkTheme"] = kit::toStd(m_darkTheme);
    file["language"] = kit::toStd(m_language);
    file["readOnlyLock"] = m_readOnlyLock;
    if (m_quickPanelHotkey)
        file["quickPanelHotkey"] = *m_quickPanelHotkey;
    file["bodyFont"] = kit::toStd(m_bodyFont);
    // Marks "system" in "bodyFont" as the current meaning. Without this number the next load would
    // turn a chosen "system" into "theme".
    file["fontsV"] = 2;
    file["sourceFont"] = kit::toStd(m_sourceFont);
    file["sourcePaper"] = kit::toStd(m_sourcePaper);
    file["trashStyle"] = kit::toStd(m_trashStyle);
    file["sidebarWidth"] = m_sidebarWidth;
    file["listWidth"] = m_listWidth;
    Json expanded = Json::object();
    // Folders of a library that is no longer among the recent ones are left out of the file but
    // stay in memory, so they are written again if that library is remembered later in the same
    // run.
    for (const auto& [root, folders] : m_expandedByLibrary) {
        if (m_recentLibraries.contains(root))
            expanded[kit::toStd(root)] = textArray(folders);
    }
    file["expandedFolders"] = std::move(expanded);
    if (m_windowBounds) {
        file["windowBounds"] = Json::object({{"x", m_windowBounds->x},
                                             {"y", m_windowBounds->y},
                                             {"width", m_windowBounds->width},
                                             {"height", m_windowBounds->height},
                                             {"maximized", m_windowBounds->maximized}});
    }
    kit::writeFileAtomic(m_path, kit::encodeJson(file, kit::FinalNewline::no));
}

std::optional<QString> AppSettings::lastLibrary() const
{
    if (!m_reopenLast || m_recentLibraries.isEmpty())
        return std::nullopt;
    return m_recentLibraries.first();
}

QStringList AppSettings::expandedFolders(const QString& root) const
{
    for (const auto& [stored, folders] : m_expandedByLibrary) {
        if (stored == root)
            return folders;
    }
    return {};
}

// The common path of the text setters. `field` must be a member of this object and must be set
// before save, because save reads the members and not the argument. The caller works out `valid`;
// an invalid value and an unchanged one both answer false.
bool AppSettings::store(QString& field, const QString& value, bool valid)
{
    if (!valid || field == value)
        return false;
    field = value;
    save();
    return true;
}

bool AppSettings::setTheme(const QString& value)
{
    return store(m_theme, value, value == QLatin1String("system") || isThemeId(value));
}

bool AppSettings::setLightTheme(const QString& value)
{
    // The dark theme does not follow: the pairing applies only to the defaults set in the
    // constructor.
    return store(m_lightTheme, value, lightThemeIds().contains(value));
}

bool AppSettings::setDarkTheme(const QString& value)
{
    return store(m_darkTheme, value, darkThemeIds().contains(value));
}

bool AppSettings::setLanguage(const QString& value)
{
    return store(m_language, value, kLanguages.contains(value));
}

bool AppSettings::setReadOnlyLock(bool value)
{
    if (m_readOnlyLock == value)
        return false;
    m_readOnlyLock = value;
    save();
    return true;
}

bool AppSettings::setQuickPanelHotkey(const std::optional<Json>& value)
{
    if (value && !value->is_object())
        return false;
    // No comparison with the stored value, so setting the same hotkey again writes the file once
    // more and answers true.
    m_quickPanelHotkey = value;
    save();
    return true;
}

bool AppSettings::setBodyFont(const QString& value)
{
    return store(m_bodyFont, value,
                 value == QLatin1String("theme") || value == QLatin1String("system") || isFontId(value));
}

bool AppSettings::setSourceFont(const QString& value)
{
    return store(m_sourceFont, value, isFontId(value));
}

bool AppSettings::setSourcePaper(const QString& value)
{
    return store(m_sourcePaper, value, kSourcePapers.contains(value));
}

bool AppSettings::setTrashStyle(const QString& value)
{
    return store(m_trashStyle, value, kTrashStyles.contains(value));
}

bool AppSettings::setPaneWidths(std::optional<double> sidebar, std::optional<double> list)
{
    // NaN must be sorted out before the clamp, which would pass it through; as NaN equals nothing,
    // the comparison below would then report a change on every call. A width of 100 becomes 168,
    // and if 168 is already stored, nothing is written for it.
    const double newSidebar =
        sidebar && !std::isnan(*sidebar) ? std::clamp(*sidebar, kSidebarMin, kSidebarMax) : m_sidebarWidth;
    const double newList = list && !std::isnan(*list) ? std::clamp(*list, kListMin, kListMax) : m_listWidth;
    if (newSidebar == m_sidebarWidth && newList == m_listWidth)
        return false;
    m_sidebarWidth = newSidebar;
    m_listWidth = newList;
    save();
    return true;
}

void AppSettings::rememberLibrary(const QString& root)
{
    requireStorable(root);
    // Removing before prepending keeps a root from standing twice: remembering "c" in a, b, c
    // gives c, a, b.
    m_recentLibraries.removeAll(root);
    m_recentLibraries.prepend(root);
    // A loop rather than a single removal, because load takes the stored list at its full length,
    // which may be more than the limit.
    while (m_recentLibraries.size() > kMaxRecentLibraries)
        m_recentLibraries.removeLast();
    m_reopenLast = true;
    save();
}

bool AppSettings::forgetLibrary(const QString& root)
{
    // removeAll answers how many entries it took out, so 0 means the root was unknown and the file
    // needs no write.
    if (m_recentLibraries.removeAll(root) == 0)
        return false;
    save();
    return true;
}

void AppSettings::closedByUser()
{
    // The list itself stays, so the library is still among the recent ones. lastLibrary answers
    // none until rememberLibrary sets the flag again.
    m_reopenLast = false;
    save();
}

bool AppSettings::setExpandedFolders(const QString& root, const QSet<QString>& folders)
{
    requireStorable(root);
    // A QSet has no fixed order, so the texts are sorted before they are compared and stored;
    // otherwise the same set could look changed. The checks for storable text come before any
    // field is touched.
    QStringList sorted(folders.begin(), folders.end());
    for (const QString& folder : sorted)
        requireStorable(folder);
    std::sort(sorted.begin(), sorted.end());

    // Compared as one joined text: this runs on every expand and collapse of the folder tree.
    const QStringList stored = expandedFolders(root);
    if (stored.size() == sorted.size() && stored.join(QLatin1Char('\n')) == sorted.join(QLatin1Char('\n')))
        return false;
    // An existing entry is replaced in place and keeps its position; only a new root is appended,
    // so each root set here has one entry.
    const auto it = std::find_if(m_expandedByLibrary.begin(), m_expandedByLibrary.end(),
                                 [&root](const auto& entry) { return entry.first == root; });
    if (it != m_expandedByLibrary.end())
        it->second = sorted;
    else
        m_expandedByLibrary.emplace_back(root, sorted);
    save();
    return true;
}

} // namespace velumo
