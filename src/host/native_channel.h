#pragma once
// The host program's side of the "velumo/platform" channel: what only the desktop can do for the
// application. The system trash, dragging and maximising the main window, the tray menu's texts, printing
// and PDF export, the share menu, rich-text copy and raising the main window.
//
// Every call is answered exactly once: a value, an error {code, message} with the codes "bad_args",
// "trash_failed" and "print_failed" (messages in English only), or "not implemented" for a method it does
// not know. Handlers run on the UI thread and never let a failure reach the event loop.

#include "kit/engines/method_channel.h"

#include <QPointer>
#include <QRectF>
#include <functional>
#include <optional>

class QWidget;

namespace velumo::host {

// One document for "exportPdf" or "printHtml".
struct HtmlPrintJob {
    QString html;                  // a complete HTML document
    std::optional<QString> saveTo; // the PDF file to write; none shows the print dialog
    std::optional<QString> title;  // the print job's title
    QPointer<QWidget> window;      // the main window: the print dialog's parent
};

// Called exactly once when a print job ends: none for success, else the error text.
using HtmlPrintDone = std::function<void(std::optional<QString> error)>;
// Renders and prints (or saves) one document; host/html_printer.h has the web-engine form.
using HtmlPrintFunction = std::function<void(HtmlPrintJob job, HtmlPrintDone done)>;

// Shows the share menu for `paths` below `anchor` (in `window`'s coordinates) without waiting for a choice.
using ShareFunction = std::function<void(QWidget* window, const QRectF& anchor, const QStringList& paths)>;

class NativeChannel {
public:
    // Serves the channel on the host's end of the main engine's messenger. `mainWindow` is held weakly:
    // once it is gone, the methods that need it fall back as each one says.
    // `printHtml` serves "exportPdf" and "printHtml"; the web-engine printer is linked only into the
    // executable (HostPrint), so programs without it answer those calls "print_failed".
    NativeChannel(kit::BinaryMessenger* hostEnd, QWidget* mainWindow, HtmlPrintFunction printHtml = {});
    ~NativeChannel();
    NativeChannel(const NativeChannel&) = delete;
    NativeChannel& operator=(const NativeChannel&) = delete;

    // The channel, also used to send "statusQuickPanel" to the application.
    const kit::MethodChannel& channel() const { return m_channel; }

    // Replaces the share menu (tests); the default is showShareMenu (host/share_menu.h).
    void setShareFunction(ShareFunction share) { m_share = std::move(share); }

private:
    QCoro::Task<QVariant> handle(kit::MethodCall call);
    QCoro::Task<QVariant> print(QVariant arguments);
    QVariant shareFiles(const QVariant& arguments);

    kit::MethodChannel m_channel;
    QPointer<QWidget> m_window;
    HtmlPrintFunction m_printHtml;
    ShareFunction m_share;
};

// The operations behind the methods, each taking the call's arguments as they arrive.

// "trash": moves the item at the absolute path to the freedesktop trash and answers its new path there,
// or none when the trash does not tell it. The home trash ($XDG_DATA_HOME/Trash) is made first where it is
// missing, or the call fails ("trash_failed"); nothing is ever placed in the working folder. A relative
// path is refused ("bad_args", "path required").
QVariant moveItemToTrash(const QVariant& arguments);

// "setStatusMenu": the labels when the argument is a map whose values are all texts, else an empty map.
QMap<QString, QString> statusMenuLabels(const QVariant& arguments);

// "shareFiles": the anchor rectangle read from the map {x, y, w, h} (a missing or non-number value reads
// as 0; width and height at least 1), in the coordinates of the window's content, top-left origin.
QRectF shareAnchor(const QVariantMap& arguments);

// Shows a window that is hidden or minimised, raises it and gives it the keyboard focus.
void bringToFront(QWidget* window);

} // namespace velumo::host
