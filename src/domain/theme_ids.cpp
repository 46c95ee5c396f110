/*
 * Holds one table of light and dark theme pairs and answers every membership and partner question
 * from it. The light and dark id lists are filtered out of the table once, on first use, and kept
 * for the life of the program. Only themeBaseId works without the table, from the spelling of the
 * id.
 */
#include "domain/theme_ids.h"

namespace velumo {

const QList<ThemeIdEntry>& themeIdTable()
{
    static const QList<ThemeIdEntry> table = [] {
        // Both names are spelled out because "moye" and "yehang" do not follow the "-dark"
        // pattern; another such pair also needs its own case in themeBaseId.
        const std::pair<const char*, const char*> pairs[] = {
            {"xuan", "moye"},       {"gaozhi", "gaozhi-dark"},   {"studio", "studio-dark"},
            {"washi", "washi-dark"}, {"hanji", "hanji-dark"},     {"nordic", "nordic-dark"},
            {"bauhaus", "bauhaus-dark"}, {"typo", "typo-dark"},   {"azulejo", "azulejo-dark"},
            {"sujian", "yehang"},   {"legal", "legal-dark"},     {"leather", "leather-dark"},
            {"paper3d", "paper3d-dark"},
        };
        QList<ThemeIdEntry> entries;
        for (const auto& [light, dark] : pairs) {
            // Each pair is entered in both directions, so themePairOf needs a single search by id.
            entries << ThemeIdEntry{QString::fromLatin1(light), QString::fromLatin1(dark), false};
            entries << ThemeIdEntry{QString::fromLatin1(dark), QString::fromLatin1(light), true};
        }
        return entries;
    }();
    return table;
}

namespace {

QStringList idsOfKind(bool dark)
{
    QStringList ids;
    // Keeping table order is what lines the two lists up: "xuan" and "moye" are both at position
    // 0.
    for (const ThemeIdEntry& entry : themeIdTable()) {
        if (entry.isDark == dark)
            ids << entry.id;
    }
    return ids;
}

} // namespace

const QStringList& lightThemeIds()
{
    static const QStringList ids = idsOfKind(false);
    return ids;
}

const QStringList& darkThemeIds()
{
    static const QStringList ids = idsOfKind(true);
    return ids;
}

bool isThemeId(const QString& value)
{
    return lightThemeIds().contains(value) || darkThemeIds().contains(value);
}

QString themePairOf(const QString& id)
{
    for (const ThemeIdEntry& entry : themeIdTable()) {
        if (entry.id == id)
            return entry.pairId;
    }
    return id;
}

QString themeBaseId(const QString& themeId)
{
    if (themeId == QLatin1String("moye"))
        return QStringLiteral("xuan");
    if (themeId == QLatin1String("yehang"))
        return QStringLiteral("sujian");
    // The suffix is five characters long: "nordic-dark" becomes "nordic".
    if (themeId.endsWith(QLatin1String("-dark")))
        return themeId.chopped(5);
    return themeId;
}

} // namespace velumo
