#include "library/library_store.h"

#include "domain/ids.h"
#include "kit/async/pipeline.h"
#include "kit/fs/atomic_write.h"
#include "kit/fs/fs_error.h"
#include "kit/fs/listing.h"
#include "kit/json/json.h"
#include "kit/text/text.h"
#include "library/page_meta_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtConcurrent>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velumo {

namespace {

QString joinPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString libraryFile(const QString& root)
{
    return joinPath(LibraryStore::metaDir(root), QStringLiteral("library.json"));
}

QString resolvedRoot(const QString& root)
{
    const QFileInfo info(root);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// A whole file, following links: one open, one status, reads to the end. Reading the page metadata files is
// most of the time a large library takes to open again, so nothing more is done per file.
QByteArray readFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        kit::FileSystemException::throwErrno(QStringLiteral("Cannot open file"), path);
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat info;
    const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // One byte more than the size, so the end shows in the second read.
    QByteArray bytes(sized ? qsizetype(info.st_size) + 1 : 4096, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got == 0)
            break;
        if (got < 0 && errno != EINTR)
            kit::FileSystemException::throwErrno(QStringLiteral("Cannot read file"), path);
        filled += std::max<ssize_t>(got, 0);
    }
    bytes.truncate(filled);
    return bytes;
}

// A file's content as UTF-8 text; invalid UTF-8 is a file-system failure, as any other failure of reading.
QString readUtf8(const QString& path)
{
    const auto text = kit::decodeUtf8Strict(readFile(path));
    if (!text)
        throw kit::FileSystemException(QStringLiteral("Cannot decode file as UTF-8"), path);
    return *text;
}

Timestamp utcNow()
{
    return Timestamp::now();
}

// Page metadata files read one after another before the thread pool decodes them.
constexpr int kMetasPerChunk = 256;

// The page metadata in the bytes read from `path`, the file `fileName` of the pages folder.
PageMeta decodePageMeta(const QByteArray& bytes, const QString& path, const QString& fileName)
{
    if (!kit::isValidUtf8(bytes))
        throw kit::FileSystemException(QStringLiteral("Cannot decode file as UTF-8"), path);
    std::optional<PageMeta> plain = decodePlainPageMeta(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!plain) {
        const kit::Json value = kit::parseJson(bytes);
        if (!value.is_object())
            throw FormatError(QStringLiteral("顶层不是对象"));
        plain = PageMeta::fromJson(value);
    }
    PageMeta meta = std::move(*plain);
    if (meta.id() + QStringLiteral(".json") != fileName)
        throw FormatError(QStringLiteral("文件名与 id 不一致"));
    return meta;
}

