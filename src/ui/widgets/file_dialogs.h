#pragma once
// The platform's file and folder dialogs, opened without a nested event loop and answered through the
// window's DialogService (pick PATH). Each answers an absolute path, or none when cancelled. They are the
// desktop's own dialogs where Qt's platform theme offers them (the GTK theme on GNOME, Xfce, MATE and
// Cinnamon, KDE's, the XDG desktop portal's), else Qt's dialog in the palette and language of the window
// it belongs to (key "fileDialog"). UI thread only.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace velumo {

// One entry of a dialog's type filter: a label and file extensions without the dot ("png").
struct FileTypeGroup {
    QString label;
    QStringList extensions;
};

// A folder chooser whose confirm button reads `confirmLabel`.
QCoro::Task<std::optional<QString>> chooseFolder(QWidget* context, QString confirmLabel);

// An open dialog for one existing file of the given types.
QCoro::Task<std::optional<QString>> chooseFile(QWidget* context, QList<FileTypeGroup> groups);

// A save dialog proposing `suggestedName` (in the user's documents folder when it has no folder of its
// own) for a file of the given types.
QCoro::Task<std::optional<QString>> chooseSaveFile(QWidget* context, QString suggestedName, QList<FileTypeGroup> groups);

// The filter text of a type group: "Images (*.png *.jpg)".
QString fileTypeFilter(const FileTypeGroup& group);

} // namespace velumo
