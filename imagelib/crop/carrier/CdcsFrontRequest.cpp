// The analysis calls map no memory to ERR_BADVALUE / SS_BADNIDATA, the
// output calls to ERR_LOWMEMORY: callers tell the two apart by status.
#include "crop/carrier/CdcsFrontRequest.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"

#include <limits>

namespace {

// Both flag words share these merge options. Side invert only counts when side recognition is off,
// so sideInvert 1 with disableSideRecognize 0 adds nothing.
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

}  // namespace

// The switch flags from cdcSwitchFlags are OR'd in whether or not merging. MERGE_ONLY_ON_SHEET
// comes only with the merge bit.
uint32_t m2sFlagWord(const CdcsFlagRequest& r)
{
    uint32_t flags = CDC_FLAG_CARRIER_SHEET;
    if (r.merge != 0)
        flags |= CDC_FLAG_MERGE | CDC_FLAG_MERGE_ONLY_ON_SHEET | MergeOptions(r);
    return flags | cdcSwitchFlags(r);
}

uint32_t m2sTwoSideFlagWord(const CdcsFlagRequest& r, int checkCarrierSheet)
{
    // With checkCarrierSheet 0 the word merges without the carrier-sheet bit. Unlike m2sFlagWord,
    // MERGE_ONLY_ON_SHEET is never set here.
    const uint32_t sheet = checkCarrierSheet != 0 ? CDC_FLAG_CARRIER_SHEET : 0u;
    return CDC_FLAG_MERGE | sheet | MergeOptions(r) | cdcSwitchFlags(r);
}

CSSheetParameters m2sSheetRequest(int duplex, int rearRotateAngle, int sheetType,
                                  int frontVerticalNoFlip, int frontRotateAngle)
{
    CSSheetParameters sheet{};
    sheet.nIsDuplex = duplex != 0 ? 1 : 0;
    sheet.nRearRotateAngle = rearRotateAngle;
    sheet.CarrierSheetType = sheetType;
    sheet.nFrontVerticalNoFlip = frontVerticalNoFlip != 0 ? 1 : 0;
    sheet.nFrontRotateAngle = frontRotateAngle;
    return sheet;
}

// CDC_WARNING and CDC_NO_EDGE succeed with SS_WARNING and keep the size. Other positive results
// succeed outright. A result of 0, or any unlisted negative, falls to ERR_BADVALUE /
// SS_ILLEGALDATA and clears the size.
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

// Only CDC_NO_OUTPUT_IMAGE and plain success clear the size. Any non-negative result not listed is
// success and spends it, 0 included. Failures keep the size, and an unlisted negative maps to
// ERR_UNKNOWN.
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

// Depth is checked first, so a bad depth with a bad size reports CDC_NOT_SUPPORTED. The product is
// taken in 64 bits so a large width cannot overflow. Example: 24 bits x 100 pixels needs (2400 +
// 7) / 8 = 300 bytes, so a line step of 299 is CDC_BAD_PARAMETER.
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

// *allocated is cleared first, so on failure the caller frees only a block this call made. A line
// size above INT32_MAX fails even when the caller supplied *pDst. A caller's block is taken as it
// is, without its size being checked.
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

// A null pointer is skipped without logging.
void m2sWriteOut(int32_t* p, int32_t value, const char* name)
{
    if (p == nullptr)
        return;
    *p = value;
    CDC_LOG(kCdcLogCall, kCdcUnitCsFront, "Out: *%s=%d\n", name, value);
}
