// Rewriting the wiki links that pointed at files moved or renamed by a command.

#include "workspace/workspace_controller.h"

#include "kit/fs/fs_error.h"
#include "kit/text/text.h"
#include "library/index/index_text.h"
#include "library/index/search_index.h"
#include "markdown/links.h"

#include <QDir>
#include <QFile>

namespace velumo {

namespace {

QString lastSegmentOf(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

// The path without the last extension of its last segment.
QString withoutExtension(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > path.lastIndexOf(QLatin1Char('/')) + 1 ? path.left(dot) : path;
}

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

} // namespace

// Finds the pages whose links may name a moved file (through the index's link keys), rewrites those links
// in every writable Markdown page among them and records how many pages and links changed. Pages that are
// not UTF-8 are left alone; a page file that cannot be read or written fails the command, keeping the
// pages rewritten before it.
QCoro::Task<> WorkspaceController::updateLinks(Snapshot before, QHash<QString, QString> moves)
{
    m_linkReport.reset();
    if (!m_session || moves.isEmpty())
        co_return;
    std::shared_ptr<LibrarySession> session = m_session;

    QSet<QString> needles;
    for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
        const QString& old = it.key();
        for (const QString& form : {old, withoutExtension(old), lastSegmentOf(old), withoutExtension(lastSegmentOf(old))})
            needles.insert(linkKey(form));
    }
    auto finding = session->index().linkCandidates(needles);
    const QList<LinkCandidate> links = co_await std::move(finding);
    if (m_session != session)
        co_return;
    QStringList candidates;
    for (const LinkCandidate& link : links)
        if (!candidates.contains(link.pageId))
            candidates.append(link.pageId);

    Library& library = session->library();
    const LinkResolver resolverBefore(before.keys());
    const LinkResolver resolverAfter(library.files().keys());
    int pages = 0;
    int rewritten = 0;
    for (const QString& id : std::as_const(candidates)) {
        const std::optional<PageMeta> page = library.pageById(id);
        if (!page || !page->format().isMarkdown() || page->readOnly())
            continue;
        const QString path = QDir(library.store().root()).filePath(page->path());
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw kit::FileSystemException(file.errorString(), path);
        QByteArray bytes = file.readAll();
        const bool bom = bytes.startsWith(kByteOrderMark);
        if (bom)
            bytes.remove(0, kByteOrderMark.size());
        const std::optional<QString> text = kit::decodeUtf8Strict(bytes);
        if (!text)
            continue;
        const auto [count, newText] = rewriteLinks(*text, resolverAfter, resolverBefore, moves);
        if (count == 0)
            continue;
        session->editor().writePage(id, (bom ? kByteOrderMark : QByteArray()) + newText.toUtf8());
        ++pages;
        rewritten += count;
    }
    if (pages > 0)
        m_linkReport = std::make_pair(pages, rewritten);
}

} // namespace velumo
