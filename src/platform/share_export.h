#pragma once
// Sharing and exporting a page through the host program: PDF export, printing, rich-text copying and the
// share picker go over the engine's "velumo/platform" channel; plain-text copying uses the clipboard.
// Each operation is a replaceable function of the engine's ShareExport (tests and other front ends put
// their own in place); callers always call through them. A host error becomes ShareExportException with
// the host's message (or its error code when it gave none); other failures pass unchanged.
// UI thread only.

#include "kit/engines/method_channel.h"
#include "kit/error.h"

#include <QCoro/QCoroTask>
#include <QRectF>
#include <QStringList>
#include <functional>

namespace velumo {

// The host could not share, export, print or copy. Its text form is the host's message alone.
class ShareExportException : public kit::Exception {
public:
    using kit::Exception::Exception;
    QString typeName() const override { return QStringLiteral("ShareExportException"); }
    QString toString() const override { return message(); }
};

class ShareExport {
public:
    // The defaults call the host on `channel` ("velumo/platform" of the engine).
    explicit ShareExport(kit::MethodChannel channel);

    // Writes the standalone HTML document `html` as a PDF file at the absolute `path`.
    std::function<QCoro::Task<>(QString html, QString path)> exportPdf;
    // Prints the document with the system's print dialog; completes when it has closed.
    std::function<QCoro::Task<>(QString html, QString title)> printHtml;
    // Puts an HTML fragment and the same content as plain text on the clipboard.
    std::function<QCoro::Task<>(QString html, QString text)> copyRich;
    // Puts plain text on the clipboard (no host call).
    std::function<QCoro::Task<>(QString text)> copyPlain;
    // Shows the share picker for the files at the anchor (window coordinates of the content).
    std::function<QCoro::Task<>(QStringList paths, QRectF anchor)> shareFiles;

    // Invokes `method` on `channel`; a host error becomes ShareExportException.
    static QCoro::Task<QVariant> invoke(kit::MethodChannel channel, QString method, QVariant arguments);
};

// The per-user folder for files handed to the share picker ("velumo-share" in the user's runtime folder,
// else in the cache folder), emptied: created with mode 0700 when missing; refused when it is a link, not
// a folder, or owned by another user (its mode is narrowed to 0700 otherwise). Entries are removed without
// following links. Answers its absolute path; throws kit::FileSystemException.
QString prepareShareFolder();
// The same below `base` instead of the user's runtime or cache folder (tests).
QString prepareShareFolder(const QString& base);

} // namespace velumo
