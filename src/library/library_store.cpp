#include "library/library_store.h"

#include "domain/ids.h"
#include "kit/fs/atomic_write.h"
#include "kit/fs/fs_error.h"
#include "kit/fs/listing.h"
#include "kit/json/json.h"
#include "kit/text/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <cerrno>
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

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw kit::FileSystemException(QStringLiteral("Cannot open file: ") + file.errorString(), path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw kit::FileSystemException(QStringLiteral("Cannot read file: ") + file.errorString(), path);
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

PageMeta readPageMeta(const QString& path, const QString& fileName)
{
    const kit::Json value = kit::parseJson(readUtf8(path));
    if (!value.is_object())
        throw FormatError(QStringLiteral("顶层不是对象"));
    PageMeta meta = PageMeta::fromJson(value);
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
    const QString folder = joinPath(metaDir(m_root), QStringLiteral("pages"));
    QVector<kit::FsEntry> entries;
    try {
        entries = kit::listTree(folder, {}, {.recursive = false});
    } catch (const kit::FileSystemException& error) {
        if (kit::isMissingFolderError(error.osError()))
            return {};
        throw;
    }
    // Reading and decoding are independent per file; a large library has one file per page, so they run in
    // parallel (in the caller's thread too). The result keeps the listing's order.
    struct Outcome {
        QString fileName;
        std::optional<PageMeta> meta;
        QString error;
    };
    QVector<Outcome> outcomes;
    for (const kit::FsEntry& entry : std::as_const(entries)) {
        if (!entry.path.startsWith('.') && entry.path.endsWith(".json") && isMetaFile(folder, entry))
            outcomes.append({QFile::decodeName(entry.path), std::nullopt, {}});
    }
    QtConcurrent::blockingMap(outcomes, [&folder](Outcome& outcome) {
        try {
            outcome.meta = readPageMeta(joinPath(folder, outcome.fileName), outcome.fileName);
        } catch (const std::exception& error) {
            outcome.error = kit::describeException(error);
        }
    });
    QList<PageMeta> metas;
    metas.reserve(outcomes.size());
    for (const Outcome& outcome : std::as_const(outcomes)) {
        if (outcome.meta)
            metas.append(*outcome.meta);
        else
            errors.insert(outcome.fileName, outcome.error);
    }
    return metas;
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
