// PcrReaderFront - pcrPatchCodeReader: checks the page, reads its bar
// pattern and reports the patch type found in the status.
#include "patchcode/PatchCode.h"
#include "patchcode/PcrCommon.h"
#include "patchcode/PcrSheet.h"

namespace {

constexpr const char* kUnit = "PCRPatchCode";

}  // namespace

LF_MSG pcrPatchCodeReader(const void* pSrc, int32_t lBitsPerPixel, int32_t lWidth, int32_t lHeight,
                          int32_t lBytesPerLine, int32_t lXResolution, int32_t lYResolution,
                          LF_STATUS* pStatus)
{
    PCR_LOG(kPcrLogTrace, kUnit, "In: pSrc=%p\n", pSrc);
    PCR_LOG(kPcrLogTrace, kUnit, "In: lBitsPerPixel=%d, lWidth=%d, lHeight=%d, lBytesPerLine=%d\n",
            lBitsPerPixel, lWidth, lHeight, lBytesPerLine);
    PCR_LOG(kPcrLogTrace, kUnit, "In: lXResolution=%d, lYResolution=%d\n", lXResolution,
            lYResolution);
    // Without a status pointer nothing can be reported beyond the message, so the call stops
    // before touching the page.
    if (pStatus == nullptr) {
        PCR_LOG(kPcrLogError, kUnit, "Error!! Wrong parameters!!\n");
        return ERR_BADVALUE;
    }
    PcrFrontResult result{ERR_SUCCESS, SS_SUCCESS};
    if (pSrc == nullptr) {
        PCR_LOG(kPcrLogError, kUnit, "Error!! Wrong parameters!!\n");
        result = {ERR_BADVALUE, SS_BADNIDATA};
    } else if (lBitsPerPixel != 1 && lBitsPerPixel != 8 && lBitsPerPixel != 24) {
        PCR_LOG(kPcrLogError, kUnit, "Error!! Not support!!\n");
        result = {ERR_NOTSUPPORT, SS_BADSCANMODE};
    } else if (lWidth <= 0 || lHeight <= 0 ||
               lBytesPerLine < (int64_t{lBitsPerPixel} * lWidth + 7) / 8) {
        // A stride shorter than one packed row lands here, e.g. under 300 bytes for 100 pixels at
        // 24 bits, or under 13 for 100 pixels at 1 bit.
        PCR_LOG(kPcrLogError, kUnit, "Error!! Wrong parameters!!\n");
        result = {ERR_BADVALUE, SS_ILLEGALDATA};
    } else {
        // Depth is split into channels as for drawing: one 1-bit channel, or one or three 8-bit
        // channels.
        const bool oneBit = lBitsPerPixel == 1;
        // Starts at 0 so it stays defined when the reader returns before writing it.
        int32_t pattern = 0;
        const int32_t read = LFPCRPatchCodeReader(
            &pattern, static_cast<const uint8_t*>(pSrc), oneBit ? 1 : 8,
            oneBit ? 1 : lBitsPerPixel / 8, lWidth, lHeight, lBytesPerLine,
            pcrResolutionOrDefault(lXResolution), pcrResolutionOrDefault(lYResolution));
        // The mapped message is always returned; only the status may be replaced below.
        result = pcrMapResult(read);
        // On success the status carries the type of the pattern read instead of the mapped status;
        // a page too small to sample keeps the mapped status, since no pattern was read from it.
        if (read >= kPcrOk && read != kPcrTooSmall)
            result.status = pcrTypeOfPattern(pattern);
    }
    *pStatus = result.status;
    PCR_LOG(kPcrLogTrace, kUnit, "Out: *pStatus=%d\n", *pStatus);
    PCR_LOG(kPcrLogTrace, kUnit, "MSGOut: %d\n", result.msg);
    return result.msg;
}
