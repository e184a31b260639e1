// CropEngineFake - a scripted stand-in for the crop engine behind the
// interface's strip crop calls. While one lives, g_lfCropEngine's analyses,
// readers, resets, one-shot modes and carrier-sheet calls are fakes that
// record their arguments and answer as the test scripted; the busy mark
// (run/stop) stays the engine's. The destructor puts the engine back.
// One fake at a time, used from one thread.
#pragma once

#include "interface/CropEngineSeam.h"

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace lftest {

// The arguments of one analysis, plain or carrier-sheet; the fields one
// engine does not take stay 0 (nIsDuplex, nIsA5Sheet and the merge
// arguments for the plain engine, lEOPGap for the carrier-sheet twin).
struct CropAnalysisCall {
    bool carrierSheet = false;
    int wVID = 0, wPID = 0;
    uint8_t* pSrc = nullptr;
    int nIsDuplex = 0, nIsRearSide = 0, nDoInternalSettings = 0, nIsFirstDoc = 0, nDoCropping = 0,
        nDoCropReferFront = 0, nDoDeskewing = 0, nDoDeskewReferFront = 0, nDoKeepShadow = 0,
        nDoSwitchBackground = 0, nDoSetPaddedColor = 0, nDoFillBadPixels = 0,
        nDoErodeDarkBorder = 0, nIsPageMode = 0, nDoUseBackgroundLum = 0, nDoUseBackgroundChr = 0;
    int nIsA5Sheet = 0, nIsMergeMode = 0, nIsVerticalMerge = 0, nDisableSideRecognize = 0,
        nDoSideInvert = 0, nFrontRotateAngle = 0, nRearRotateAngle = 0, nFrontVerticalNoFlip = 0;
    int lSrcBitsPerPixel = 0, lSrcWidth = 0, lSrcHeight = 0, lSrcBytesPerLine = 0, lXResolution = 0,
        lYResolution = 0, lEOPGap = 0, lResolutionUnit = 0;
    int lExtraCrop_Top = 0, lExtraCrop_Bottom = 0, lExtraCrop_Left = 0, lExtraCrop_Right = 0;
    int lShadow_Top = 0, lShadow_Bottom = 0, lShadow_Left = 0, lShadow_Right = 0;
    int lOrientationAngle = 0;
    int byFillR = 0, byFillG = 0, byFillB = 0;
    bool angleOut = false;  // fSkewedAngle given
};

enum class CropReader { Plain, CarrierSide, Merged };

struct CropReadCall {
    CropReader reader = CropReader::Plain;
    uint8_t* pSrc = nullptr;  // the merged reader takes no source
    uint8_t* pSrcReq = nullptr;
    uint8_t* pDstIn = nullptr;  // *pDst on entry
    int lSrcBitsPerPixel = 0, lSrcWidth = 0, lSrcHeight = 0, lSrcHeightReq = 0,
        lSrcBytesPerLine = 0, lXResolution = 0, lYResolution = 0;
};

// What the next analysis writes back.
struct CropAnalysisAnswer {
    LF_MSG msg = ERR_SUCCESS;
    LF_STATUS status = SS_SUCCESS;
    float angle = 0.0f;
    int32_t requestLines = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// What the next read answers; pImage (when set) is stored into *pDst.
struct CropReadAnswer {
    LF_MSG msg = ERR_SUCCESS;
    LF_STATUS status = SS_SUCCESS;
    uint8_t* pImage = nullptr;
};

// One call into the stand-in, in the order the calls came.
enum class CropEngineEvent { ResetCDC, ResetM2S, PageMode, SwitchBgMode, Analysis, Read };

struct CropEngineStep {
    CropEngineEvent event;
    int flag;  // the one-shot modes' argument; 0 for the other calls
};

inline bool operator==(const CropEngineStep& a, const CropEngineStep& b)
{
    return a.event == b.event && a.flag == b.flag;
}

class CropEngineFake {
public:
    CropEngineFake();
    ~CropEngineFake();
    CropEngineFake(const CropEngineFake&) = delete;
    CropEngineFake& operator=(const CropEngineFake&) = delete;

    // Answers, taken in order; once a queue is empty the default answers.
    std::deque<CropAnalysisAnswer> analysisAnswers;
    std::deque<CropReadAnswer> readAnswers;
    CropAnalysisAnswer defaultAnalysis;
    CropReadAnswer defaultRead;
    int isCarrierSheet = 0;  // m2sIsCarrierSheet's answer

    std::vector<CropAnalysisCall> analyses;
    std::vector<CropReadCall> reads;
    int resetCDCCount = 0;
    int resetM2SCount = 0;
    int isCarrierSheetCount = 0;
    std::vector<int> pageModeFlags;                           // cdcPageMode's arguments
    std::vector<int> switchBgModeFlags;                       // cdcSwitchBgMode's arguments
    std::vector<std::pair<int, unsigned>> carrierSheetTypes;  // (set, type)
    // Resets, one-shot modes, analyses and reads in their order.
    std::vector<CropEngineStep> steps;
};

}  // namespace lftest
