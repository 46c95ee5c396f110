#include "ui/widgets/screen_fonts.h"

namespace velumo {

QFont sizedFont(QFont base, double pixelSize, int weight)
{
    // Qt takes whole pixel sizes only; a fractional size goes through points at 96 dots per inch.
    if (pixelSize == int(pixelSize))
        base.setPixelSize(int(pixelSize));
    else
        base.setPointSizeF(pixelSize * 72.0 / 96.0);
    if (weight > 0)
        base.setWeight(cssWeight(weight));
    return base;
}

} // namespace velumo
