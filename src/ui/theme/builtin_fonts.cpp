#include "ui/theme/builtin_fonts.h"

#include <QFont>
#include <QFontDatabase>

namespace velumo {

namespace {

const QLatin1String kPrefix("velumo-");

} // namespace

const QStringList& builtInFamilies()
{
    static const QStringList families = {
        QStringLiteral("velumo-Inter"),        QStringLiteral("velumo-DM Sans"),
        QStringLiteral("velumo-Jost"),         QStringLiteral("velumo-EB Garamond"),
        QStringLiteral("velumo-Cormorant Garamond"), QStringLiteral("velumo-Lora"),
        QStringLiteral("velumo-Bricolage Grotesque"), QStringLiteral("velumo-Kalam"),
        QStringLiteral("velumo-Courier Prime"), QStringLiteral("velumo-Libre Baskerville")};
    return families;
}

QStringList registerBuiltInFonts()
{
    const QStringList installed = QFontDatabase().families();
    QStringList registered;
    for (const QString& family : builtInFamilies()) {
        const QString name = family.mid(kPrefix.size());
        if (!installed.contains(name, Qt::CaseInsensitive))
            continue;
        // The engine answers the built-in name with the installed font of the same name.
        QFont::insertSubstitution(family, name);
        registered << family;
    }
    return registered;
}

} // namespace velumo
