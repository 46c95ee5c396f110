#include "ui/theme/stand_in_fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace velumo {

namespace {

// Per downloadable font, the installed families of its kind in order of preference.
const QHash<QString, QStringList>& standIns()
{
    static const QHash<QString, QStringList> table = {
        {QStringLiteral("noto-serif-sc"), {QStringLiteral("Noto Serif CJK SC")}},
        {QStringLiteral("noto-serif-tc"), {QStringLiteral("Noto Serif CJK TC")}},
        // A brush-written kai where one is installed, else the traditional serif.
        {QStringLiteral("lxgw-wenkai-tc"), {QStringLiteral("AR PL UKai TW"), QStringLiteral("Noto Serif CJK TC")}},
        {QStringLiteral("shippori-mincho"), {QStringLiteral("Noto Serif CJK JP")}},
        {QStringLiteral("zen-kaku-gothic-new"), {QStringLiteral("Noto Sans CJK JP")}},
        {QStringLiteral("gowun-batang"), {QStringLiteral("Noto Serif CJK KR")}},
        {QStringLiteral("gowun-dodum"), {QStringLiteral("Noto Sans CJK KR")}},
    };
    return table;
}

} // namespace

std::optional<QString> installedStandIn(const QString& fontId)
{
    const QStringList installed = QFontDatabase().families();
    for (const QString& family : standIns().value(fontId))
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    return std::nullopt;
}

} // namespace velumo
