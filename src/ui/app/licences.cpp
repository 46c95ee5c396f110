/*
 * Maps each built-in font to a licence file and reads those files one at a time for a callback.
 * The table holds paths relative to the assets folder; the caller passes that folder in, and
 * assetsDir finds the one that fits how the program was started.
 */
#include "ui/app/licences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace velumo {

const QList<std::pair<QString, QString>>& fontLicenceFiles()
{
    // Built once, on the first call, so the returned reference stays valid for later calls.
    static const QList<std::pair<QString, QString>> files = [] {
        QList<std::pair<QString, QString>> list{{QStringLiteral("JetBrains Mono"), QStringLiteral("fonts/JetBrainsMono-OFL.txt")}};
        const QList<std::pair<QString, QString>> theme = {
            {QStringLiteral("Inter"), QStringLiteral("Inter")},
            {QStringLiteral("DM Sans"), QStringLiteral("DMSans")},
            {QStringLiteral("Jost"), QStringLiteral("Jost")},
            {QStringLiteral("EB Garamond"), QStringLiteral("EBGaramond")},
            {QStringLiteral("Cormorant Garamond"), QStringLiteral("CormorantGaramond")},
            {QStringLiteral("Lora"), QStringLiteral("Lora")},
            {QStringLiteral("Bricolage Grotesque"), QStringLiteral("BricolageGrotesque")},
            {QStringLiteral("Kalam"), QStringLiteral("Kalam")},
            {QStringLiteral("Courier Prime"), QStringLiteral("CourierPrime")},
            {QStringLiteral("Libre Baskerville"), QStringLiteral("LibreBaskerville")},
        };
        // The second column is only the file stem: "DM Sans" with "DMSans" becomes
        // "fonts/theme/DMSans-OFL.txt".
        for (const auto& [name, stem] : theme)
            list.append({name, QStringLiteral("fonts/theme/") + stem + QStringLiteral("-OFL.txt")});
        return list;
    }();
    return files;
}

void collectFontLicences(const QString& assetsDir, const std::function<bool(const LicenceEntry&)>& onEntry)
{
    const QDir dir(assetsDir);
    for (const auto& [name, path] : fontLicenceFiles()) {
        QFile file(dir.filePath(path));
        QString text;
        // A file that cannot be opened leaves the text empty, and its entry is still handed on.
        if (file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.readAll());
        if (!onEntry(LicenceEntry{name, text}))
            return;
    }
}

QString assetsDir()
{
    // A program in /opt/velumo/bin looks in /opt/velumo/share/velumo/assets, so an installed tree
    // can be moved as a whole.
    const QString installed = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../share/velumo/assets"));
    if (QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
    return QStringLiteral(VELUMO_SOURCE_ASSETS);
}

} // namespace velumo
