// CdcRequest - the request records built from a front's arguments.
#include "crop/records/CdcRequest.h"

// Builds the flag word from a table of switch and bit pairs, setting a bit for any non-zero
// switch. Only these twelve switches are mapped, so bits such as CDC_FLAG_NO_OUTPUT,
// CDC_FLAG_CARRIER_SHEET or the merge bits are never set here. For example, crop = 1 and deskew =
// 5 give 0x1 | 0x2 = 0x3.
uint32_t cdcSwitchFlags(const CdcSwitches& s)
{
    const struct {
        int on;
        uint32_t bit;
    } singles[] = {{s.crop, CDC_FLAG_CROP},
                   {s.deskew, CDC_FLAG_DESKEW},
                   {s.keepShadow, CDC_FLAG_KEEP_SHADOW},
                   {s.switchBackground, CDC_FLAG_SWITCH_BACKGROUND},
                   {s.pageMode, CDC_FLAG_PAGE_MODE},
                   {s.useBackgroundLum, CDC_FLAG_USE_BACKGROUND_LUM},
                   {s.useBackgroundChr, CDC_FLAG_USE_BACKGROUND_CHR},
                   {s.a5Sheet, CDC_FLAG_A5_SHEET},
                   {s.fillBadPixels, CDC_FLAG_FILL_BAD_PIXELS},
                   {s.erodeDarkBorder, CDC_FLAG_ERODE_DARK_BORDER},
                   {s.cropReferFront, CDC_FLAG_CROP_REFER_FRONT},
                   {s.deskewReferFront, CDC_FLAG_DESKEW_REFER_FRONT}};
    uint32_t flags = 0;
    for (const auto& single : singles) {
        if (single.on != 0)
            flags |= single.bit;
    }
    return flags;
}

CDCParameters cdcRequestParameters(uint16_t vid, uint16_t pid, int internalSettings, int firstDoc,
                                   uint32_t flags, int resolutionUnit, int eopGapUnits,
                                   int orientationAngle)
{
    // Value-initialised, so fields this builder does not touch stay zero until cdcSetOutputs fills
    // them. These include nGetRotateAngle, nDoRoughCrop, nDoRoughCropForCS and the outputs.
    CDCParameters params{};
    params.wVID = vid;
    params.wPID = pid;
    // Any non-zero value is stored as 1; for example, 7 becomes 1.
    params.nDoInternalSettings = internalSettings != 0 ? 1 : 0;
    params.nIsFirstDoc = firstDoc != 0 ? 1 : 0;
    params.nFlags = flags;
    params.lResolutionUnit = resolutionUnit;
    params.lEOPGapUnits = eopGapUnits;
    params.lOrientationAngle = orientationAngle;
    return params;
}

// Writes into a record that already exists, with params dereferenced unchecked. Call it after
// cdcRequestParameters, whose zero-fill would otherwise wipe these fields. The arguments come in
// the order top, bottom, left, right, which differs from the record's field order.
void cdcSetOutputs(CDCParameters* params, int paddedColor, int fillR, int fillG, int fillB, int top,
                   int bottom, int left, int right)
{
    params->nDoSetPaddedColor = paddedColor;
    // The cast keeps the low byte only; for example, 300 is stored as 44.
    params->byFillR = static_cast<uint8_t>(fillR);
    params->byFillG = static_cast<uint8_t>(fillG);
    params->byFillB = static_cast<uint8_t>(fillB);
    params->lExtraCrop_Top = top;
    params->lExtraCrop_Bottom = bottom;
    params->lExtraCrop_Left = left;
    params->lExtraCrop_Right = right;
}

CDCSideParameters cdcSideRequest(int rear, int top, int bottom, int left, int right)
{
    CDCSideParameters side{};
    // The side is normalised to 0 or 1, while the shadows are stored as given.
    side.nIsRearSide = rear != 0 ? 1 : 0;
    side.lShadow_Top = top;
    side.lShadow_Bottom = bottom;
    side.lShadow_Left = left;
    side.lShadow_Right = right;
    return side;
}
