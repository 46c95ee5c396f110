// The slot the rich-text editor fills.
#include "ui/editor_pane/rich_editor_slot.h"

#include <utility>

namespace velumo {

RichEditorSlot& richEditorSlot()
{
    static RichEditorSlot slot;
    return slot;
}

QStringList RichEditorSlot::missing() const
{
    // Binds every member: a function added to the struct does not compile here until it is named below.
    const auto& [document, lock, editor, object, find, area, undo, tidying, jump, caret, place] = *this;
    const std::pair<bool, const char*> filled[] = {
        {bool(document), "makeDocument"}, {bool(lock), "setLocked"},        {bool(editor), "hasEditor"},
        {bool(object), "editorObject"},   {bool(find), "makeFind"},         {bool(area), "makeArea"},
        {bool(undo), "setUndoAcross"},    {bool(tidying), "tidy"},          {bool(jump), "jumpTo"},
        {bool(caret), "caretOffset"},     {bool(place), "placeCaret"},
    };
    QStringList names;
    for (const auto& [isFilled, name] : filled)
        if (!isFilled)
            names << QLatin1String(name);
    return names;
}

} // namespace velumo
