/*
 * Chooses the wording for the notice and the status bar from plain state values, taking the words
 * themselves from the given texts object, so the functions keep no state and a language change
 * just needs another call.
 */
#include "ui/editor_pane/status_texts.h"

#include "l10n/l.h"
#include "ui/widgets/keys.h"
#include "workspace/describe_failure.h"

#include <QKeySequence>

namespace velumo {

QString noticeText(DocProblem problem, const std::optional<QString>& missingCopy, const L& texts)
{
    switch (problem) {
    case DocProblem::none:
        return {};
    case DocProblem::notUtf8:
        return texts.noticeNotUtf8();
    case DocProblem::missing:
        // Three cases: no value gives the plain notice, an empty string says that no copy was
        // kept, and any other string is named as the place of the copy.
        if (!missingCopy)
            return texts.noticeMissing();
        return missingCopy->isEmpty() ? texts.noticeMissingNotKept() : texts.noticeMissingKeptIn(*missingCopy);
    case DocProblem::externalConflict:
        return texts.noticeConflict();
    }
    return {};
}

QString charCountText(int count, const L& texts)
{
    return texts.charCount(count);
}

QString cursorPosText(int line, int column, const L& texts)
{
    return texts.cursorPos(line, column);
}

QString findHintText(bool active, bool queryEmpty, const L& texts)
{
    const QString esc = shortcutLabel(QKeySequence(Qt::Key_Escape));
    if (!active)
        return texts.findHintIdle(shortcutLabel(primaryKey(Qt::Key_F)));
    if (queryEmpty)
        return texts.findHintTyping(esc);
    return texts.findHintStepping(shortcutLabel(primaryKey(Qt::Key_G)),
                                  shortcutLabel(primaryKey(Qt::Key_G, true)), esc);
}

SaveStateText saveStateText(SaveState state, bool readOnly, const std::exception_ptr& saveFailure, const L& texts)
{
    switch (state) {
    case SaveState::saved:
        // Read-only shows just in the saved state; unsaved, saving and failed texts take
        // precedence, so a lock cannot hide them.
        return {readOnly ? texts.readOnly() : texts.saveStateSaved(), false};
    case SaveState::dirty:
        return {texts.saveStateDirty(), false};
    case SaveState::saving:
        return {texts.saveStateSaving(), false};
    case SaveState::failed:
        // A failure without a stored exception has nothing to describe and gets its own text.
        if (!saveFailure)
            return {texts.saveFailedGone(), true};
        return {texts.saveFailed(describeFailure(saveFailure, texts)), true};
    }
    return {};
}

} // namespace velumo
