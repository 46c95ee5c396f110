/*
 * Turns an import plan into the preview's text, pairing counts from the export with what the
 * import makes of them; nothing is kept, so changed options need a fresh call.
 */
#include "ui/import/import_preview.h"

#include "l10n/l.h"

namespace velumo {

QList<PreviewRow> previewRows(const L& l, const ImportPlan& plan, qsizetype assetsWithNotes, const ImportOptions& options)
{
    // Plain digits without grouping in any language: 12345 gives "12345".
    const auto number = [](qint64 n) { return QString::number(n); };
    // A zero count keeps its row; `options` affects just the notes row's target.
    return {
        {l.importRowFolders(), number(plan.sourceFolders), l.importFolderCount(plan.folders.size())},
        {l.importRowSnippets(plan.sourceAssets), number(plan.sourceSnippets), l.importPageCount(plan.pages())},
        {l.importRowNotes(), number(assetsWithNotes),
         options.notesAsFiles ? l.importNotesPageCount(plan.notesFiles()) : l.importNotImported()},
        {l.importRowTags(), number(plan.sourceTags), l.importTagsMerged()},
        {l.importRowSmartSearches(), number(plan.skippedSearches), l.importNotImported()},
    };
}

std::optional<QString> keptAsIsLine(const L& l, const ImportPlan& plan)
{
    const qsizetype others = plan.otherFiles();
    // Zero gives none rather than a line about 0 files.
    return others > 0 ? std::optional<QString>(l.importOtherFiles(others)) : std::nullopt;
}

} // namespace velumo
