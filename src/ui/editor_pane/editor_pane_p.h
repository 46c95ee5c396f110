#pragma once
// What the editor pane's files share.

#include "ui/editor/page_document.h"

namespace velumo {

// Whether a document is the rich-text editor's: every document but the source editor's PageDocument.
inline bool isRich(const EditingDoc* document)
{
    return document && !qobject_cast<const PageDocument*>(document);
}

} // namespace velumo