// A regular file, or a link to one (links are followed in the pages folder).
bool isMetaFile(const QString& folder, const kit::FsEntry& entry)
{
    if (entry.type == kit::FsEntry::Type::file)
        return true;
    if (entry.type != kit::FsEntry::Type::link)
        return false;
    const QByteArray path = QFile::encodeName(folder) + '/' + entry.path;
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

LibraryStore::LibraryStore(QString root, LibraryInfo info, Clock clock)
    : m_root(std::move(root)), m_info(std::move(info)), m_clock(clock ? std::move(clock) : Clock(utcNow))
{
}

QString LibraryStore::metaDir(const QString& root)
{
    return joinPath(root, QStringLiteral(".velumo"));
}

bool LibraryStore::isLibrary(const QString& root)
{
    return QFileInfo(libraryFile(root)).isFile();
}

LibraryStore LibraryStore::open(const QString& root, Clock clock)
{
    const QString file = libraryFile(root);
    if (!QFileInfo(file).isFile())
        throw LibraryException(QStringLiteral("不是 Velumo 库（缺少 .velumo/library.json）：") + root);
    kit::Json value;
    try {
        value = kit::parseJson(readUtf8(file));
    } catch (const kit::JsonSyntaxError& error) {
        throw LibraryException(QStringLiteral("library.json 不是合法 JSON：") + error.message());
    }
    if (!value.is_object())
        throw LibraryException(QStringLiteral("library.json 顶层不是对象"));
    try {
        return LibraryStore(resolvedRoot(root), LibraryInfo::fromJson(value), std::move(clock));
    } catch (const FormatError& error) {
        throw LibraryException(QStringLiteral("library.json 格式错误：") + error.message());
    }
}

LibraryStore LibraryStore::create(const QString& root, const QString& name)
{
    if (!QFileInfo(root).isDir())
        throw LibraryException(QStringLiteral("文件夹不存在：") + root);
    if (isLibrary(root))
        throw LibraryException(QStringLiteral("已经是一个库：") + root);
    const Timestamp now = utcNow();
    LibraryInfo info(1, newUuidV7(now), name, now);
    const QString resolved = resolvedRoot(root);
    kit::writeFileAtomic(libraryFile(resolved), encode(info.toJson()));
    const QString meta = metaDir(resolved);
    for (const QString& folder : {QStringLiteral("pages"), QStringLiteral("views")}) {
        if (!QDir().mkpath(joinPath(meta, folder)))
            throw kit::FileSystemException(QStringLiteral("Cannot create folder"), joinPath(meta, folder));
    }
    return LibraryStore(resolved, std::move(info), {});
}

QList<PageMeta> LibraryStore::readAllPageMetas(MetaErrors& errors) const
{
    QList<PageMeta> metas;
    readAllPageMetas(
        errors, nullptr, [&metas](qsizetype count) { metas.reserve(count); },
        [&metas](PageMeta&& meta) { metas.append(std::move(meta)); });
    return metas;
}

void LibraryStore::readAllPageMetas(MetaErrors& errors, const std::atomic<const Snapshot*>* texts,
                                    const std::function<void(qsizetype count)>& expect,
                                    const std::function<void(PageMeta&& meta)>& take) const
{
    const QString folder = joinPath(metaDir(m_root), QStringLiteral("pages"));
    QVector<kit::FsEntry> entries;
    try {
        entries = kit::listTree(folder, {}, {.recursive = false, .status = false});
    } catch (const kit::FileSystemException& error) {
        if (kit::isMissingFolderError(error.osError()))
            return;
        throw;
    }
    // A large library has one file per page. The files are read one after another on this thread (concurrent
    // opens of many small files contend in the kernel) and decoded on the thread pool a chunk at a time; the
    // records are handed on in the listing's order. A file's place is used again two chunks later.
    std::vector<int> files; // positions in the listing
    files.reserve(size_t(entries.size()));
    for (int i = 0; i < entries.size(); ++i) {
        const kit::FsEntry& entry = entries.at(i);
        if (!entry.path.startsWith('.') && entry.path.endsWith(".json") && isMetaFile(folder, entry))
            files.push_back(i);
    }
    expect(qsizetype(files.size()));
    struct Outcome {
        QString fileName;
        bool read = false;
        QByteArray bytes;
        std::optional<PageMeta> meta;
        QString error;
    };
    constexpr int places = 2 * kMetasPerChunk;
    std::vector<Outcome> outcomes(std::min(files.size(), size_t(places)));
    const auto item = [&outcomes](int i) -> Outcome& { return outcomes[size_t(i % places)]; };
    kit::pipeline(
        int(files.size()), kMetasPerChunk,
        [&](int i) {
            Outcome& outcome = item(i);
            outcome = Outcome{QFile::decodeName(entries.at(files[size_t(i)]).path), false, {}, std::nullopt, {}};
            try {
                outcome.bytes = readFile(joinPath(folder, outcome.fileName));
                outcome.read = true;
            } catch (const std::exception& error) {
                outcome.error = kit::describeException(error);
            }
        },
        [&](int i) {
            Outcome& outcome = item(i);
            if (!outcome.read)
                return;
            try {
                const QByteArray bytes = std::exchange(outcome.bytes, {});
                outcome.meta = decodePageMeta(bytes, joinPath(folder, outcome.fileName), outcome.fileName);
            } catch (const std::exception& error) {
                outcome.error = kit::describeException(error);
                return;
            }
            // The record holds the texts of its file's entry when they are equal, so each is held once.
            const Snapshot* snapshot = texts ? texts->load(std::memory_order_acquire) : nullptr;
            const FileEntry* file = snapshot ? snapshot->find(outcome.meta->path()) : nullptr;
            if (file && file->hash == outcome.meta->contentHash())
                outcome.meta = outcome.meta->copyWith({.path = file->path, .contentHash = file->hash});
        },
        [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                Outcome& outcome = item(i);
                if (outcome.meta)
                    take(std::move(*outcome.meta));
                else
                    errors.insert(outcome.fileName, outcome.error);
                outcome = Outcome();
            }
        });
}

void LibraryStore::writePageMeta(const PageMeta& meta, bool durable) const
{
    checkWritable();
    kit::writeFileAtomic(pageFile(meta.id()), encode(meta.toJson()), durable);
}

void LibraryStore::deletePageMeta(const QString& id) const
{
    checkWritable();
    const QString path = pageFile(id);
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        kit::FileSystemException::throwErrno(QStringLiteral("Cannot delete file"), path);
}

QByteArray LibraryStore::encode(const kit::Json& map)
{
    return kit::encodeJson(map, kit::FinalNewline::yes);
}

QString LibraryStore::pageFile(const QString& id) const
{
    return metaDir(m_root) + QStringLiteral("/pages/") + id + QStringLiteral(".json");
}

void LibraryStore::checkWritable() const
{
    if (m_info.formatVersion() > 1)
        throw LibraryException(QStringLiteral("库的格式版本 ") + QString::number(m_info.formatVersion())
                               + QStringLiteral(" 高于本客户端支持的 1，只能只读打开"));
}

} // namespace velumo
