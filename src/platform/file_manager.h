#pragma once
// Showing a folder or a file in the user's file manager. Both operations are replaceable per engine
// (tests put recorders in their place). The defaults never run a shell and never hand a path over as a
// command-line argument: paths travel as file:// URLs only.

#include <QString>
#include <functional>

namespace velumo {

struct FileManager {
    // Opens the folder at an absolute path in the file manager (the desktop's handler of file:// URLs).
    std::function<void(const QString& path)> openFolder;
    // Shows the file or folder at an absolute path selected in its folder: the freedesktop file-manager
    // call ShowItems on the session bus, else (no such service, or it fails) the parent folder is opened.
    std::function<void(const QString& path)> reveal;

    FileManager();
};

// The defaults of FileManager.
void openFolderInFileManager(const QString& path);
void revealInFileManager(const QString& path);

} // namespace velumo
