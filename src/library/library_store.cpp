#include "library/library_store.h"

#include "domain/ids.h"
#include "kit/async/pipeline.h"
#include "kit/fs/atomic_write.h"
#include "kit/fs/folders_below.h"
#include "kit/fs/fs_error.h"
#include "kit/fs/listing.h"
#include "kit/json/json.h"
#include "kit/text/text.h"
#include "library/page_meta_file.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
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

// Reads `fd` to its end into `buffer` from `filled` on, growing the buffer whenever less than `room` bytes are
// free. The new fill, or -1 with errno set when a read fails (an interrupted one is repeated).
qsizetype readToEnd(int fd, QByteArray& buffer, qsizetype filled, qsizetype room)
{
    for (;;) {
        if (buffer.size() - filled < room)
            buffer.resize(std::max<qsizetype>(2 * buffer.size(), filled + room));
        const ssize_t got = ::read(fd, buffer.data() + filled, size_t(buffer.size() - filled));
        if (got == 0)
            return filled;
        if (got > 0)
            filled += got;
        else if (errno != EINTR)
            return -1;
    }
}

// A whole file, following links: one open, one status, reads to the end.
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
    const qsizetype filled = readToEnd(fd, bytes, 0, 1);
    if (filled < 0)
        kit::FileSystemException::throwErrno(QStringLiteral("Cannot read file"), path);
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

// Page metadata files read and decoded by one thread of the pool, and how many such chunks may be in flight
// before their records are handed on.
constexpr int kMetasPerChunk = 256;
constexpr int kChunksAhead = 8;
// Free room kept at the end of a chunk's buffer before each read: nearly every metadata file fits in one read,
// and the second read sees its end.
constexpr qsizetype kReadRoom = 64 * 1024;

// The page metadata in `bytes`, read from the file `fileName` of the pages folder `folder`.
PageMeta decodePageMeta(const QByteArray& bytes, const QString& folder, const QString& fileName)
{
    if (!kit::isValidUtf8(bytes))
        throw kit::FileSystemException(QStringLiteral("Cannot decode file as UTF-8"), joinPath(folder, fileName));
    std::optional<PageMeta> plain = decodePlainPageMeta(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!plain) {
        const kit::Json value = kit::parseJson(bytes);
        if (!value.is_object())
            throw FormatError(&L::msgNotAnObject);
        plain = PageMeta::fromJson(value);
    }
    PageMeta meta = std::move(*plain);
    if (meta.id() + QStringLiteral(".json") != fileName)
        throw FormatError(&L::msgFileNameNotId);
    return meta;
}

// A regular file, or a link to one (links are followed in the pages folder).
bool isMetaFile(const kit::ListedFolder& folder, const kit::FsEntry& entry)
{
    if (entry.type == kit::FsEntry::Type::file)
        return true;
    if (entry.type != kit::FsEntry::Type::link)
        return false;
    struct stat info;
    return ::fstatat(folder.fd(), entry.path.constData(), &info, 0) == 0 && S_ISREG(info.st_mode);
}

