#pragma once
// What the import dialog's preview shows: the table of what the export holds and what the import will make,
// and the line about files kept as they are. Pure functions of the text table, the plan and the options.

#include "import/import_planner.h"

#include <QList>
#include <QString>
#include <optional>

namespace velumo {

class L;

struct PreviewRow {
    QString label;
    // What the export holds.
    QString source;
    // What the library will get.
    QString target;

    bool operator==(const PreviewRow&) const = default;
};

// The rows: folders and lists, snippets (with their file count), notes, tags, smart searches.
// `assetsWithNotes` is the number of assets whose notes are not blank (assetsWithNotes of the export).
QList<PreviewRow> previewRows(const L& l, const ImportPlan& plan, qsizetype assetsWithNotes, const ImportOptions& options);

// "Plus N files kept as-is" when the plan has files that are not pages, else none.
std::optional<QString> keptAsIsLine(const L& l, const ImportPlan& plan);

} // namespace velumo
