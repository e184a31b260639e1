/*
 * Chooses the padding colour, with cdcFillColour reading one side's padding mode, background and
 * padded colour from the record and passing them to cdcPadColour.
 */
#include "crop/output/CdcFillColour.h"

CdcRgb cdcPadColour(int32_t padMode, int32_t bgReady, int32_t bgVal, CdcRgb padded)
{
    if (padMode == 0 && bgReady != 0) {
        // Only the low byte of the background value is used, so a value of 0x1C0 gives the grey
        // 0xC0.
        const auto grey = static_cast<uint8_t>(bgVal & 0xFF);
        return {grey, grey, grey};
    }
    return padded;
}

CdcRgb cdcFillColour(const CDCBackground& bg, int IsRearSide)
{
    const int side = cdcSide(IsRearSide);
    return cdcPadColour(bg.DoPadColor, bg.nIsBgReady[side], bg.backgroundVal[side],
                        {bg.PaddedColorR, bg.PaddedColorG, bg.PaddedColorB});
}
