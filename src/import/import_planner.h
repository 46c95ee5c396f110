#pragma once
// The import planner: turns a read export (SnLibrary) into an ImportPlan, every folder and file of the
// import with its relative path and bytes, decided in memory without touching the disk. Folders and lists
// become folders; a snippet with one file becomes one file named after the snippet, a snippet with several
// files a folder of them, a snippet without files an empty text page; an asset's notes become a
// ".notes.md" page beside its file; tags go into Markdown pages' front matter and other pages' metadata.
// Every problem of the export becomes an ImportNote; planning never fails.
//
// Names are claimed per folder, case-insensitively, across subfolders and files (files without their
// extension): a name already taken is numbered " 2", " 3", …. Every name is made safe with sanitizeName, so
// planned paths are relative, with no empty, "." , ".." or hidden segment, and a name too long for a file
// name is cut short at a character boundary (with its extension and number it stays within 242 bytes of
// UTF-8, so that a page can be saved through its temporary sibling).

#include "domain/timestamp.h"
#include "import/snxml_reader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace velumo {

struct ImportOptions {
    // Give files and page metadata the snippets' modification times.
    bool keepModified = true;
    // Write non-empty asset notes as ".notes.md" pages; when false, notes are not imported.
    bool notesAsFiles = true;

    bool operator==(const ImportOptions&) const = default;
};

// The kinds of remark, in the order the report numbers them.
enum class ImportNoteKind {
    renamedDuplicate, // a name was numbered because it was taken in its folder; detail: the export's name
    renamedInvalid,   // a name was empty, padded, or held characters not allowed; detail: the export's name
    renamedTooLong,   // a name was cut short to fit a file name; detail: the export's name
    unknownExtension, // a text asset's extension named no known kind of file; detail: that extension
    savedRaw,         // the content is not UTF-8 text and was written unchanged
    emptySnippet,     // a snippet without usable files became an empty text page
    missingAsset,     // a snippet refers to a file the export lacks; path: the snippet's name; detail: the id
    writeFailed,      // writing the file failed; detail: the error's message
};

// "renamedDuplicate", …: the kind's name.
QString importNoteKindName(ImportNoteKind kind);

struct ImportNote {
    ImportNoteKind kind;
    // The relative path concerned (for a missing asset, the snippet's name).
    QString path;
    QString detail;

    bool operator==(const ImportNote&) const = default;
};

struct PlannedFile {
    // Relative, "/"-separated, with its extension.
    QString path;
    QByteArray bytes;
    // The snippet was locked: the page's read-only flag.
    bool readOnly = false;
    // Tags for the page metadata; empty for Markdown pages, whose tags are in their front matter.
    QStringList tags;
    // The time to give the file; none leaves the time of writing.
    std::optional<Timestamp> modified;
    // The file holds an asset's notes.
    bool isNotes = false;

    // The file's name has a page format.
    bool isPage() const;
};

struct ImportPlan {
    // Every folder to create, parents before children, in planning order.
    QStringList folders;
    QList<PlannedFile> files;
    QList<ImportNote> notes;
    // The export's counts.
    qint64 sourceFolders = 0;
    qint64 sourceSnippets = 0;
    qint64 sourceAssets = 0;
    qint64 sourceTags = 0;
    qint64 skippedSearches = 0;

    // Planned pages that are not notes files.
    qsizetype pages() const;
    qsizetype notesFiles() const;
    // Planned files that are not pages (images, PDFs, files of no known kind).
    qsizetype otherFiles() const;
};

// Told on the planning thread, every few hundred snippets and once at the end, how many of the export's
// snippets are planned.
using PlanProgress = std::function<void(qsizetype planned, qsizetype total)>;

// The plan of an export. Pure; the same input gives the same plan. Planning takes time in proportion to the
// export's size, whatever its names.
ImportPlan planImport(const SnLibrary& library, const ImportOptions& options, const PlanProgress& progress = {});

// The extension (without dot) for an asset's type identifier, or none.
std::optional<QString> extensionForUti(const std::optional<QString>& uti);

// The number of assets whose notes are not empty after trimming.
qsizetype assetsWithNotes(const SnLibrary& library);

} // namespace velumo
