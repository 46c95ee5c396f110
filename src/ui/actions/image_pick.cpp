// Picking an image for a page, copying it into the library when it lies outside.
#include "ui/actions/actions.h"

#include "kit/fs/atomic_write.h"
#include "kit/fs/file_ops.h"
#include "kit/fs/file_read.h"
#include "kit/fs/fs_error.h"
#include "l10n/l.h"
#include "library/session/library_session.h"
#include "library/snapshot.h"
#include "ui/widgets/file_dialogs.h"
#include "workspace/library_paths.h"
#include "workspace/workspace_controller.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QWidget>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace velumo {

namespace {

// Copies the regular file `from` (links resolved) to a new file `to`; fails with EEXIST when anything is at
// `to` already, and never writes through a link there. A partly written copy is removed.
void copyToNewFile(const QString& from, const QString& to)
{
    const QString source = QFileInfo(from).canonicalFilePath();
    if (source.isEmpty())
        throw kit::FileSystemException(QStringLiteral("Cannot read file"), from, ENOENT);
    const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        kit::FileSystemException::throwErrno(QStringLiteral("Cannot create file"), to);
    try {
        kit::readRegularFileInChunks(source, 1 << 20, [&](const char* data, qsizetype size) {
            kit::writeAll(fd, QByteArray::fromRawData(data, int(size)), to);
        });
    } catch (...) {
        ::close(fd);
        ::unlink(QFile::encodeName(to).constData());
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(to).constData());
        errno = error;
        kit::FileSystemException::throwErrno(QStringLiteral("Cannot write file"), to);
    }
}

// Copies `file` into `folder` (made when missing, below the existing folder `within`; it must lie inside the
// library) under the file's name, or "base 2.ext", "base 3.ext", … when that name is taken. Answers the copy's
// absolute path.
QString copyIntoFolder(const QString& root, const QString& within, const QString& folder, const QString& file)
{
    kit::makeFoldersWithin(within, folder);
    // The folder, or a link on the way to it, must not lead out of the library.
    if (!pathInsideLibrary(root, folder))
        throw kit::FileSystemException(QStringLiteral("Folder lies outside the library"), folder);
    const QString name = QFileInfo(file).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int counter = 1;; ++counter) {
        const QString candidate = counter == 1 ? name : base + QLatin1Char(' ') + QString::number(counter) + extension;
        const QString target = QDir(folder).filePath(candidate);
        if (kit::existsNoFollow(target))
            continue;
        try {
            copyToNewFile(file, target);
            return target;
        } catch (const kit::FileSystemException& error) {
            // Taken between the check and the copy: try the next name.
            if (error.osError() != EEXIST)
                throw;
        }
    }
}

// The picture files the program takes in, by extension.
const QStringList& imageFileExtensions()
{
    static const QStringList extensions{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                        QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp"),
                                        QStringLiteral("heic"), QStringLiteral("svg")};
    return extensions;
}

// The wiki link and the absolute path of an image file for the page at `pagePath`, copied into the
// page's attachments folder first when it lies outside the library.
std::pair<QString, QString> takeImageIntoLibrary(const L& texts, LibrarySession& session, const QString& pagePath,
                                                 const QString& chosen)
{
    const QString root = session.library().store().root();
    QString file = chosen;
    std::optional<QString> relative = pathInsideLibrary(root, file);
    if (!relative) {
        const QString pageFolder = parentDir(pagePath);
        const QString pageFolderPath = pageFolder.isEmpty() ? root : root + QLatin1Char('/') + pageFolder;
        // The page's own folder is never made again: a library or folder moved meanwhile fails the copy.
        file = copyIntoFolder(root, pageFolderPath, pageFolderPath + QLatin1Char('/') + texts.attachmentsFolder(), file);
        relative = pathInsideLibrary(root, file).value_or(toRel(root, file));
    }
    const QString name = relative->mid(relative->lastIndexOf(QLatin1Char('/')) + 1);
    bool sameName = false;
    for (const QString& other : session.library().files().keys()) {
        const QString otherName = other.mid(other.lastIndexOf(QLatin1Char('/')) + 1);
        if (other != *relative && otherName.compare(name, Qt::CaseInsensitive) == 0) {
            sameName = true;
            break;
        }
    }
    return {QStringLiteral("[[") + (sameName ? *relative : name) + QStringLiteral("]]"), file};
}

} // namespace

QCoro::Task<std::optional<std::pair<QString, QString>>> pickImageForPage(QWidget* context, WorkspaceController& controller,
                                                                         QString pagePath)
{
    QPointer<QWidget> alive = context;
    const L& l = L::of(*context);
    const QList<FileTypeGroup> groups{{l.images(), imageFileExtensions()}};
    const std::optional<QString> chosen = co_await chooseFile(context, groups);
    LibrarySession* session = controller.session();
    if (!alive || !chosen || !session)
        co_return std::nullopt;
    co_return takeImageIntoLibrary(l, *session, pagePath, *chosen);
}

std::optional<std::pair<QString, QString>> takePastedImageIntoLibrary(const L& texts, LibrarySession& session,
                                                                      const QString& pagePath, const QString& file)
{
    // Pasted data names the file: only an image file of its name and content is taken in.
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (!imageFileExtensions().contains(suffix) || QImageReader::imageFormat(file).isEmpty())
        return std::nullopt;
    try {
        return takeImageIntoLibrary(texts, session, pagePath, file);
    } catch (const kit::FileSystemException&) {
        return std::nullopt;
    }
}

} // namespace velumo
