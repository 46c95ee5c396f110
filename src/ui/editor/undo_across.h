#pragma once
// The undo that crosses from the open editing document to the page's document of the other view mode,
// which the editor pane keeps while the user switches between Edit and Source. The pane builds it; the
// editors and their toolbars run it when their own undo has nothing left.

#include <QString>
#include <functional>

namespace velumo {

struct UndoAcross {
    std::function<void()> action;
    // The menu and tooltip text, read when shown.
    std::function<QString()> label;
};

} // namespace velumo
