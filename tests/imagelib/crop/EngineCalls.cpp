/*
 * Builds the arguments the tests pass to the crop engine. That covers small drawn pages with dark
 * background, a pipeline request set for a first whole-page document, and two structs that hold
 * every argument of the front's analysis and output calls, so a test changes one field and calls.
 * EngineAllocation wraps the failing-allocator hooks in full engine resets on both sides.
 */
#include "EngineCalls.h"

#include "CropTestSupport.h"
#include "crop/CdcFront.h"
#include "crop/CdcPipeline.h"

namespace croptest {

qtxtest::ScannerPageSpec SmallPageSpec(double docW, double docH, double angle, int components,
                                       double dpi, uint64_t seed)
{
    qtxtest::ScannerPageSpec spec;
    spec.xDpi = spec.yDpi = dpi;
    spec.components = components;
    // The page is one inch wider and taller than the document, and the document sits centred
    // horizontally.
    spec.pageWidthInch = docW + 1.0;
    spec.pageHeightInch = docH + 1.0;
    spec.docWidthInch = docW;
    spec.docHeightInch = docH;
    spec.docCentreXInch = spec.pageWidthInch / 2;
    // With docH 4 the centre is at 2.6 inches, so an upright document spans 0.6 to 4.6 inches on a
    // 5-inch page.
    spec.docCentreYInch = 0.5 + docH / 2 + 0.1;
    spec.angleDeg = angle;
    spec.backgroundLevel = qtxtest::background_level::kDark;
    spec.content = false;
    spec.sensorNoise = 2;
    spec.requireTopClearance = false;
    spec.seed = seed;
    return spec;
}

qtxtest::ScannerPage SmallPage(double docW, double docH, double angle, int components, double dpi,
                               uint64_t seed)
{
    return qtxtest::MakeScannerPage(SmallPageSpec(docW, docH, angle, components, dpi, seed));
}

PipelineRequest::PipelineRequest()
{
    params.nIsFirstDoc = 1;
    params.nFlags = CDC_FLAG_CROP | CDC_FLAG_DESKEW | CDC_FLAG_PAGE_MODE |
                    CDC_FLAG_USE_BACKGROUND_LUM | CDC_FLAG_USE_BACKGROUND_CHR;
    params.lResolutionUnit = 300;
    params.lEOPGapUnits = 10;
    params.nDoSetPaddedColor = 1;
    params.byFillR = params.byFillG = params.byFillB = 255;
}

PipelineResult Analyse(const qtxtest::RawImage& image, int dpi, const PipelineRequest& request)
{
    // The call gets pointers to a copy, so nothing it writes into params or side reaches the
    // caller's request.
    PipelineRequest r = request;
    PipelineResult out;
    // The page is passed as 8 bits per component, with a line step of exactly width times
    // components (no padding), at the same dpi both ways.
    out.result = LFCropDeskewCont(&r.params, &r.side, image.pixels.data(), 8, image.components,
                                  image.width, image.height, image.width * image.components, dpi,
                                  dpi, &out.angle, &out.requestLines, &out.width, &out.height);
    return out;
}

FrontAnalysis::FrontAnalysis(qtxtest::RawImage& image, int dpi)
    : pSrc(image.pixels.data()), lSrcBitsPerPixel(8 * image.components), lSrcWidth(image.width),
      lSrcHeight(image.height), lSrcBytesPerLine(image.width * image.components), lXResolution(dpi),
      lYResolution(dpi)
{}

LF_MSG FrontAnalysis::Call()
{
    // Each output flag that is cleared passes nullptr in place of that field's address, and the
    // field then keeps its start value (-1, or 1 for status). This lets a test call without any
    // one output.
    return cdcCropDeskewCont(
        wVID, wPID, pSrc, nIsRearSide, nDoInternalSettings, nIsFirstDoc, nDoCropping,
        nDoCropReferFront, nDoDeskewing, nDoDeskewReferFront, nDoKeepShadow, nDoSwitchBackground,
        nDoSetPaddedColor, nDoFillBadPixels, nDoErodeDarkBorder, nIsPageMode, nDoUseBackgroundLum,
        nDoUseBackgroundChr, lSrcBitsPerPixel, lSrcWidth, lSrcHeight, lSrcBytesPerLine,
        lXResolution, lYResolution, lEOPGap, lResolutionUnit, lExtraCrop_Top, lExtraCrop_Bottom,
        lExtraCrop_Left, lExtraCrop_Right, lShadow_Top, lShadow_Bottom, lShadow_Left, lShadow_Right,
        lOrientationAngle, byFillR, byFillG, byFillB, angleOut ? &angle : nullptr,
        requestLinesOut ? &requestLines : nullptr, widthOut ? &width : nullptr,
        heightOut ? &height : nullptr, statusOut ? &status : nullptr);
}

FrontOutput::FrontOutput(qtxtest::RawImage& image, int dpi_)
    : pSrc(image.pixels.data()), bits(8 * image.components), width(image.width),
      height(image.height), step(image.width * image.components), dpi(dpi_)
{}

LF_MSG FrontOutput::Call(uint8_t** pDst, bool statusOut)
{
    // The request lines are absent unless the test sets pSrcReq and heightReq. The status pointer
    // is dropped when statusOut is false.
    return cdcReadImage(pSrc, pSrcReq, pDst, bits, width, height, heightReq, step, dpi, dpi,
                        statusOut ? &status : nullptr);
}

void EngineAllocation::SetUp()
{
    // The engine and both record sets are cleared before the hooks are installed, so the hooks
    // start from an engine that holds nothing left over from earlier tests.
    cdcResetCDC();
    ResetEngineRecords();
    FailingAllocator::SetUp();
}

void EngineAllocation::TearDown()
{
    // Resets come before the hooks are removed, so the blocks the records release go back through
    // the hooks that handed them out.
    cdcResetCDC();
    ResetEngineRecords();
    FailingAllocator::TearDown();
}

}  // namespace croptest
