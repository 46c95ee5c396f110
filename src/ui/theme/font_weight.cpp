/*
 * Picks the Qt weight from the CSS number by falling thresholds, so 650 gives DemiBold, 400 gives
 * Normal and 200 gives Light.
 */
#include "ui/theme/font_weight.h"

namespace velumo {

QFont::Weight cssWeight(int weight)
{
    if (weight >= 800)
        return QFont::ExtraBold;
    if (weight >= 700)
        return QFont::Bold;
    if (weight >= 600)
        return QFont::DemiBold;
    if (weight >= 500)
        return QFont::Medium;
    if (weight >= 300)
        return QFont::Normal;
    return QFont::Light;
}

} // namespace velumo
