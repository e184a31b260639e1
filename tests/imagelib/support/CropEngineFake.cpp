/*
 * Puts scripted fakes into the crop engine table for as long as one CropEngineFake lives, and
 * records what the interface passes to them. The constructor points g_fake at the object and swaps
 * eleven entries of g_lfCropEngine for the functions here; the destructor copies kLFCropEngine
 * back over the whole table. Each analysis and reader call is stored in analyses or reads and
 * logged in steps, then answered from the front of its queue, or from the default once the queue
 * is empty. Resets and one-shot modes are counted or logged in steps as well. The carrier-sheet
 * type and query calls are recorded only in their own fields.
 */
#include "CropEngineFake.h"

#include <cassert>

namespace lftest {
namespace {

// Set only while a CropEngineFake lives. Every function below dereferences it, so the engine table
// must hold these functions only during that time.
CropEngineFake* g_fake = nullptr;

// Each scripted answer is used once. The default is never consumed, so it repeats for every call
// after the queue runs dry.
CropAnalysisAnswer TakeAnalysisAnswer()
{
    if (g_fake->analysisAnswers.empty())
        return g_fake->defaultAnalysis;
    const CropAnalysisAnswer answer = g_fake->analysisAnswers.front();
    g_fake->analysisAnswers.pop_front();
    return answer;
}

// The call is logged before the answer is taken, so analyses and steps show the call even when the
// scripted answer is a failure. The angle pointer is optional, but the other four outputs are
// written every time.
LF_MSG Answer(const CropAnalysisCall& call, float* fSkewedAngle, int32_t* lSrcRequestLines,
              int32_t* lDstWidth, int32_t* lDstHeight, int32_t* pStatus)
{
    g_fake->analyses.push_back(call);
    g_fake->steps.push_back({CropEngineEvent::Analysis, 0});
    const CropAnalysisAnswer answer = TakeAnalysisAnswer();
    // Written only when the caller asked for an angle; CropAnalysisCall::angleOut records the same
    // choice.
    if (fSkewedAngle != nullptr)
        *fSkewedAngle = answer.angle;
    *lSrcRequestLines = answer.requestLines;
    *lDstWidth = answer.width;
    *lDstHeight = answer.height;
    *pStatus = answer.status;
    return answer.msg;
}

// Follows Answer's pattern for the three readers: log the call, then take the front of readAnswers
// or fall back to defaultRead.
LF_MSG AnswerRead(const CropReadCall& call, uint8_t** pDst, int32_t* pStatus)
{
    g_fake->reads.push_back(call);
    g_fake->steps.push_back({CropEngineEvent::Read, 0});
    CropReadAnswer answer = g_fake->defaultRead;
    if (!g_fake->readAnswers.empty()) {
        answer = g_fake->readAnswers.front();
        g_fake->readAnswers.pop_front();
    }
    // A null pImage leaves *pDst as the caller set it. Only a scripted image pointer replaces it.
    if (answer.pImage != nullptr)
        *pDst = answer.pImage;
    *pStatus = answer.status;
    return answer.msg;
}

// The arguments both analyses take, in the plain engine's order.
CropAnalysisCall
CommonArguments(int wVID, int wPID, uint8_t* pSrc, int nIsRearSide, int nDoInternalSettings,
                int nIsFirstDoc, int nDoCropping, int nDoCropReferFront, int nDoDeskewing,
                int nDoDeskewReferFront, int nDoKeepShadow, int nDoSwitchBackground,
                int nDoSetPaddedColor, int nDoFillBadPixels, int nDoErodeDarkBorder,
                int nIsPageMode, int nDoUseBackgroundLum, int nDoUseBackgroundChr,
                int lSrcBitsPerPixel, int lSrcWidth, int lSrcHeight, int lSrcBytesPerLine,
                int lXResolution, int lYResolution, int lResolutionUnit, int lExtraCrop_Top,
                int lExtraCrop_Bottom, int lExtraCrop_Left, int lExtraCrop_Right, int lShadow_Top,
                int lShadow_Bottom, int lShadow_Left, int lShadow_Right, int lOrientationAngle,
                int byFillR, int byFillG, int byFillB, const float* fSkewedAngle)
{
    CropAnalysisCall c;
    c.wVID = wVID;
    c.wPID = wPID;
    c.pSrc = pSrc;
    c.nIsRearSide = nIsRearSide;
    c.nDoInternalSettings = nDoInternalSettings;
    c.nIsFirstDoc = nIsFirstDoc;
    c.nDoCropping = nDoCropping;
    c.nDoCropReferFront = nDoCropReferFront;
    c.nDoDeskewing = nDoDeskewing;
    c.nDoDeskewReferFront = nDoDeskewReferFront;
    c.nDoKeepShadow = nDoKeepShadow;
    c.nDoSwitchBackground = nDoSwitchBackground;
    c.nDoSetPaddedColor = nDoSetPaddedColor;
    c.nDoFillBadPixels = nDoFillBadPixels;
    c.nDoErodeDarkBorder = nDoErodeDarkBorder;
    c.nIsPageMode = nIsPageMode;
    c.nDoUseBackgroundLum = nDoUseBackgroundLum;
    c.nDoUseBackgroundChr = nDoUseBackgroundChr;
    c.lSrcBitsPerPixel = lSrcBitsPerPixel;
    c.lSrcWidth = lSrcWidth;
    c.lSrcHeight = lSrcHeight;
    c.lSrcBytesPerLine = lSrcBytesPerLine;
    c.lXResolution = lXResolution;
    c.lYResolution = lYResolution;
    c.lResolutionUnit = lResolutionUnit;
    c.lExtraCrop_Top = lExtraCrop_Top;
    c.lExtraCrop_Bottom = lExtraCrop_Bottom;
    c.lExtraCrop_Left = lExtraCrop_Left;
    c.lExtraCrop_Right = lExtraCrop_Right;
    c.lShadow_Top = lShadow_Top;
    c.lShadow_Bottom = lShadow_Bottom;
    c.lShadow_Left = lShadow_Left;
    c.lShadow_Right = lShadow_Right;
    c.lOrientationAngle = lOrientationAngle;
    c.byFillR = byFillR;
    c.byFillG = byFillG;
    c.byFillB = byFillB;
    // Records only whether an angle pointer was passed, not where it points.
    c.angleOut = fSkewedAngle != nullptr;
    return c;
}

LF_MSG FakeCropDeskewCont(uint16_t wVID, uint16_t wPID, uint8_t* pSrc, int nIsRearSide,
                          int nDoInternalSettings, int nIsFirstDoc, int nDoCropping,
                          int nDoCropReferFront, int nDoDeskewing, int nDoDeskewReferFront,
                          int nDoKeepShadow, int nDoSwitchBackground, int nDoSetPaddedColor,
                          int nDoFillBadPixels, int nDoErodeDarkBorder, int nIsPageMode,
                          int nDoUseBackgroundLum, int nDoUseBackgroundChr, int lSrcBitsPerPixel,
                          int lSrcWidth, int lSrcHeight, int lSrcBytesPerLine, int lXResolution,
                          int lYResolution, int lEOPGap, int lResolutionUnit, int lExtraCrop_Top,
                          int lExtraCrop_Bottom, int lExtraCrop_Left, int lExtraCrop_Right,
                          int lShadow_Top, int lShadow_Bottom, int lShadow_Left, int lShadow_Right,
                          int lOrientationAngle, uint8_t byFillR, uint8_t byFillG, uint8_t byFillB,
                          float* fSkewedAngle, int32_t* lSrcRequestLines, int32_t* lDstWidth,
                          int32_t* lDstHeight, int32_t* pStatus)
{
    CropAnalysisCall c = CommonArguments(
        wVID, wPID, pSrc, nIsRearSide, nDoInternalSettings, nIsFirstDoc, nDoCropping,
        nDoCropReferFront, nDoDeskewing, nDoDeskewReferFront, nDoKeepShadow, nDoSwitchBackground,
        nDoSetPaddedColor, nDoFillBadPixels, nDoErodeDarkBorder, nIsPageMode, nDoUseBackgroundLum,
        nDoUseBackgroundChr, lSrcBitsPerPixel, lSrcWidth, lSrcHeight, lSrcBytesPerLine,
        lXResolution, lYResolution, lResolutionUnit, lExtraCrop_Top, lExtraCrop_Bottom,
        lExtraCrop_Left, lExtraCrop_Right, lShadow_Top, lShadow_Bottom, lShadow_Left, lShadow_Right,
        lOrientationAngle, byFillR, byFillG, byFillB, fSkewedAngle);
    // Only the plain engine takes lEOPGap. The carrier-sheet twin leaves it 0.
    c.lEOPGap = lEOPGap;
    return Answer(c, fSkewedAngle, lSrcRequestLines, lDstWidth, lDstHeight, pStatus);
}

LF_MSG FakeCarrierSheet(
    int wVID, int wPID, uint8_t* pSrc, int nIsDuplex, int nIsRearSide, int nDoInternalSettings,
    int nIsFirstDoc, int nDoCropping, int nDoCropReferFront, int nDoDeskewing,
    int nDoDeskewReferFront, int nDoKeepShadow, int nDoSwitchBackground, int nDoSetPaddedColor,
    int nDoFillBadPixels, int nDoErodeDarkBorder, int nIsPageMode, int nDoUseBackgroundLum,
    int nDoUseBackgroundChr, int nIsA5Sheet, int nIsMergeMode, int nIsVerticalMerge,
    int nDisableSideRecognize, int nDoSideInvert, int nFrontRotateAngle, int nRearRotateAngle,
    int nFrontVerticalNoFlip, int lSrcBitsPerPixel, int lSrcWidth, int lSrcHeight,
    int lSrcBytesPerLine, int lXResolution, int lYResolution, int lResolutionUnit,
    int lExtraCrop_Top, int lExtraCrop_Bottom, int lExtraCrop_Left, int lExtraCrop_Right,
    int lShadow_Top, int lShadow_Bottom, int lShadow_Left, int lShadow_Right, int lOrientationAngle,
    int byFillR, int byFillG, int byFillB, float* fSkewedAngle, int32_t* lSrcRequestLines,
    int32_t* lDstWidth, int32_t* lDstHeight, int32_t* pStatus)
{
    CropAnalysisCall c = CommonArguments(
        wVID, wPID, pSrc, nIsRearSide, nDoInternalSettings, nIsFirstDoc, nDoCropping,
        nDoCropReferFront, nDoDeskewing, nDoDeskewReferFront, nDoKeepShadow, nDoSwitchBackground,
        nDoSetPaddedColor, nDoFillBadPixels, nDoErodeDarkBorder, nIsPageMode, nDoUseBackgroundLum,
        nDoUseBackgroundChr, lSrcBitsPerPixel, lSrcWidth, lSrcHeight, lSrcBytesPerLine,
        lXResolution, lYResolution, lResolutionUnit, lExtraCrop_Top, lExtraCrop_Bottom,
        lExtraCrop_Left, lExtraCrop_Right, lShadow_Top, lShadow_Bottom, lShadow_Left, lShadow_Right,
        lOrientationAngle, byFillR, byFillG, byFillB, fSkewedAngle);
    // Marks the call as carrier-sheet. Only this path fills nIsDuplex and the A5, merge, side and
    // rotation fields; they stay 0 for the plain engine.
    c.carrierSheet = true;
    c.nIsDuplex = nIsDuplex;
    c.nIsA5Sheet = nIsA5Sheet;
    c.nIsMergeMode = nIsMergeMode;
    c.nIsVerticalMerge = nIsVerticalMerge;
    c.nDisableSideRecognize = nDisableSideRecognize;
    c.nDoSideInvert = nDoSideInvert;
    c.nFrontRotateAngle = nFrontRotateAngle;
    c.nRearRotateAngle = nRearRotateAngle;
    c.nFrontVerticalNoFlip = nFrontVerticalNoFlip;
    return Answer(c, fSkewedAngle, lSrcRequestLines, lDstWidth, lDstHeight, pStatus);
}

// pDstIn is copied before AnswerRead can overwrite *pDst, so it keeps the value on entry. A null
// pDst is stored as a null pDstIn.
CropReadCall SideRead(CropReader reader, uint8_t* pSrc, uint8_t* pSrcReq, uint8_t** pDst,
                      int lSrcBitsPerPixel, int lSrcWidth, int lSrcHeight, int lSrcHeightReq,
                      int lSrcBytesPerLine, int lXResolution, int lYResolution)
{
    CropReadCall c;
    c.reader = reader;
    c.pSrc = pSrc;
    c.pSrcReq = pSrcReq;
    c.pDstIn = pDst != nullptr ? *pDst : nullptr;
    c.lSrcBitsPerPixel = lSrcBitsPerPixel;
    c.lSrcWidth = lSrcWidth;
    c.lSrcHeight = lSrcHeight;
    c.lSrcHeightReq = lSrcHeightReq;
    c.lSrcBytesPerLine = lSrcBytesPerLine;
    c.lXResolution = lXResolution;
    c.lYResolution = lYResolution;
    return c;
}

// Differs from FakeCSReadImage only in the reader tag it records.
LF_MSG FakeReadImage(uint8_t* pSrc, uint8_t* pSrcReq, uint8_t** pDst, int lSrcBitsPerPixel,
                     int lSrcWidth, int lSrcHeight, int lSrcHeightReq, int lSrcBytesPerLine,
                     int lXResolution, int lYResolution, int32_t* pStatus)
{
    return AnswerRead(SideRead(CropReader::Plain, pSrc, pSrcReq, pDst, lSrcBitsPerPixel, lSrcWidth,
                               lSrcHeight, lSrcHeightReq, lSrcBytesPerLine, lXResolution,
                               lYResolution),
                      pDst, pStatus);
}

LF_MSG FakeCSReadImage(uint8_t* pSrc, uint8_t* pSrcReq, uint8_t** pDst, int lSrcBitsPerPixel,
                       int lSrcWidth, int lSrcHeight, int lSrcHeightReq, int lSrcBytesPerLine,
                       int lXResolution, int lYResolution, int32_t* pStatus)
{
    return AnswerRead(SideRead(CropReader::CarrierSide, pSrc, pSrcReq, pDst, lSrcBitsPerPixel,
                               lSrcWidth, lSrcHeight, lSrcHeightReq, lSrcBytesPerLine, lXResolution,
                               lYResolution),
                      pDst, pStatus);
}

// This reader takes no source, so pSrc, pSrcReq and every size field except the depth stay 0 in
// the record.
LF_MSG FakeCSReadMergedImage(uint8_t** pDst, int lSrcBitsPerPixel, int32_t* pStatus)
{
    CropReadCall c;
    c.reader = CropReader::Merged;
    c.pDstIn = pDst != nullptr ? *pDst : nullptr;
    c.lSrcBitsPerPixel = lSrcBitsPerPixel;
    return AnswerRead(c, pDst, pStatus);
}

void FakeResetCDC()
{
    ++g_fake->resetCDCCount;
    g_fake->steps.push_back({CropEngineEvent::ResetCDC, 0});
}

int FakeResetM2S()
{
    ++g_fake->resetM2SCount;
    g_fake->steps.push_back({CropEngineEvent::ResetM2S, 0});
    return 0;
}

// Any non-zero flag answers 1 and zero answers 0; for example, flag 5 is logged as 5 and returns
// 1.
int FakePageMode(int flag)
{
    g_fake->pageModeFlags.push_back(flag);
    g_fake->steps.push_back({CropEngineEvent::PageMode, flag});
    return flag != 0 ? 1 : 0;
}

// Answers the same way as FakePageMode: 1 for a non-zero flag, 0 otherwise.
int FakeSwitchBgMode(int flag)
{
    g_fake->switchBgModeFlags.push_back(flag);
    g_fake->steps.push_back({CropEngineEvent::SwitchBgMode, flag});
    return flag != 0 ? 1 : 0;
}

// Returns the type only when set is positive and type is below 32. For example, (1, 7) returns 7,
// while (0, 7) and (1, 40) return 0. Nothing is added to steps.
int FakeSetCarrierSheetType(int set, unsigned type)
{
    g_fake->carrierSheetTypes.emplace_back(set, type);
    return set > 0 && type < 32 ? static_cast<int>(type) : 0;
}

// Returns the scripted isCarrierSheet unchanged and counts the query, without a step.
int FakeIsCarrierSheet()
{
    ++g_fake->isCarrierSheetCount;
    return g_fake->isCarrierSheet;
}

}  // namespace

// The assert that only one fake exists works only in builds that keep asserts. The run/stop
// entries are not replaced here.
CropEngineFake::CropEngineFake()
{
    assert(g_fake == nullptr);
    g_fake = this;
    g_lfCropEngine.pageMode = FakePageMode;
    g_lfCropEngine.switchBgMode = FakeSwitchBgMode;
    g_lfCropEngine.resetCDC = FakeResetCDC;
    g_lfCropEngine.resetM2S = FakeResetM2S;
    g_lfCropEngine.cropDeskewCont = FakeCropDeskewCont;
    g_lfCropEngine.readImage = FakeReadImage;
    g_lfCropEngine.setCarrierSheetType = FakeSetCarrierSheetType;
    g_lfCropEngine.isCarrierSheet = FakeIsCarrierSheet;
    g_lfCropEngine.carrierSheet = FakeCarrierSheet;
    g_lfCropEngine.csReadImage = FakeCSReadImage;
    g_lfCropEngine.csReadMergedImage = FakeCSReadMergedImage;
}

CropEngineFake::~CropEngineFake()
{
    // Copying the whole default table also undoes any entry a test changed by hand while the fake
    // lived.
    g_lfCropEngine = kLFCropEngine;
    g_fake = nullptr;
}

}  // namespace lftest
