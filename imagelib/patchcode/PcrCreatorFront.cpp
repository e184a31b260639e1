// PcrCreatorFront - pcrPatchCodeCreator: checks the request, allocates the
// page when the caller has none, draws the sheet and turns the drawing
// result into message and status.
#include "patchcode/PatchCode.h"
#include "patchcode/PcrCommon.h"
#include "patchcode/PcrSheet.h"

#include <cstdint>

namespace {

constexpr const char* kUnit = "PCRPatchCode";

}  // namespace

LF_MSG pcrPatchCodeCreator(int32_t lType, void** pDst, int32_t* plBytesPerLine,
                           int32_t lBitsPerPixel, int32_t lWidth, int32_t lHeight,
                           int32_t lXResolution, int32_t lYResolution, LF_STATUS* pStatus)
{
    PCR_LOG(kPcrLogTrace, kUnit, "In: lType=%d\n", lType);
    PCR_LOG(kPcrLogTrace, kUnit, "In: pDst=%p\n", static_cast<void*>(pDst));
    PCR_LOG(kPcrLogTrace, kUnit, "In: plBytesPerLine=%p\n", static_cast<void*>(plBytesPerLine));
    PCR_LOG(kPcrLogTrace, kUnit, "In: lBitsPerPixel=%d, lWidth=%d, lHeight=%d\n", lBitsPerPixel,
            lWidth, lHeight);
    PCR_LOG(kPcrLogTrace, kUnit, "In: lXResolution=%d, lYResolution=%d\n", lXResolution,
            lYResolution);
    // pStatus is tested before anything else because every other outcome is reported through it;
    // without it the caller gets only the message, and nothing is written or allocated.
    if (pStatus == nullptr) {
        PCR_LOG(kPcrLogError, kUnit, "Error!! Wrong parameters!!\n");
        return ERR_BADVALUE;
    }
    // Clearing the stride before validation means every failure below leaves 0 there rather than
    // whatever the caller passed in.
    if (plBytesPerLine != nullptr)
        *plBytesPerLine = 0;

    PcrFrontResult result{ERR_SUCCESS, SS_SUCCESS};
    // The type is looked up before the checks; a type that yields pattern 0 is rejected with the
    // bad sizes as illegal data.
    const int32_t pattern = pcrPatternOfType(lType);
    if (plBytesPerLine == nullptr || pDst == nullptr) {
        PCR_LOG(kPcrLogError, kUnit, "Error!! Wrong parameters!!\n");
        result = {ERR_BADVALUE, SS_BADNIDATA};
    } else if (lBitsPerPixel != 1 && lBitsPerPixel != 8 && lBitsPerPixel != 24) {
        PCR_LOG(kPcrLogError, kUnit, "Error!! Not support!!\n");
        result = {ERR_NOTSUPPORT, SS_BADSCANMODE};
    } else if (pattern == 0 || lWidth <= 0 || lHeight <= 0 ||
               (int64_t{lBitsPerPixel} * lWidth + 7) / 8 > INT32_MAX) {
        PCR_LOG(kPcrLogError, kUnit, "Error!! Wrong parameters!!\n");
        result = {ERR_BADVALUE, SS_ILLEGALDATA};
    } else {
        // Computed in 64 bits and already checked against INT32_MAX, so the narrowing below cannot
        // overflow; e.g. 24 bits x 1000 pixels gives (24000 + 7) / 8 = 3000, and 1 bit x 1001
        // pixels gives 126.
        const int64_t bytesPerLine = (int64_t{lBitsPerPixel} * lWidth + 7) / 8;
        bool allocated = false;
        // Only a null *pDst is allocated here; a non-null one is drawn into as given, with no
        // check of its size against bytesPerLine x lHeight.
        if (*pDst == nullptr) {
            *pDst = pcrAllocateRetry(nullptr, static_cast<uint64_t>(bytesPerLine) * lHeight);
            // allocated records that this call owns the block, so the failure path below frees
            // only what it made and never the caller's buffer.
            allocated = *pDst != nullptr;
        }
        if (*pDst == nullptr) {
            PCR_LOG(kPcrLogError, kUnit, "Error!! - Memory allocated. AllocatedSize=%llu\n",
                    static_cast<unsigned long long>(bytesPerLine) * lHeight);
            result = {ERR_LOWMEMORY, SS_LOWMEMORY};
        } else {
            *plBytesPerLine = static_cast<int32_t>(bytesPerLine);
            // A 1-bit page goes down as one 1-bit channel; 8 and 24 bits go down as 8-bit
            // channels, one or three of them.
            const bool oneBit = lBitsPerPixel == 1;
            const int32_t drawn = LFPCRPatchCodeCreator(
                pattern, static_cast<uint8_t*>(*pDst), oneBit ? 1 : 8,
                oneBit ? 1 : lBitsPerPixel / 8, lWidth, lHeight, *plBytesPerLine,
                pcrResolutionOrDefault(lXResolution), pcrResolutionOrDefault(lYResolution));
            result = pcrMapResult(drawn);
            // On a negative message a page allocated here is freed and *pDst reset, so the caller
            // is not handed a block it never asked for; a caller's buffer keeps whatever was
            // drawn.
            if (result.msg < 0 && allocated) {
                FreeMemory(*pDst);
                *pDst = nullptr;
            }
        }
    }
    *pStatus = result.status;
    // pDst can be null on the bad-parameter path, so it is dereferenced only when set.
    if (pDst != nullptr)
        PCR_LOG(kPcrLogTrace, kUnit, "Out: *pDst=%p\n", *pDst);
    if (plBytesPerLine != nullptr)
        PCR_LOG(kPcrLogTrace, kUnit, "Out: *plBytesPerLine=%d\n", *plBytesPerLine);
    PCR_LOG(kPcrLogTrace, kUnit, "Out: *pStatus=%d\n", *pStatus);
    PCR_LOG(kPcrLogTrace, kUnit, "MSGOut: %d\n", result.msg);
    return result.msg;
}
