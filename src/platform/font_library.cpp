/*
 * Fonts move from the server to the UI toolkit through one path: `obtain` yields the bytes of one
 * file, from disk or by a fetch that a worker checks and stores, and `registerFamily` hands the
 * finished faces over. `install` and `ensurePreview` only look up or create a `PendingAnswer`; the
 * work runs in `runInstall` and `runPreview`, which must finish that answer on each way out or
 * their callers wait forever. Ids and paths are looked up in the manifest, so `loadCached` or
 * `refresh` has to succeed before an id can be installed, activated or removed. Members belong to
 * the UI thread, and workers receive copies of what they need.
 */
#include "platform/font_library.h"

#include "domain/library_model.h"
#include "kit/async/spawn.h"
#include "kit/crypto/sha256.h"
#include "kit/fs/atomic_write.h"
#include "kit/fs/fs_error.h"
#include "kit/text/text.h"
#include "l10n/failure.h"
#include "platform/app_settings.h"
#include "platform/font_library_p.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent>
#include <algorithm>
#include <filesystem>

namespace velumo {

namespace {

Q_LOGGING_CATEGORY(lcFonts, "velumo.fonts")

// Reads a font file and checks it against its manifest entry. A file whose size or hash is wrong is deleted
// so that it counts as missing; an unreadable one is left alone. Worker thread.
std::optional<QByteArray> readIntact(const QString& path, const FontFile& file)
{
    // The size is compared first, so a truncated file is rejected without being hashed.
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = input.readAll();
    // Closed before the removal below, because some platforms refuse to delete a file that is
    // still open.
    input.close();
    if (bytes.size() == file.size && kit::sha256Hex(bytes) == file.sha256)
        return bytes;
    QFile::remove(path);
    return std::nullopt;
}

// Checks downloaded bytes against their manifest entry and writes them to their place; the failure, if
// any, is handed back to the UI thread. Worker thread.
std::exception_ptr storeIntact(const QString& path, const FontFile& file, const QByteArray& bytes)
{
    // Qt Concurrent passes on an exception that is not a QException as QUnhandledException, which
    // would lose its type and message. Caught here and returned as a pointer, it is rethrown
    // unchanged in `obtain`.
    try {
        if (bytes.size() != file.size || kit::sha256Hex(bytes) != file.sha256)
            throw FormatError(&L::msgFontFileCheckFailed);
        // Reached only by bytes that passed both checks, so a bad download leaves whatever is at
        // `path` as it was.
        kit::writeFileAtomic(path, bytes);
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

// What `readFaces` brings back from the worker: either the faces of all files, in manifest order,
// or no faces and `damaged` set.
struct FacesRead {
    QList<QByteArray> faces;
    bool damaged = false; // a file failed its check (and was deleted)
};

// Reads every file of an installed font, checking each. Worker thread.
FacesRead readFaces(const QStringList& paths, const QList<FontFile>& files)
{
    // `paths` and `files` are parallel lists: entry i of one belongs to entry i of the other, so
    // they must have the same length.
    FacesRead result;
    for (int i = 0; i < files.size(); ++i) {
        auto bytes = readIntact(paths.at(i), files.at(i));
        // One bad file spoils the family, so reading stops here and the files after it stay
        // unchecked. A file that could not be opened ends up here too.
        if (!bytes) {
            result.damaged = true;
            result.faces.clear();
            return result;
        }
        result.faces << *bytes;
    }
    return result;
}

// Deletes a file or folder tree; symbolic links are removed themselves, never followed.
void removeTree(const QString& path)
{
    std::error_code error;
    // With an error code instead of exceptions, a failure can be reported below with the path
    // attached. A path that does not exist is no error, so removing a font that was never
    // downloaded succeeds.
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error)
        throw kit::FileSystemException(QStringLiteral("Cannot delete folder: ") + QString::fromLocal8Bit(error.message().c_str()),
                                       path, error.value());
}

void writeDebugLine(const QString& line)
{
    qCDebug(lcFonts).noquote() << line;
}

// The default for `m_logLanguage`. The locale is asked at each call, so a locale change shows in
// the next log line.
const L& systemLanguage()
{
    return L::forLanguage(QStringLiteral("system"), AppSettings::systemLocale());
}

} // namespace

// The fields are set before the signal, because a waiter may resume inside the emit and read
// `answer()` at once.
void PendingAnswer::finish(bool answer)
{
    m_done = true;
    m_answer = answer;
    Q_EMIT finished();
}

// `pending` is taken by value: the copy in the coroutine frame keeps the object alive while
// waiting, even after the library has dropped its own entry. The `isDone` test is needed because a
// signal that was already emitted would never wake a late caller.
QCoro::Task<bool> answerOf(QSharedPointer<PendingAnswer> pending)
{
    if (!pending->isDone()) {
        PendingAnswer* answer = pending.data();
        co_await qCoro(answer, &PendingAnswer::finished);
    }
    co_return pending->answer();
}

FontLibrary::FontLibrary(QString root, QString baseUrl, Fetch fetch, Register registerFont, QObject* parent)
    : QObject(parent), m_root(std::move(root)), m_baseUrl(std::move(baseUrl)), m_fetch(std::move(fetch)),
      m_register(std::move(registerFont)), m_logLanguage(systemLanguage)
{
    // The lambda is needed because `httpFontFetch` has a third parameter, and its default is not
    // available through a two-argument `Fetch`.
    if (!m_fetch)
        m_fetch = [](QString address, FetchProgress onProgress) {
            return httpFontFetch(std::move(address), std::move(onProgress));
        };
}

FontLibrary::~FontLibrary() = default;

QString FontLibrary::family(const QString& id)
{
    return QStringLiteral("velumo-font-") + id;
}

// The prefix differs from that of `family`, so a font's preview and its full faces can both stand
// in `m_registered` without one blocking the other.
QString FontLibrary::previewFamily(const QString& id)
{
    return QStringLiteral("velumo-preview-") + id;
}

// Works by exclusion: any other text gives true, even an id the manifest does not hold.
bool FontLibrary::isDownloadable(const QString& setting)
{
    return setting != QLatin1String("system") && setting != QLatin1String("theme")
           && setting != QLatin1String("jetbrains-mono");
}

// Returns a copy, so a coroutine can keep using it across a wait while `refresh` replaces the
// manifest.
std::optional<FontInfo> FontLibrary::byId(const QString& id) const
{
    if (!m_manifest)
        return std::nullopt;
    for (const FontInfo& info : *m_manifest) {
        if (info.id == id)
            return info;
    }
    return std::nullopt;
}

QList<FontInfo> FontLibrary::forLanguages(const QStringList& codes) const
{
    QList<FontInfo> result;
    if (!m_manifest)
        return result;
    for (const FontInfo& info : *m_manifest) {
        // Codes must be equal as text: a font listing "pt" is not found for "pt-BR". A font
        // without languages is never found.
        const bool serves = std::any_of(info.languages.cbegin(), info.languages.cend(),
                                        [&](const QString& language) { return codes.contains(language); });
        if (serves)
            result << info;
    }
    return result;
}

// Looks at sizes only, with no hashing, so it is cheap enough for the UI thread but does not prove
// the content. The preview file does not count.
bool FontLibrary::isInstalled(const FontInfo& info) const
{
    return std::all_of(info.files.cbegin(), info.files.cend(), [this](const FontFile& file) {
        const QFileInfo entry(local(file));
        return entry.isFile() && entry.size() == file.size;
    });
}

bool FontLibrary::isRegistered(const QString& id) const
{
    return m_registered.contains(family(id));
}

QString FontLibrary::local(const FontFile& file) const
{
    return m_root + QLatin1Char('/') + file.path;
}

QString FontLibrary::manifestPath() const
{
    return m_root + QStringLiteral("/manifest.json");
}

void FontLibrary::registerFamily(const QString& family, const QList<QByteArray>& faces)
{
    // A family is handed to the font loader at most once per run.
    if (m_registered.contains(family))
        return;
    // Recorded only after the call returns: if it throws, the family stays unregistered and a
    // later attempt can try again.
    m_register(family, faces);
    m_registered.insert(family);
}

QCoro::Task<void> FontLibrary::loadCached()
{
    try {
        QFile file(manifestPath());
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            co_return;
        const auto text = kit::decodeUtf8Strict(file.readAll());
        if (!text)
            co_return;
        // Parsing comes before the assignment, so a cache that does not parse leaves the current
        // manifest in place.
        m_manifest = parseFontManifest(*text);
        Q_EMIT changed();
    } catch (const std::exception&) {
        // A damaged cache is as good as none; the next refresh replaces it.
    }
}

QCoro::Task<bool> FontLibrary::refresh()
{
    const QPointer<FontLibrary> self(this);
    bool manifestChanged = false;
    try {
        const QString url = m_baseUrl + QStringLiteral("/v1/manifest.json");
        const FetchProgress noProgress;
        const QByteArray bytes = co_await m_fetch(url, noProgress);
        if (!self)
            co_return false;
        const auto text = kit::decodeUtf8Strict(bytes);
        if (!text)
            throw FormatError(&L::msgFontListNotUtf8);
        // The raw bytes are cached only after they have parsed, so a malformed answer replaces
        // neither the manifest in memory nor the one on disk.
        m_manifest = parseFontManifest(*text);
        // Set between the parse and the write to tell two failures apart: if only the write fails,
        // the catch block is followed by `changed()` and the answer is false, although the new
        // list is in use.
        manifestChanged = true;
        kit::writeFileAtomic(manifestPath(), bytes);
        Q_EMIT changed();
        co_return true;
    } catch (const std::exception& error) {
        const L& l = m_logLanguage();
        writeDebugLine(l.logFontListFailed(describeIn(error, l)));
    }
    // The new catalogue is in use even when it could not be cached, so listeners hear of it.
    if (manifestChanged && self)
        Q_EMIT changed();
    co_return false;
}

QCoro::Task<bool> FontLibrary::install(QString id)
{
    QSharedPointer<PendingAnswer> pending = m_installs.value(id);
    if (!pending) {
        pending = QSharedPointer<PendingAnswer>::create();
        // Must be inserted before the spawn. For an unknown id `runInstall` ends without waiting
        // and removes its entry; an entry inserted afterwards would stay and answer false to each
        // later call.
        m_installs.insert(id, pending);
        // Runs until its first wait; its end is announced through `pending`.
        kit::spawn(runInstall(id, pending));
    }
    co_return co_await answerOf(pending);
}

QCoro::Task<void> FontLibrary::runInstall(QString id, QSharedPointer<PendingAnswer> pending)
{
    const QPointer<FontLibrary> self(this);
    const std::optional<FontInfo> info = byId(id);
    // An id outside the manifest is answered false without a log line and without being marked as
    // failed.
    if (!info) {
        m_installs.remove(id);
        pending->finish(false);
        co_return;
    }
    m_failed.remove(id);
    m_progress.insert(id, 0.0);
    Q_EMIT changed();

    bool installed = false;
    try {
        QList<QByteArray> faces;
        qint64 sizesDone = 0;
        // Never zero: a parsed font has at least one file, and each file has at least one byte.
        const double total = double(info->totalSize());
        for (const FontFile& file : info->files) {
            // `sizesDone` is captured by value, so each callback keeps the sum of the files before
            // its own. With files of 300 and 100 bytes and 50 bytes of the second received,
            // progress is (300 + 50) / 400 = 0.875. The clamp covers a server that sends more than
            // the manifest says.
            const FetchProgress onProgress = [this, self, id, sizesDone, total](qint64 received) {
                if (!self)
                    return;
                m_progress.insert(id, std::clamp(double(sizesDone + received) / total, 0.0, 1.0));
                Q_EMIT changed();
            };
            // If a later file fails, those already stored stay on disk, and the next install reads
            // them from there instead of downloading them again.
            const QByteArray face = co_await obtain(file, onProgress);
            faces << face;
            if (!self) {
                pending->finish(false);
                co_return;
            }
            sizesDone += file.size;
        }
        // Runs once, after the last file, so a family is never registered with only some of its
        // faces.
        registerFamily(family(id), faces);
        installed = true;
    } catch (const std::exception& error) {
        if (self) {
            const L& l = m_logLanguage();
            writeDebugLine(l.logFontDownloadFailed(id, describeIn(error, l)));
            m_failed.insert(id);
        }
    }
    // The entry goes before `finish`, so that a caller who sees false and calls `install` again
    // starts a new run instead of getting the old answer.
    if (self) {
        m_progress.remove(id);
        m_installs.remove(id);
        Q_EMIT changed();
    }
    pending->finish(installed);
}

QCoro::Task<QByteArray> FontLibrary::obtain(FontFile file, FetchProgress onProgress)
{
    const QString path = local(file);
    // A missing file has size 0, which no manifest entry can have, so it goes straight to the
    // download.
    if (QFileInfo(path).size() == file.size) {
        // The size alone does not prove the bytes: a damaged file is deleted and downloaded again.
        const std::optional<QByteArray> onDisk = co_await QtConcurrent::run(readIntact, path, file);
        if (onDisk)
            co_return *onDisk;
    }
    const QString url = m_baseUrl + QStringLiteral("/v1/files/") + file.path;
    const QByteArray bytes = co_await m_fetch(url, onProgress);
    const std::exception_ptr failure = co_await QtConcurrent::run(storeIntact, path, file, bytes);
    if (failure)
        std::rethrow_exception(failure);
    co_return bytes;
}

QCoro::Task<bool> FontLibrary::activate(QString id)
{
    const std::optional<FontInfo> info = byId(id);
    // Files are looked at before the registration, so a font whose folder was removed answers
    // false even while its family is still registered.
    if (!info || !isInstalled(*info))
        co_return false;
    if (isRegistered(id))
        co_return true;
    const QPointer<FontLibrary> self(this);
    try {
        QStringList paths;
        for (const FontFile& file : info->files)
            paths << local(file);
        const FacesRead read = co_await QtConcurrent::run(readFaces, paths, info->files);
        if (!self)
            co_return false;
        // Thrown only to reach the catch below, which logs it like a failed registration.
        if (read.damaged) {
            Q_EMIT changed(); // the damaged file is gone: the font is no longer installed
            throw FormatError(&L::msgFontFileCheckFailed);
        }
        registerFamily(family(id), read.faces);
        Q_EMIT changed();
        co_return true;
    } catch (const std::exception& error) {
        const L& l = m_logLanguage();
        writeDebugLine(l.logFontRegisterFailed(describeIn(error, l)));
    }
    co_return false;
}

// Unlike installs, a successful entry stays in `m_previews`, so later calls get true at once. The
// whole `FontInfo` is passed, so the manifest is not consulted.
QCoro::Task<bool> FontLibrary::ensurePreview(FontInfo info)
{
    QSharedPointer<PendingAnswer> pending = m_previews.value(info.id);
    if (!pending) {
        pending = QSharedPointer<PendingAnswer>::create();
        m_previews.insert(info.id, pending);
        kit::spawn(runPreview(info, pending));
    }
    co_return co_await answerOf(pending);
}

QCoro::Task<void> FontLibrary::runPreview(FontInfo info, QSharedPointer<PendingAnswer> pending)
{
    const QPointer<FontLibrary> self(this);
    const QString familyName = previewFamily(info.id);
    if (m_registered.contains(familyName)) {
        pending->finish(true);
        co_return;
    }
    bool registeredNow = false;
    try {
        const FetchProgress noProgress;
        const QByteArray bytes = co_await obtain(info.preview, noProgress);
        if (self) {
            registerFamily(familyName, {bytes});
            registeredNow = true;
            Q_EMIT changed();
        }
    } catch (const std::exception&) {
        // The picker keeps drawing the name in the fallback font; the next call tries again.
    }
    // Only a failed load is forgotten, and only if the entry is still this one. As with installs,
    // this comes before `finish` so that a retry starts afresh.
    if (!registeredNow && self && m_previews.value(info.id) == pending)
        m_previews.remove(info.id);
    pending->finish(registeredNow);
}

QCoro::Task<void> FontLibrary::remove(QString id)
{
    // Parsed ids are never empty and hold no slash or dot, so the path below names a folder
    // directly under the root. An empty id would name the root itself.
    if (!byId(id))
        co_return;
    removeTree(m_root + QLatin1Char('/') + id);
    Q_EMIT changed();
}

} // namespace velumo
