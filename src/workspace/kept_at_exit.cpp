/*
 * Keeps a small JSON list between two runs of the program. Adding reads the present list, appends
 * the new entries and replaces the whole file; taking reads the list and then deletes the file.
 * Both go through one tolerant reader, which skips entries it cannot use.
 */
#include "workspace/kept_at_exit.h"

#include "kit/fs/atomic_write.h"
#include "kit/fs/file_read.h"
#include "kit/fs/file_ops.h"
#include "kit/json/json.h"

#include <QtDebug>

namespace velumo {

namespace {

QString listPath(const QString& appDataDir)
{
    return appDataDir + QStringLiteral("/kept-at-exit.json");
}

QList<KeptText> readList(const QString& path)
{
    // Declared outside the try so that entries decoded before an exception are still returned.
    QList<KeptText> kept;
    try {
        const kit::Json list = kit::parseJson(kit::readRegularFile(path));
        if (!list.is_array())
            return kept;
        for (const kit::Json& item : list) {
            if (!item.is_object())
                continue;
            const auto recoveryPath = kit::jsonString(item.value("recoveryPath", kit::Json()));
            const auto conflict = item.find("conflict");
            // An entry without a usable path is skipped. A "conflict" that is missing or not a
            // boolean counts as false, and the type is checked before get<bool>() is called.
            if (recoveryPath)
                kept.append({*recoveryPath, conflict != item.end() && conflict->is_boolean() && conflict->get<bool>()});
        }
    } catch (const std::exception& failure) {
        // Adding reads without checking for the file first, so a missing one is ordinary and gives
        // no warning.
        if (kit::existsNoFollow(path))
            qWarning().noquote() << "the list of unsaved texts kept at the last exit could not be read:"
                                 << kit::describeException(failure);
    }
    return kept;
}

} // namespace

void addKeptAtExit(const QString& appDataDir, const QList<KeptText>& kept)
{
    const QString path = listPath(appDataDir);
    kit::Json list = kit::Json::array();
    // Earlier entries come first and duplicates stay. Entries the reader skipped are lost with
    // this rewrite.
    for (const KeptText& text : readList(path) + kept)
        list.push_back({{"recoveryPath", kit::toStd(text.recoveryPath)}, {"conflict", text.conflict}});
    kit::writeFileAtomic(path, kit::encodeJson(list, kit::FinalNewline::yes), true);
}

QList<KeptText> takeKeptAtExit(const QString& appDataDir)
{
    const QString path = listPath(appDataDir);
    if (!kit::existsNoFollow(path))
        return {};
    QList<KeptText> kept = readList(path);
    try {
        // A failed removal is only logged and the list is still returned; the file then stays for
        // the next call to read.
        kit::removeTree(path);
    } catch (const std::exception& failure) {
        qWarning().noquote() << "the list of unsaved texts kept at the last exit could not be removed:"
                             << kit::describeException(failure);
    }
    return kept;
}

} // namespace velumo
