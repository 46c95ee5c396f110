#pragma once
// The plain data a synchronisation of the index works from: a copy of the library's live pages, file snapshot
// and orphans, taken on the UI thread when the synchronisation's turn comes. The worker never touches the
// Library itself.

#include <QByteArray>
#include <QVector>
#include <QString>
#include <functional>
#include <optional>

namespace velumo {

struct SyncJob {
    struct Page {
        QString id;
        QString path;
        QString format;      // the page format's id
        QString contentHash; // from the page metadata
        qint64 modifiedMs = 0;
        QString metaTags;    // the metadata's tags joined with "\n"; empty for Markdown pages
    };
    struct File {
        QString path;
        int kind = 0; // FileKind by position: 0 page, 1 attachment, 2 ignored
        qint64 size = 0;
        qint64 modifiedUs = 0;
        QString hash;
    };
    struct Orphan {
        QString id;
        qint64 sinceMs = 0;
    };

    QString root;
    // Vectors rather than lists: a large library's job holds 100,000 pages and files, each one allocation more
    // in a list.
    QVector<Page> pages; // in the order of the page metadata
    QVector<File> files; // distinct paths
    QVector<Orphan> orphans;
    // Reads a page file (absolute path): its bytes, or none when a file-system failure keeps it from being
    // read. Unset: the regular file is read from the disk. Called on the synchronisation's worker, one page
    // after another; a seam for tests.
    std::function<std::optional<QByteArray>(const QString& path)> readPage;
};

class Library;

// The job of `library` in its present state.
SyncJob captureSyncJob(const Library& library);

} // namespace velumo
