// MergeCapture - a stand-in for the crop engine's two-side merge behind
// Merge2Side's seam: it records the arguments of every call and answers
// with a scripted result. A stand-in DetectAngle answers per image.
//
//   lftest::MergeCaptureScope   installs both for its life and restores the
//                               real merge, the defaults lookup and the hook
#pragma once

#include "lumenforge.h"

#include <cstdint>
#include <map>
#include <vector>

namespace lftest {

// The merge's arguments, by their names.
struct MergeArgs {
    int wVID, wPID;
    uint8_t* pSrcA;
    uint8_t* pSrcB;
    uint8_t** pDst;
    int nIsFirstScan, nDoCrop, nDoCropReferFront, nDoDeskew, nDoDeskewReferFront;
    int nCheckCarrierSheet, nIsA5Sheet, nDoVerticalMerge, nDisableSideRecognize, nDoSideInvert;
    int nDoSwitchBackground, nDoSetPaddedColor, nDoFillBadPixels, nDoErodeDarkBorder;
    int nIsPageMode, nDoUseBgLum, nKeepShadow;
    int nFrontRotateAngle, nRearRotateAngle, nFrontVerticalNoFlip, nGetRotateAngle, nRotateAngle;
    int shadowF[4], shadowR[4];  // top, bottom, left, right
    int lBitsPerPixel, lWidth, lHeight, lBytesPerLine, lXResolution, lYResolution;
    int lResolutionUnit;
    int extraCrop[4];  // top, bottom, left, right
    int fill[3];       // R, G, B
    bool outputsGiven;
    bool engineHeld;  // the crop engine's busy mark was held during the call
};

// What the stand-in answers; the output block, when set, goes to *pDst.
struct MergeScript {
    LF_MSG msg = ERR_SUCCESS;
    LF_STATUS status = SS_SUCCESS;
    int32_t width = 0, height = 0, bytesPerLine = 0;
    uint8_t* output = nullptr;
};

// One DetectAngle call.
struct DetectCall {
    void* image;
    int32_t bits, width, height, bytesPerLine, xRes;
    bool resultSizesNull;
    int32_t angleType;
    uint32_t areaMode;
    int32_t area[4];
};

struct DetectAnswer {
    int32_t result;
    int32_t angle;  // written only for a result of 0 or above
};

class MergeCaptureScope {
public:
    // withHook: DetectAngle is the stand-in; otherwise it is unset.
    explicit MergeCaptureScope(bool withHook = false);
    ~MergeCaptureScope();
    MergeCaptureScope(const MergeCaptureScope&) = delete;
    MergeCaptureScope& operator=(const MergeCaptureScope&) = delete;

    static MergeScript script;
    static std::vector<MergeArgs> calls;
    // Answers by image; an image not listed gets {-4005, unwritten}.
    static std::map<const void*, DetectAnswer> answers;
    static std::vector<DetectCall> detections;
};

// Serves the defaults lookup from a table whose product matches the model
// text "1A2Bc3d4", with items 24 and 25 set and items 26 to 33 = 11 to 18.
void UseMatchingDefaults();

}  // namespace lftest
