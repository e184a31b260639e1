/*
 * Swaps the two-side merge for a recorder that stores every argument set in
 * MergeCaptureScope::calls and answers from MergeCaptureScope::script. It also swaps the
 * angle-detection hook for one that answers per image from MergeCaptureScope::answers and logs
 * each request in detections. All four containers are statics shared by every scope, so each
 * MergeCaptureScope starts by clearing them, and tests read them after the call under test.
 * UseMatchingDefaults separately redirects the defaults lookup to a filled-in table. The scope's
 * destructor puts the real merge and lookup back and clears the hook.
 */
#include "MergeCapture.h"

#include "crop/CdcFront.h"
#include "frame/PublicDefaults.h"
#include "interface/InterfaceMerge2Side.h"

#include <cstring>

namespace lftest {

MergeScript MergeCaptureScope::script;
std::vector<MergeArgs> MergeCaptureScope::calls;
std::map<const void*, DetectAnswer> MergeCaptureScope::answers;
std::vector<DetectCall> MergeCaptureScope::detections;

namespace {

LF_MSG FakeMerge(int wVID, int wPID, uint8_t* pSrcA, uint8_t* pSrcB, uint8_t** pDst,
                 int nIsFirstScan, int nDoCrop, int nDoCropReferFront, int nDoDeskew,
                 int nDoDeskewReferFront, int nCheckCarrierSheet, int nIsA5Sheet,
                 int nDoVerticalMerge, int nDisableSideRecognize, int nDoSideInvert,
                 int nDoSwitchBackground, int nDoSetPaddedColor, int nDoFillBadPixels,
                 int nDoErodeDarkBorder, int nIsPageMode, int nDoUseBgLum, int nKeepShadow,
                 int nFrontRotateAngle, int nRearRotateAngle, int nFrontVerticalNoFlip,
                 int nGetRotateAngle, int nRotateAngle, int lShadow_F_Top, int lShadow_F_Bottom,
                 int lShadow_F_Left, int lShadow_F_Right, int lShadow_R_Top, int lShadow_R_Bottom,
                 int lShadow_R_Left, int lShadow_R_Right, int lBitsPerPixel, int lWidth,
                 int lHeight, int lBytesPerLine, int lXResolution, int lYResolution,
                 int lResolutionUnit, int lExtraCrop_Top, int lExtraCrop_Bottom,
                 int lExtraCrop_Left, int lExtraCrop_Right, int byFillR, int byFillG, int byFillB,
                 int32_t* lDstWidth, int32_t* lDstHeight, int32_t* lDstBytesPerLine,
                 int32_t* pStatus)
{
    // The shadow, extra-crop and fill groups are packed into the struct's arrays in the same order
    // as the parameters.
    MergeArgs a{wVID,
                wPID,
                pSrcA,
                pSrcB,
                pDst,
                nIsFirstScan,
                nDoCrop,
                nDoCropReferFront,
                nDoDeskew,
                nDoDeskewReferFront,
                nCheckCarrierSheet,
                nIsA5Sheet,
                nDoVerticalMerge,
                nDisableSideRecognize,
                nDoSideInvert,
                nDoSwitchBackground,
                nDoSetPaddedColor,
                nDoFillBadPixels,
                nDoErodeDarkBorder,
                nIsPageMode,
                nDoUseBgLum,
                nKeepShadow,
                nFrontRotateAngle,
                nRearRotateAngle,
                nFrontVerticalNoFlip,
                nGetRotateAngle,
                nRotateAngle,
                {lShadow_F_Top, lShadow_F_Bottom, lShadow_F_Left, lShadow_F_Right},
                {lShadow_R_Top, lShadow_R_Bottom, lShadow_R_Left, lShadow_R_Right},
                lBitsPerPixel,
                lWidth,
                lHeight,
                lBytesPerLine,
                lXResolution,
                lYResolution,
                lResolutionUnit,
                {lExtraCrop_Top, lExtraCrop_Bottom, lExtraCrop_Left, lExtraCrop_Right},
                {byFillR, byFillG, byFillB},
                lDstWidth != nullptr && lDstHeight != nullptr && lDstBytesPerLine != nullptr &&
                    pStatus != nullptr,
                cdcIsRunning()};
    // The call is recorded before any check, so a rejected call still shows up in calls.
    MergeCaptureScope::calls.push_back(a);
    const MergeScript& s = MergeCaptureScope::script;
    // When any of the four size or status outputs is null, nothing is written and the call fails.
    if (!a.outputsGiven)
        return ERR_BADVALUE;
    // pDst is written only when the script supplies a block, so an unscripted test sees the
    // caller's pointer unchanged.
    if (s.output != nullptr && pDst != nullptr)
        *pDst = s.output;
    *lDstWidth = s.width;
    *lDstHeight = s.height;
    *lDstBytesPerLine = s.bytesPerLine;
    *pStatus = s.status;
    return s.msg;
}

int32_t FakeDetectAngle(void* pSrc, int32_t* pAngle, int32_t lBitsPerPixel, int32_t lWidth,
                        int32_t lHeight, int32_t lBytesPerLine, int32_t lXRes,
                        int32_t* pResultWidth, int32_t* pResultHeight, int32_t lAOAngleType,
                        uint32_t ulAOMode, int32_t lAreaLeft, int32_t lAreaTop, int32_t lAreaRight,
                        int32_t lAreaBottom)
{
    // resultSizesNull is true only when both result-size pointers are null; one null and one set
    // records false.
    MergeCaptureScope::detections.push_back({pSrc,
                                             lBitsPerPixel,
                                             lWidth,
                                             lHeight,
                                             lBytesPerLine,
                                             lXRes,
                                             pResultWidth == nullptr && pResultHeight == nullptr,
                                             lAOAngleType,
                                             ulAOMode,
                                             {lAreaLeft, lAreaTop, lAreaRight, lAreaBottom}});
    const auto it = MergeCaptureScope::answers.find(pSrc);
    // An image with no scripted answer fails and leaves *pAngle unwritten.
    if (it == MergeCaptureScope::answers.end())
        return ERR_ILLEGALDATA;
    // A negative scripted result leaves *pAngle as the caller set it, matching DetectAnswer's
    // rule.
    if (it->second.result >= 0)
        *pAngle = it->second.angle;
    return it->second.result;
}

// Filled by UseMatchingDefaults and read by MatchingDefaults; it stays in place after a scope
// ends, but the lookup no longer points to it.
IPDefaultInfo matchingTable;

// Ignores its first argument and serves every item from matchingTable through the library's own
// item reader.
int32_t MatchingDefaults(void*, const char* pData, uint32_t ulItem, void* pOut)
{
    return LFGetDefaultItem(matchingTable, pData, ulItem, pOut);
}

}  // namespace

MergeCaptureScope::MergeCaptureScope(bool withHook)
{
    // Clears whatever an earlier scope left, so each test's calls and detections hold only its own
    // traffic.
    script = MergeScript{};
    calls.clear();
    answers.clear();
    detections.clear();
    g_lfMergeTwoSides = FakeMerge;
    // Without the hook DetectAngle is null rather than left as it was.
    DetectAngle = withHook ? FakeDetectAngle : nullptr;
}

MergeCaptureScope::~MergeCaptureScope()
{
    g_lfMergeTwoSides = m2sMergeTwoSides;
    // Restored unconditionally, so a test that called UseMatchingDefaults needs no separate
    // cleanup.
    g_lfMergeJobDefaults = GetIPDefaultSetting;
    DetectAngle = nullptr;
}

void UseMatchingDefaults()
{
    SetDefaultValue(&matchingTable);
    // The table's halves crossed over against the model's.
    std::memcpy(matchingTable.ProductID, "c3d41A2B", sizeof matchingTable.ProductID);
    // Item numbers map to CropDeskew from 19 upward: item 24 lands at index 5 and item 25 at index
    // 6.
    matchingTable.CropDeskew[24 - 19] = 1;
    matchingTable.CropDeskew[25 - 19] = 1;
    // Item 26 goes to index 7 with value 11, and item 33 goes to index 14 with value 18.
    for (int item = 26; item <= 33; ++item)
        matchingTable.CropDeskew[item - 19] = item - 15;
    g_lfMergeJobDefaults = MatchingDefaults;
}

}  // namespace lftest
