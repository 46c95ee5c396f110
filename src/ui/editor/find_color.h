#pragma once
// How find matches look: the background of the matches that are not current (`findColor`), and the
// rich-text editor's painting of the matches in one text run (`highlightFound`): the current match dark on
// orange, the others on findColor. Pure; QtGui only.

#include "kit/richtext/view/run_decoration.h"
#include "ui/theme/palette.h"

#include <QColor>
#include <QList>

namespace velumo {

// The selection colour of the source editor while find has a value: the current match shows as it.
QColor findCurrentColor();

// The palette's surface blended towards #F2C94C: by 0.35 on a dark palette, 0.55 on a light one.
QColor findColor(const Palette& palette);

// One match of a node's text: [start, end) in the node's plain text, current for the current match.
struct FoundRange {
    int start = 0;
    int end = 0;
    bool current = false;

    bool operator==(const FoundRange& other) const = default;
};

// The run's decoration with the matches painted over it: `start` is the run's offset in the node's text
// and `length` its length; `ranges` the node's matches. Unchanged when there are no ranges, the run is
// empty, it already has overlays, or no range overlaps it. Click handling and cursor stay, so links in a
// match stay clickable.
kit::richtext::RunDecoration highlightFound(kit::richtext::RunDecoration span, int start, int length,
                                            const QList<FoundRange>& ranges, const Palette& palette);

} // namespace velumo
