#pragma once
// Where unsaved text went as the program last ended, kept in the application data folder until the next
// start tells it: the file "kept-at-exit.json", a list of {"recoveryPath": text, "conflict": bool} (see
// KeptText). UI thread only.

#include "workspace/workspace_controller.h"

#include <QList>
#include <QString>

namespace velumo {

// Adds `kept` to the list in `appDataDir` (written atomically and flushed). Throws kit::FileSystemException.
void addKeptAtExit(const QString& appDataDir, const QList<KeptText>& kept);

// The list in `appDataDir`, which is removed; empty when there is none. A list that cannot be read or does
// not decode is removed too and answers what of it decodes.
QList<KeptText> takeKeptAtExit(const QString& appDataDir);

} // namespace velumo
