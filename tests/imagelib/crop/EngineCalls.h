// EngineCalls - drawn pages through the crop engine's pipelines and front
// with the arguments a whole-page caller passes: crop and deskew, padding
// mode 1, 150 dpi unless asked, the page's own size and line step.
#pragma once

#include "crop/records/CdcRequest.h"
#include "lumenforge.h"

#include "AllocatorHooks.h"
#include "ScannerPage.h"

#include <cstdint>

namespace croptest {

// A small page: docW x docH inches, turned by angle, centred on a page one
// inch larger each way with its top 0.5 inch of bare background (dark).
qtxtest::ScannerPageSpec SmallPageSpec(double docW, double docH, double angle = 0.0,
                                       int components = 1, double dpi = 150.0, uint64_t seed = 3);
qtxtest::ScannerPage SmallPage(double docW, double docH, double angle = 0.0, int components = 1,
                               double dpi = 150.0, uint64_t seed = 3);

// The request of a pipeline call (LFCropDeskewCont).
struct PipelineRequest {
    CDCParameters params{};
    CDCSideParameters side{};
    PipelineRequest();  // crop, deskew, page mode, first document, 300 units
};

struct PipelineResult {
    int result = 0;
    float angle = 0.0f;
    int requestLines = -1;
    int width = -1;
    int height = -1;
};

PipelineResult Analyse(const qtxtest::RawImage& image, int dpi, const PipelineRequest& request);

// The 43-argument analysis call: every argument at what a first whole-page
// document of the front passes; tests change single fields.
struct FrontAnalysis {
    uint16_t wVID = 0, wPID = 0;
    uint8_t* pSrc = nullptr;
    int nIsRearSide = 0, nDoInternalSettings = 0, nIsFirstDoc = 1, nDoCropping = 1,
        nDoCropReferFront = 0, nDoDeskewing = 1, nDoDeskewReferFront = 0, nDoKeepShadow = 0,
        nDoSwitchBackground = 0, nDoSetPaddedColor = 1, nDoFillBadPixels = 1,
        nDoErodeDarkBorder = 0, nIsPageMode = 1, nDoUseBackgroundLum = 1, nDoUseBackgroundChr = 1,
        lSrcBitsPerPixel = 8, lSrcWidth = 0, lSrcHeight = 0, lSrcBytesPerLine = 0,
        lXResolution = 150, lYResolution = 150, lEOPGap = 0, lResolutionUnit = 300,
        lExtraCrop_Top = 0, lExtraCrop_Bottom = 0, lExtraCrop_Left = 0, lExtraCrop_Right = 0,
        lShadow_Top = 0, lShadow_Bottom = 0, lShadow_Left = 0, lShadow_Right = 0,
        lOrientationAngle = 0;
    uint8_t byFillR = 255, byFillG = 255, byFillB = 255;
    bool angleOut = true, requestLinesOut = true, widthOut = true, heightOut = true,
         statusOut = true;

    // The page's pixels, size, depth and line step.
    explicit FrontAnalysis(qtxtest::RawImage& image, int dpi = 150);

    float angle = -1.0f;
    int32_t requestLines = -1, width = -1, height = -1, status = 1;
    LF_MSG Call();
};

// The 11-argument output call on the same page, with no request lines
// unless given.
struct FrontOutput {
    uint8_t* pSrc;
    uint8_t* pSrcReq = nullptr;
    int bits, width, height, heightReq = 0, step, dpi;
    int32_t status = 1;
    explicit FrontOutput(qtxtest::RawImage& image, int dpi = 150);
    LF_MSG Call(uint8_t** pDst, bool statusOut = true);
};

// Allocator hooks on a clean engine; the records are emptied again while
// the hooks still hold their blocks.
class EngineAllocation : public FailingAllocator {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace croptest
