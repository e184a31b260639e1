// The analysis calls map no memory to ERR_BADVALUE / SS_BADNIDATA, the
// output calls to ERR_LOWMEMORY: callers tell the two apart by status.
#include "crop/carrier/CdcsFrontRequest.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcRequest.h"
#include "crop/records/CdcResult.h"

#include <limits>

namespace {

uint32_t MergeOptions(const CdcsFlagRequest& r)
{
    uint32_t flags = 0;
    if (r.verticalMerge != 0)
        flags |= CDC_FLAG_VERTICAL_MERGE;
    if (r.disableSideRecognize != 0) {
        flags |= CDC_FLAG_NO_SIDE_RECOGNITION;
        if (r.sideInvert != 0)
            flags |= CDC_FLAG_SIDE_INVERT;
    }
    return flags;
}

uint32_t SingleFlags(const CdcsFlagRequest& r)
{
    const struct {
        int on;
        uint32_t bit;
    } singles[] = {{r.crop, CDC_FLAG_CROP},
                   {r.deskew, CDC_FLAG_DESKEW},
                   {r.keepShadow, CDC_FLAG_KEEP_SHADOW},
                   {r.switchBackground, CDC_FLAG_SWITCH_BACKGROUND},
                   {r.pageMode, CDC_FLAG_PAGE_MODE},
                   {r.useBackgroundLum, CDC_FLAG_USE_BACKGROUND_LUM},
                   {r.useBackgroundChr, CDC_FLAG_USE_BACKGROUND_CHR},
                   {r.a5Sheet, CDC_FLAG_A5_SHEET},
                   {r.fillBadPixels, CDC_FLAG_FILL_BAD_PIXELS},
                   {r.erodeDarkBorder, CDC_FLAG_ERODE_DARK_BORDER},
                   {r.cropReferFront, CDC_FLAG_CROP_REFER_FRONT},
                   {r.deskewReferFront, CDC_FLAG_DESKEW_REFER_FRONT}};
    uint32_t flags = 0;
    for (const auto& s : singles) {
        if (s.on != 0)
            flags |= s.bit;
    }
    return flags;
}

}  // namespace

uint32_t m2sFlagWord(const CdcsFlagRequest& r)
{
    uint32_t flags = CDC_FLAG_CARRIER_SHEET;
    if (r.merge != 0)
        flags |= CDC_FLAG_MERGE | CDC_FLAG_MERGE_ONLY_ON_SHEET | MergeOptions(r);
    return flags | SingleFlags(r);
}

uint32_t m2sTwoSideFlagWord(const CdcsFlagRequest& r, int checkCarrierSheet)
{
    const uint32_t sheet = checkCarrierSheet != 0 ? CDC_FLAG_CARRIER_SHEET : 0u;
    return CDC_FLAG_MERGE | sheet | MergeOptions(r) | SingleFlags(r);
}

CdcsFrontResult m2sMapAnalysisResult(int32_t result)
{
    switch (result) {
    case CDC_WARNING:
    case CDC_NO_EDGE:
        return {ERR_SUCCESS, SS_WARNING, false};
    case CDC_NO_MEMORY:
        return {ERR_BADVALUE, SS_BADNIDATA, true};
    case CDC_NOT_SUPPORTED:
        return {ERR_NOTSUPPORT, SS_BADSCANMODE, true};
    default:
        break;
    }
    if (result > 0)
        return {ERR_SUCCESS, SS_SUCCESS, false};
    return {ERR_BADVALUE, SS_ILLEGALDATA, true};
}

CdcsFrontResult m2sMapSideReadResult(int32_t result)
{
    switch (result) {
    case CDC_WARNING:
        return {ERR_SUCCESS, SS_WARNING, false};
    case CDC_NO_EDGE:
        return {ERR_SUCCESS, SS_SUCCESS, false};
    case CDC_NO_OUTPUT_IMAGE:
        return {ERR_ILLEGALDATA, SS_PROCESSFAIL, true};
    case CDC_BAD_PARAMETER:
        return {ERR_BADVALUE, SS_ILLEGALDATA, false};
    case CDC_NO_MEMORY:
        return {ERR_LOWMEMORY, SS_LOWMEMORY, false};
    case CDC_NOT_SUPPORTED:
        return {ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED, false};
    default:
        break;
    }
    if (result < 0)
        return {ERR_UNKNOWN, SS_ILLEGALDATA, false};
    return {ERR_SUCCESS, SS_SUCCESS, true};
}

int32_t m2sCheckStrip(int bits, int width, int height, int bytesPerLine, int xDpi, int yDpi)
{
    if (bits != 24 && bits != 8) {
        CDC_LOG(kCdcLogError, kCdcUnitCsFront, "Error!! Wrong parameters.\n");
        return CDC_NOT_SUPPORTED;
    }
    if (height < 1 || width < 1 || xDpi < 1 || yDpi < 1 ||
        bytesPerLine < (static_cast<int64_t>(bits) * width + 7) / 8) {
        CDC_LOG(kCdcLogError, kCdcUnitCsFront, "Error!! Wrong parameters.\n");
        return CDC_BAD_PARAMETER;
    }
    return 0;
}

void m2sSetOutputs(CDCParameters* params, int paddedColor, int fillR, int fillG, int fillB, int top,
                   int bottom, int left, int right)
{
    params->nDoSetPaddedColor = paddedColor;
    params->byFillR = static_cast<uint8_t>(fillR);
    params->byFillG = static_cast<uint8_t>(fillG);
    params->byFillB = static_cast<uint8_t>(fillB);
    params->lExtraCrop_Top = top;
    params->lExtraCrop_Bottom = bottom;
    params->lExtraCrop_Left = left;
    params->lExtraCrop_Right = right;
}

bool m2sTakeOutputBlock(uint8_t** pDst, int64_t lineBytes, int32_t height, bool* allocated)
{
    *allocated = false;
    const uint64_t size = static_cast<uint64_t>(lineBytes) * static_cast<uint64_t>(height);
    bool usable = lineBytes <= std::numeric_limits<int32_t>::max();
    if (usable && *pDst == nullptr) {
        *pDst = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, size));
        *allocated = *pDst != nullptr;
        usable = *allocated;
    }
    if (!usable)
        CDC_LOG(kCdcLogError, kCdcUnitCsFront, "Error!! - Memory allocated. AllocatedSize=%u\n",
                static_cast<unsigned>(size));
    return usable;
}

void m2sWriteOut(int32_t* p, int32_t value, const char* name)
{
    if (p == nullptr)
        return;
    *p = value;
    CDC_LOG(kCdcLogCall, kCdcUnitCsFront, "Out: *%s=%d\n", name, value);
}
