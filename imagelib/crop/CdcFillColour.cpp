/*
 * Picks the side's padding colour: in padding mode 0, once the background is learnt, that level as
 * a grey; otherwise the stored padded colour.
 */
#include "crop/CdcFillColour.h"

CdcRgb cdcFillColour(const CDCBackground& bg, int IsRearSide)
{
    const int side = cdcSide(IsRearSide);
    if (bg.DoPadColor == 0 && bg.nIsBgReady[side] != 0) {
        const auto grey = static_cast<uint8_t>(bg.backgroundVal[side] & 0xFF);
        return {grey, grey, grey};
    }
    return {bg.PaddedColorR, bg.PaddedColorG, bg.PaddedColorB};
}
