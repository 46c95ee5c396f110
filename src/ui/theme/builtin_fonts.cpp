/*
 * Gives the built-in theme families a real font to draw with, preferring a system copy to the
 * carried faces. registerBuiltInFonts walks the family list, strips the prefix, checks the
 * installed families, and turns to loadCarried when there is no match. The outcome is stored as a
 * QFont substitution, so later code can keep asking for the prefixed name.
 */
#include "ui/theme/builtin_fonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

namespace velumo {

namespace {

const QLatin1String kPrefix("velumo-");

// Loads the carried faces of a font; answers the family they registered, or "" when there are none.
QString loadCarried(const QString& name)
{
    // Empty results are cached too, so a font without carried faces costs one folder scan, and no
    // face is registered twice.
    static QHash<QString, QString> loaded;
    if (const auto found = loaded.constFind(name); found != loaded.constEnd())
        return *found;
    QString family;
    const QDir folder(QStringLiteral(":/theme-fonts/") + name);
    for (const QString& file : folder.entryList({QStringLiteral("*.woff2")}, QDir::Files, QDir::Name)) {
        const int id = QFontDatabase::addApplicationFont(folder.filePath(file));
        // A failed load gives a negative id. The first face that loads, in file-name order, names
        // the family; later ones are still registered.
        if (id >= 0 && family.isEmpty())
            family = QFontDatabase::applicationFontFamilies(id).value(0);
    }
    loaded.insert(name, family);
    return family;
}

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
        // "velumo-Inter" becomes "Inter", the name used for both the installed lookup and the
        // resource folder.
        const QString name = family.mid(kPrefix.size());
        QString served;
        if (installed.contains(name, Qt::CaseInsensitive))
            served = name;
        else
            served = loadCarried(name);
        if (served.isEmpty())
            continue;
        // The engine answers the built-in name with the installed or carried font.
        if (!QFont::substitutes(family).contains(served))
            QFont::insertSubstitution(family, served);
        registered << family;
    }
    return registered;
}

} // namespace velumo
