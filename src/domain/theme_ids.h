#pragma once
// The paper themes' identifiers: 26 themes, 13 light and 13 dark, each paired with a partner of the other
// kind. The settings check stored themes against them and the palette table is keyed by them; the
// colours and looks of the themes live with the screens (ui/theme/). Constants, any thread.

#include <QList>
#include <QString>
#include <QStringList>

namespace velumo {

struct ThemeIdEntry {
    QString id;
    QString pairId; // the partner theme of the other kind
    bool isDark = false;
};

// The 26 themes in table order: each light theme followed by its dark partner.
const QList<ThemeIdEntry>& themeIdTable();
// The 13 light theme ids and the 13 dark ones, in table order; entries at the same position are partners.
const QStringList& lightThemeIds();
const QStringList& darkThemeIds();
// One of the 26 ids.
bool isThemeId(const QString& value);
// The partner of a theme id (light gives dark and dark gives light); any other text is returned unchanged.
QString themePairOf(const QString& id);
// The base id of a theme id, which keys the rows of the themes' looks and fonts: "moye" → "xuan",
// "yehang" → "sujian", "x-dark" → "x", else the id.
QString themeBaseId(const QString& themeId);

} // namespace velumo
