/*
 * Keeps a JSON list of staging paths on disk by reading it whole, changing it in memory and
 * writing it whole again for each note or forget. Nothing is held between calls, so the file is
 * the only state, and of two overlapping rewrites one would lose its change. The clearing pass
 * walks the same list, removes the folders that still exist and leaves just the failures listed.
 */
#include "import/unfinished_imports.h"

#include "kit/fs/atomic_write.h"
#include "kit/fs/file_ops.h"
#include "kit/fs/file_read.h"
#include "kit/json/json.h"
#include "library/temporary_sweep.h"

#include <QFile>
#include <functional>
#include <QtDebug>

namespace velumo {

namespace {

QString listPath(const QString& appDataDir)
{
    return appDataDir + QStringLiteral("/unfinished-imports.json");
}

// The staging folders listed; what of the list cannot be read or decoded is left out.
QStringList readList(const QString& path)
{
    QStringList stagings;
    // No file is the usual state, since the last entry takes it away, so this gives an empty list
    // without a warning.
    if (!kit::existsNoFollow(path))
        return stagings;
    try {
        const kit::Json list = kit::parseJson(kit::readRegularFile(path));
        for (const kit::Json& item : list.is_array() ? list : kit::Json::array()) {
            if (const auto staging = kit::jsonString(item))
                stagings << *staging;
        }
    } catch (const std::exception& failure) {
        qWarning().noquote() << "the list of unfinished imports could not be read:" << kit::describeException(failure);
    }
    return stagings;
}

// Writes the list, or removes it when it is empty.
void writeList(const QString& path, const QStringList& stagings)
{
    if (stagings.isEmpty()) {
        kit::removeTree(path);
        return;
    }
    kit::Json list = kit::Json::array();
    for (const QString& staging : stagings)
        list.push_back(kit::toStd(staging));
    kit::writeFileAtomic(path, kit::encodeJson(list, kit::FinalNewline::yes), true);
}

void rewriteList(const QString& appDataDir, const std::function<void(QStringList&)>& change)
{
    const QString path = listPath(appDataDir);
    try {
        QStringList stagings = readList(path);
        change(stagings);
        writeList(path, stagings);
    } catch (const std::exception& failure) {
        qWarning().noquote() << "the list of unfinished imports could not be written:" << kit::describeException(failure);
    }
}

} // namespace

void noteUnfinishedImport(const QString& appDataDir, const QString& staging)
{
    rewriteList(appDataDir, [&](QStringList& stagings) { stagings << staging; });
}

void forgetUnfinishedImport(const QString& appDataDir, const QString& staging)
{
    rewriteList(appDataDir, [&](QStringList& stagings) { stagings.removeAll(staging); });
}

QStringList clearUnfinishedImports(const QString& appDataDir)
{
    const QStringList stagings = readList(listPath(appDataDir));
    QStringList targets;
    QStringList left;
    for (const QString& staging : stagings) {
        // An import that ended between its last move and forgetting its staging folder has nothing to clear.
        const qsizetype slash = staging.lastIndexOf(QLatin1Char('/'));
        const QString name = staging.mid(slash + 1);
        // Removal takes a whole tree, so only a path whose last part has the staging prefix goes
        // on. "/lib/.velumo-import-7" has its slash at 4 and gives the root "/lib"; a slash at 0
        // or none (-1) would leave no root.
        if (slash <= 0 || !name.startsWith(QLatin1String(kNewLibraryStagingPrefix)) || !kit::existsNoFollow(staging))
            continue;
        const QString root = staging.left(slash);
        // A failed removal keeps the entry for another try, yet its root is still reported below,
        // once even when several entries share it.
        if (!removeEndedImportStaging(root, QFile::encodeName(name)))
            left << staging;
        if (!targets.contains(root))
            targets << root;
    }
    // Entries passed over above are not in `left`, so they drop off here too; an empty `left`
    // deletes the file.
    if (!stagings.isEmpty())
        rewriteList(appDataDir, [&](QStringList& list) { list = left; });
    return targets;
}

} // namespace velumo
