#pragma once
// The imports as a new library that are running, noted in the application data folder so that the start after
// a program end that cut one short (a logout, a kill) clears what it left and says so: the file
// "unfinished-imports.json", a list of the absolute paths of their staging folders (".velumo-import-<id>" in
// the new library's root). An import notes its staging folder once it is made and forgets it when it has
// ended either way. Writing the list never fails an import: a failure is logged. Not thread-safe: one thread
// at a time (the UI thread while the program runs, a worker at the start before any import).

#include <QString>
#include <QStringList>

namespace velumo {

// Adds `staging` to the list in `appDataDir` (written atomically and flushed).
void noteUnfinishedImport(const QString& appDataDir, const QString& staging);

// Takes `staging` off the list; the list goes with its last entry.
void forgetUnfinishedImport(const QString& appDataDir, const QString& staging);

// Removes each staging folder the list names with everything in it (removeEndedImportStaging), then the list,
// keeping the entries whose folder could not be removed for the next start. Answers the folders those imports
// were going into, in list order; empty when there is no list. Call it only while no import runs: at the start.
QStringList clearUnfinishedImports(const QString& appDataDir);

} // namespace velumo
