/*
 * Converts the two records to and from the variant maps that travel between the engines. Writing
 * puts in every field, with an absent optional as an invalid QVariant. Reading checks the exact
 * type of each value, so one of another type counts as missing instead of being converted. The
 * keys in toMap and fromMap must stay the same, since a key that differs raises no error and just
 * leaves the default.
 */
#include "quickpanel/panel_records.h"

namespace velumo {

namespace {

bool isTrue(const QVariant& value)
{
    // QVariant::toBool alone would also read the number 1 or the text "yes" as true.
    return value.userType() == QMetaType::Bool && value.toBool();
}

QVariant optionalText(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

// A text value of the map, or none when it is missing, null or not a text.
std::optional<QString> textOf(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (value.userType() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

QVariantMap PanelHit::toMap() const
{
    return {{QStringLiteral("pageId"), optionalText(pageId)},
            {QStringLiteral("title"), title},
            {QStringLiteral("folder"), folder},
            {QStringLiteral("byName"), byName},
            {QStringLiteral("rendered"), rendered}};
}

PanelHit PanelHit::fromMap(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    PanelHit hit;
    // An id of the wrong type becomes none too, which makes the row a new-page row.
    hit.pageId = textOf(map, QStringLiteral("pageId"));
    hit.title = textOf(map, QStringLiteral("title")).value_or(QString());
    hit.folder = textOf(map, QStringLiteral("folder")).value_or(QString());
    hit.byName = isTrue(map.value(QStringLiteral("byName")));
    hit.rendered = isTrue(map.value(QStringLiteral("rendered")));
    return hit;
}

QVariantMap PanelAppearance::toMap() const
{
    return {{QStringLiteral("theme"), theme},
            {QStringLiteral("lightTheme"), lightTheme},
            {QStringLiteral("darkTheme"), darkTheme},
            {QStringLiteral("language"), language},
            {QStringLiteral("sourcePaper"), sourcePaper},
            {QStringLiteral("library"), optionalText(library)}};
}

PanelAppearance PanelAppearance::fromMap(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    PanelAppearance appearance;
    // Assigns only when a text is there, so the field otherwise keeps its initializer from the
    // struct. An empty text counts as present and replaces the default.
    const auto read = [&map](const char* key, QString& field) {
        if (const auto text = textOf(map, QLatin1String(key)))
            field = *text;
    };
    read("sourcePaper", appearance.sourcePaper);
    read("theme", appearance.theme);
    read("lightTheme", appearance.lightTheme);
    read("darkTheme", appearance.darkTheme);
    read("language", appearance.language);
    appearance.library = textOf(map, QStringLiteral("library"));
    return appearance;
}

} // namespace velumo
