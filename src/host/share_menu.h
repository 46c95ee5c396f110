#pragma once
// The share menu, this desktop's form of a share picker: a small menu at the share button with what
// Linux desktops offer for files. Copy them to the clipboard (as files, to paste into a file manager),
// show them in the file manager, and send them by e-mail when the desktop has a mail helper (xdg-email).
// The entries come from a pure function; what they do is replaceable so tests run nothing outside.

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>

class QMenu;
class QMimeData;
class QWidget;

namespace velumo {
class L;
}

namespace velumo::host {

struct ShareMenuEntry {
    enum class Kind { copy, reveal, mail };
    Kind kind;
    QString key; // the action's objectName: "share:copy", "share:reveal", "share:mail"
    QString title;
    bool enabled; // false when there are no files
};

// The entries in their order; the mail entry only when `canMail`.
QList<ShareMenuEntry> shareMenuEntries(const L& texts, bool hasFiles, bool canMail);

// What each entry does with the files. `mail` is empty when the desktop has no mail helper.
struct ShareActions {
    std::function<void(const QStringList& paths)> copy;
    std::function<void(const QStringList& paths)> reveal;
    std::function<void(const QStringList& paths)> mail;

    // The desktop's: the clipboard, the file manager's ShowItems (or the first file's folder when no file
    // manager answers it), xdg-email started with the files as attachments (never through a shell).
    static ShareActions system();
};

// Files as the clipboard carries them: their URLs (text/uri-list) and the list GNOME file managers paste.
QMimeData* filesMimeData(const QStringList& paths);

// Opens the menu (objectName "share:menu") under the anchor, a rectangle in `window`'s coordinates, and
// returns at once; the menu deletes itself when it closes. Texts follow the window's language.
QMenu* showShareMenu(QWidget* window, const QRectF& anchor, const QStringList& paths,
                     const ShareActions& actions = ShareActions::system());

} // namespace velumo::host
