/*
 * Supplies the find colours and turns a node's matches into overlays for one text run. A match
 * that spans several runs is painted piece by piece, one call for each run.
 */
#include "ui/editor/find_color.h"

#include "ui/theme/color_math.h"

#include <algorithm>

namespace velumo {

QColor findCurrentColor()
{
    return rgb(0xFF8A1F);
}

QColor findColor(const Palette& palette)
{
    return lerpColor(palette.surface, rgb(0xF2C94C), palette.isDark ? 0.35 : 0.55);
}

kit::richtext::RunDecoration highlightFound(kit::richtext::RunDecoration span, int start, int length,
                                            const QList<FoundRange>& ranges, const Palette& palette)
{
    if (ranges.isEmpty() || length <= 0 || !span.overlays.isEmpty())
        return span;
    for (const FoundRange& range : ranges) {
        if (range.start >= start + length || range.end <= start)
            continue;
        // Clips the match to the run and makes it relative to the run's start: for a run at 10 of
        // length 5, a match 8 to 12 becomes offset 0, length 2.
        const int from = std::max(range.start, start) - start;
        const int to = std::min(range.end, start + length) - start;
        QTextCharFormat format;
        if (range.current) {
            format.setForeground(rgb(0x1B1B1B));
            format.setBackground(findCurrentColor());
        } else {
            format.setBackground(findColor(palette));
        }
        span.overlays.append({from, to - from, format});
    }
    return span;
}

} // namespace velumo
