/*
 * Reads the merged image of a sheet whose rear-side analysis left its size in lCSDstWidth x
 * lCSDstHeight. The arguments are checked in a fixed order, then the caller's block is used or one
 * is allocated, and LFReadCDCSMergeImage draws into it. MapMergedRead turns the engine result into
 * message and status and decides whether the kept size is spent. Any result of 0 or below,
 * including a refused call, resets the whole carrier state through LFResetCDCS.
 */
#include "crop/carrier/CdcsMergedRead.h"

#include "crop/CdcFront.h"
#include "crop/carrier/CdcsAnalysis.h"
#include "crop/carrier/CdcsFrontRequest.h"
#include "crop/carrier/CdcsReadImage.h"
#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcCarrierSheet.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"

namespace {

#define M2S_LOG(fmt, ...) CDC_LOG(kCdcLogCall, kCdcUnitCsFront, fmt, ##__VA_ARGS__)
#define M2S_ERROR(fmt, ...) CDC_LOG(kCdcLogError, kCdcUnitCsFront, fmt, ##__VA_ARGS__)

struct MergedReadResult {
    int32_t internal;  // the engine's result, 0 or less resets the carrier state
    LF_MSG msg;
    LF_STATUS status;
    bool clearSize;  // the kept size is spent (or void)
};

// The engine reader's result as message and status. A read while a side is
// missing (-8) fails whoever owns the block: nothing was drawn.
MergedReadResult MapMergedRead(int32_t r, bool dstSet)
{
    // A size counts as kept when both dimensions are positive. CDC_NO_EDGE counts as success only
    // with a kept size and a block still in place.
    const bool sizeKept = lCSDstWidth > 0 && lCSDstHeight > 0;
    switch (r) {
    case CDC_WARNING:
        return {r, ERR_SUCCESS, SS_WARNING, false};
    case CDC_NO_EDGE:
        if (dstSet && sizeKept)
            return {r, ERR_SUCCESS, SS_SUCCESS, false};
        return {r, ERR_ILLEGALDATA, SS_PROCESSFAIL, true};
    case CDC_NO_OUTPUT_IMAGE:
        return {r, ERR_ILLEGALDATA, SS_PROCESSFAIL, true};
    case CDC_NOT_SUPPORTED:
        return {r, ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED, false};
    case CDC_NO_MEMORY:
        return {r, ERR_LOWMEMORY, SS_LOWMEMORY, false};
    case CDC_BAD_PARAMETER:
        return {r, ERR_BADVALUE, SS_ILLEGALDATA, false};
    default:
        break;
    }
    // Any other negative result is unknown. Positive results are complete reads and clear the kept
    // size.
    if (r < 0)
        return {r, ERR_UNKNOWN, SS_ILLEGALDATA, false};
    return {r, ERR_SUCCESS, SS_SUCCESS, true};
}

}  // namespace

LF_MSG m2sCSReadMergedImage(uint8_t** pDst, int lSrcBitsPerPixel, int32_t* pStatus)
{
    M2S_LOG("In: pDst=%p\n", static_cast<void*>(pDst));
    M2S_LOG("In: lSrcBitsPerPixel=%d\n", lSrcBitsPerPixel);
    M2S_LOG("In: pStatus=%p\n", static_cast<void*>(pStatus));

    // The checks run in this order: pStatus, kept size, pDst, depth. The first one that fails
    // decides the result, and nothing is read.
    MergedReadResult r{CDC_FAILED, ERR_UNKNOWN, SS_PROCESSFAIL, false};
    bool allocated = false;
    if (pStatus == nullptr) {
        M2S_ERROR("Error!! Wrong parameters - Null pointers.\n");
        r = {CDC_BAD_PARAMETER, ERR_BADVALUE, SS_PROCESSFAIL, false};
    } else if (lCSDstWidth < 1 || lCSDstHeight < 1) {
        M2S_ERROR("Error!! No output image.\n");
        r = {CDC_NO_OUTPUT_SIZE, ERR_UNKNOWN, SS_PROCESSFAIL, false};
    } else if (pDst == nullptr) {
        M2S_ERROR("Error!! Wrong parameters - Null pointers.\n");
        r = {CDC_BAD_PARAMETER, ERR_BADVALUE, SS_BADNIDATA, false};
    } else if (lSrcBitsPerPixel != 24 && lSrcBitsPerPixel != 8) {
        M2S_ERROR("Error!! Wrong parameters.\n");
        r = {CDC_NOT_SUPPORTED, ERR_NOTSUPPORT, SS_BADSCANMODE, false};
    } else {
        // For example, 1000 pixels at 24 bits give (24000 + 7) / 8 = 3000 bytes per line.
        const int64_t lineBytes = (int64_t{lSrcBitsPerPixel} * lCSDstWidth + 7) / 8;
        if (!m2sTakeOutputBlock(pDst, lineBytes, lCSDstHeight, &allocated)) {
            r = {CDC_NO_MEMORY, ERR_LOWMEMORY, SS_LOWMEMORY, false};
        } else {
            M2S_LOG("LFReadCDCSMergeImage\n");
            const int result = LFReadCDCSMergeImage(*pDst, static_cast<int>(lineBytes));
            // A block allocated here is freed before the mapping, so dstSet then tells whether any
            // block is left.
            if (result <= 0 && allocated) {
                FreeMemory(*pDst);
                *pDst = nullptr;
            }
            r = MapMergedRead(result, *pDst != nullptr);
            if (r.clearSize)
                lCSDstWidth = lCSDstHeight = 0;
        }
    }
    if (pDst != nullptr)
        M2S_LOG("Out: *pDst=%p\n", static_cast<void*>(*pDst));
    if (r.internal <= 0) {
        M2S_LOG("Reset CDCS function.\n");
        LFResetCDCS();
    }
    // Without pStatus, neither the status nor the one-shot modes are touched.
    if (pStatus != nullptr) {
        *pStatus = r.status;
        M2S_LOG("Out: *pStatus=%d\n", r.status);
        cdcSwitchBgMode(0);
        cdcPageMode(0);
    }
    M2S_LOG("MSGOut: %d\n", r.msg);
    return r.msg;
}
