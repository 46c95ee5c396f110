#pragma once
// The share menu of a page: share as PDF, share the original file, export as PDF, print, copy as plain or
// rich text. The work is done by the engine's ShareExport (through the host) and exportPage; messages go
// to the window's snack bar for 3 seconds ("Copied to clipboard", "Exported: …", "Export failed: …").
// startup::installScreens() puts shareMenu and runShareAction into the actions' slots (screenSlots()).
// UI thread only.

#include "domain/library_model.h"
#include "markdown/page_export.h"

#include <QCoro/QCoroTask>
#include <QPoint>
#include <QRectF>
#include <optional>

class QWidget;

namespace velumo {

class WorkspaceController;

// The largest page file the share actions read (bytes); a larger one is refused before it is read whole.
inline constexpr qint64 kMaxSharedPageBytes = 32 * 1024 * 1024;

// The six actions, in menu order.
QStringList shareActions();

// Shows the menu at `position` (global) and runs the chosen action with `anchor`, or without one a 1 × 1
// rectangle at the position. Nothing runs when `context` is gone by the time the menu answers.
QCoro::Task<> shareMenu(QWidget* context, WorkspaceController& controller, PageMeta page, QPoint position,
                        std::optional<QRectF> anchor = std::nullopt);
// Runs one action ("sharePdf", "shareFile", "pdf", "print", "text", "rich"); failures of the host or of the
// file system become the "Export failed" message; any other value does nothing.
QCoro::Task<> runShareAction(QWidget* context, WorkspaceController& controller, PageMeta page, QString action,
                             QRectF anchor = QRectF());

// The page exported: the open editor flushed first, the file read (at most kMaxSharedPageBytes; lenient
// UTF-8, byte-order mark and CR LF removed), images read only from files inside the library; both are reached
// from the library root through real folders only, never through a link. Throws
// kit::FileSystemException when the file cannot be read or is too large.
ExportedPage exportOf(WorkspaceController& controller, const PageMeta& page);

// A file name made from a title: \ / : * ? " < > | and control characters become "_", blanks around are
// trimmed, an empty result is "page"; cut to at most 250 bytes of UTF-8 (whole characters), so that the
// name with ".pdf" fits a file system's 255-byte limit.
QString safeFileName(const QString& title);

} // namespace velumo
