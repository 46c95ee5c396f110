#pragma once
// The texts of the editor pane's notice line and status bar, as pure functions of the document's state,
// so that every case is tested without widgets. Texts are in the language of the given table.

#include "ui/editor/editing_doc.h"

#include <QString>
#include <exception>
#include <optional>

namespace velumo {

class L;

// The notice over a degraded page; empty for DocProblem::none. `missingCopy` is EditingDoc::missingCopy:
// where the unsaved text of a page gone from the library was kept.
QString noticeText(DocProblem problem, const std::optional<QString>& missingCopy, const L& texts);

// "1 character", "0 characters", "12 characters"; Chinese "12 字".
QString charCountText(int count, const L& texts);

// "Ln 3, Col 7" (both 1-based); Chinese "第 3 行，第 7 列".
QString cursorPosText(int line, int column, const L& texts);

// The find hint in the middle of the status bar: how to start find, how to leave it while the query is
// empty, how to step and clear once it holds text.
QString findHintText(bool active, bool queryEmpty, const L& texts);

// The save state at the right of the status bar, and whether it takes the accent colour (failures). A failed
// save names its failure as describeFailure words it; one without a failure is the page gone from the library.
struct SaveStateText {
    QString text;
    bool accent = false;
    bool operator==(const SaveStateText&) const = default;
};
// `readOnly`: the document is read-only or the application's lock is on.
SaveStateText saveStateText(SaveState state, bool readOnly, const std::exception_ptr& saveFailure, const L& texts);

} // namespace velumo