// Appends the whole file `name` of the listed folder (links followed) to `buffer` from `used`, growing it when
// less than kReadRoom is free: one open, reads to the end, no status. On a failure `used` is unchanged.
void appendFile(const kit::ListedFolder& folder, const QByteArray& name, QByteArray& buffer, qsizetype& used)
{
    const auto fail = [&](const QString& what) {
        kit::FileSystemException::throwErrno(what, joinPath(folder.path(), QFile::decodeName(name)));
    };
    const int fd = ::openat(folder.fd(), name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("Cannot open file"));
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    const qsizetype filled = readToEnd(fd, buffer, used, kReadRoom);
    if (filled < 0)
        fail(QStringLiteral("Cannot read file"));
    used = filled;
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

bool LibraryStore::isMetaDirBlocked(const QString& root)
{
    struct stat info;
    return ::lstat(QFile::encodeName(metaDir(root)).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

LibraryStore LibraryStore::open(const QString& root, Clock clock)
{
    const QString file = libraryFile(root);
    if (!QFileInfo(file).isFile())
        throw LibraryException(&L::msgNotALibrary, root);
    kit::Json value;
    try {
        value = kit::parseJson(readUtf8(file));
    } catch (const kit::JsonSyntaxError& error) {
        throw LibraryException(&L::msgLibraryJsonInvalid, error.message());
    }
    if (!value.is_object())
        throw LibraryException(&L::msgLibraryJsonNotObject);
    try {
        return LibraryStore(resolvedRoot(root), LibraryInfo::fromJson(value), std::move(clock));
    } catch (const FormatError& error) {
        throw LibraryException(&L::msgLibraryJsonMalformed, error.text());
    }
}

LibraryStore LibraryStore::create(const QString& root, const QString& name)
{
    if (!QFileInfo(root).isDir())
        throw LibraryException(&L::msgFolderMissing, root);
    if (isLibrary(root))
        throw LibraryException(&L::msgAlreadyALibrary, root);
    const Timestamp now = utcNow();
    LibraryInfo info(1, newUuidV7(now), name, now);
    const QString resolved = resolvedRoot(root);
    for (const QString& folder : {QStringLiteral(".velumo/pages"), QStringLiteral(".velumo/views")})
        makeRealFolders(resolved, folder);
    kit::writeFileAtomicWithin(resolved, libraryFile(resolved), encode(info.toJson()));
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
    if (const std::unique_ptr<kit::ListedFolder> folder = listPagesFolder())
        readListedPageMetas(*folder, errors, texts, expect, take);
}

void readListedPageMetas(const kit::ListedFolder& folder, MetaErrors& errors, const std::atomic<const Snapshot*>* texts,
                         const std::function<void(qsizetype count)>& expect,
                         const std::function<void(PageMeta&& meta)>& take)
{
    const QVector<kit::FsEntry>& entries = folder.entries();
    // A large library has one file per page. Each chunk's files are read one after another, each into the
    // chunk's buffer, and decoded by one thread of the pool, up to kChunksAhead chunks at once (existing files
    // are read from a few threads about twice as fast as from one, more so on a busy machine); the records are
    // handed on in the listing's order between chunks. A chunk's buffer and places are used again kChunksAhead
    // chunks later.
    std::vector<int> files; // positions in the listing
    files.reserve(size_t(entries.size()));
    for (int i = 0; i < entries.size(); ++i) {
        const kit::FsEntry& entry = entries.at(i);
        if (!entry.path.startsWith('.') && entry.path.endsWith(".json") && isMetaFile(folder, entry))
            files.push_back(i);
    }
    expect(qsizetype(files.size()));
    struct MetaFile {
        int entry = 0; // position in the listing
        QString fileName;
        std::optional<PageMeta> meta;
        QString error;
    };
    std::vector<QByteArray> buffers(kChunksAhead); // one per chunk in flight, for each of its files in turn
    constexpr int places = kChunksAhead * kMetasPerChunk;
    std::vector<MetaFile> metaFiles(std::min(files.size(), size_t(places)));
    const auto place = [&metaFiles](int i) -> MetaFile& { return metaFiles[size_t(i % places)]; };
    kit::pipelineAhead(
        int(files.size()), kMetasPerChunk, kChunksAhead, [&](int i) { place(i).entry = files[size_t(i)]; },
        [&](int i) {
            MetaFile& file = place(i);
            QByteArray& buffer = buffers[size_t(i / kMetasPerChunk % kChunksAhead)];
            const QByteArray& name = entries.at(file.entry).path;
            file.fileName = QFile::decodeName(name);
            try {
                qsizetype size = 0;
                appendFile(folder, name, buffer, size);
                file.meta = decodePageMeta(QByteArray::fromRawData(buffer.constData(), size), folder.path(), file.fileName);
            } catch (const std::exception& error) {
                file.error = kit::describeException(error);
                return;
            }
            // The record holds the texts of its file's entry when they are equal, so each is held once.
            const Snapshot* snapshot = texts ? texts->load(std::memory_order_acquire) : nullptr;
            const FileEntry* entry = snapshot ? snapshot->find(file.meta->path()) : nullptr;
            if (entry && entry->hash == file.meta->contentHash())
                file.meta = file.meta->copyWith({.path = entry->path, .contentHash = entry->hash});
        },
        [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                MetaFile& file = place(i);
                if (file.meta)
                    take(std::move(*file.meta));
                else
                    errors.insert(file.fileName, file.error);
                file = MetaFile();
            }
        });
}

bool LibraryStore::pagesFolderRefused() const
{
    struct stat info;
    return ::lstat(QFile::encodeName(pagesFolder()).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

void LibraryStore::writePageMeta(const PageMeta& meta, bool durable) const
{
    checkWritable();
    if (pagesFolderRefused())
        return;
    kit::writeFileAtomicWithin(m_root, pageFile(meta.id()), encode(meta.toJson()), durable);
}

void LibraryStore::deletePageMeta(const QString& id) const
{
    checkWritable();
    if (pagesFolderRefused())
        return;
    const QString path = pageFile(id);
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        kit::FileSystemException::throwErrno(QStringLiteral("Cannot delete file"), path);
}

void LibraryStore::writePageMetas(const QList<PageMeta>& metas, bool durable) const
{
    checkWritable();
    if (pagesFolderRefused())
        return;
    kit::FolderWriter pages(pagesFolder(), m_root);
    kit::pipeline(
        int(metas.size()), kMetasPerChunk, [](int) {},
        [&](int i) { pages.write(pageFileName(metas.at(i).id()), encode(metas.at(i).toJson())); }, [](int, int) {});
    if (durable && !metas.isEmpty())
        kit::flushFileSystem(pagesFolder());
}

void LibraryStore::deletePageMetas(const QStringList& ids) const
{
    checkWritable();
    if (pagesFolderRefused())
        return;
    kit::pipeline(int(ids.size()), kMetasPerChunk, [](int) {}, [&](int i) { deletePageMeta(ids.at(i)); }, [](int, int) {});
}

QByteArray LibraryStore::encode(const kit::Json& map)
{
    return kit::encodeJson(map, kit::FinalNewline::yes);
}

QString LibraryStore::pageFile(const QString& id) const
{
    return pagesFolder() + QLatin1Char('/') + pageFileName(id);
}

QString LibraryStore::pagesFolder() const
{
    return metaDir(m_root) + QStringLiteral("/pages");
}

std::unique_ptr<kit::ListedFolder> LibraryStore::listPagesFolder() const
{
    try {
        return std::make_unique<kit::ListedFolder>(pagesFolder(), kit::ListOptions{.status = false});
    } catch (const kit::FileSystemException& error) {
        if (!kit::isMissingFolderError(error.osError()))
            throw;
    }
    return nullptr;
}

QString LibraryStore::pageFileName(const QString& id)
{
    return id + QStringLiteral(".json");
}

void LibraryStore::checkWritable() const
{
    if (m_info.formatVersion() > 1)
        throw LibraryException(&L::msgNewerFormat, QString::number(m_info.formatVersion()));
}

LibraryException notAFolderFailure(const QString& path)
{
    return LibraryException(&L::notAFolder, path);
}

void makeRealFolders(const QString& root, const QString& relative)
{
    try {
        kit::FolderMaker(root).make(relative);
    } catch (const kit::FileSystemException& error) {
        if (error.osError() == ENOTDIR)
            throw notAFolderFailure(error.path());
        throw;
    }
}

} // namespace velumo
