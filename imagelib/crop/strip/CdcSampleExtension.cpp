/*
 * Extends the strip's sample image and edge map downward over the side's kept request lines. The
 * row count comes from the sizing call, capped by the spare lines in SmpHeightExtra. The request
 * block is then sampled in place, with no carried lines and no chrominance, into pSmpImage
 * starting at row SampleHeight. Edge points are marked into pEdgeOrigin at the same row offset.
 * SampleHeight and SmpHeightExtra move only after both steps succeed.
 */
#include "crop/strip/CdcSampleExtension.h"

#include "crop/records/CdcResult.h"
#include "crop/strip/CdcEdges.h"
#include "crop/strip/CdcResize.h"

#include <algorithm>

namespace {

// The row count is still returned when the sizing fails; the caller judges it together with the
// result left in `sized`.
int32_t SampleLinesOf(const CDCInfo& info, int32_t width, int32_t requestLines, int* sized)
{
    int sampleWidth = 0, sampleLines = 0;
    *sized = cdcGetResizeInfo(width, requestLines, 0, &sampleWidth, &sampleLines, nullptr,
                              info.fScaleX, info.fScaleY);
    return std::min(sampleLines, info.SmpHeightExtra);
}

int MarkEdges(const CdcLogSite& site, const CDCBackground& bg, int side, const CDCInfo& info,
              const uint8_t* sample, uint8_t* edge, int32_t rows)
{
    // The vertical-only detector serves a side that neither detects horizontal edges nor uses the
    // background luminance; every other combination goes to the full detector.
    if (bg.DoDetectHorizontal[side] == 0 && bg.DoUseBackgroundLum == 0) {
        cdcLogLine(site, kCdcLogSettings, "cdcGetDocEdgesV\n");
        return cdcGetDocEdgesV(sample, info.SampleWidth, rows, info.nSmpWidthStep, edge,
                               info.SampleWidth, rows, info.nEdgeWidthStep, bg.nIsBgReady[side],
                               bg.backgroundVal[side], bg.BackgroundLumDiff[side],
                               bg.IsLinePair[side]);
    }
    cdcLogLine(site, kCdcLogSettings, "cdcGetDocEdges\n");
    return cdcGetDocEdges(
        bg.DoUseBackgroundLum, bg.DoDetectHorizontal[side], bg.nIsSideBgEven[side], 0, sample,
        info.SampleWidth, rows, info.nSmpWidthStep, edge, info.SampleWidth, rows,
        info.nEdgeWidthStep, bg.nIsBgReady[side], bg.backgroundVal[side],
        bg.BackgroundLumDiff[side], bg.BackgroundLumVDiff[side], bg.backgroundValL[side],
        bg.backgroundValR[side], bg.IsLinePair[side], info.pnSmpLineBg, info.pnSmpLineComBg);
}

}  // namespace

int cdcExtendSampleWithRequestLines(const CdcLogSite& site, const CDCBackground& bg,
                                    const CDCInputInfo& in, CDCInfo& info, int bitsPerPixel,
                                    int width, int srcBytesPerLine)
{
    const int side = cdcSide(in.IsRearSide);
    const uint8_t* request = in.pTopImageNext[side];
    const int32_t requestLines = cdcKeptLines(in, side, srcBytesPerLine);
    // Zero kept lines, or fewer, leave the sample and edge map as they are.
    if (requestLines < 1)
        return CDC_SUCCESS;

    // Request lines too few for one sample line add nothing: that is no
    // failure of the output.
    int result = CDC_SUCCESS;
    const int32_t rows = SampleLinesOf(info, width, requestLines, &result);
    // A sizing that yields no sample line counts as nothing to add, but a refused scale still
    // fails. A CDC_NO_OUTPUT_SIZE with rows of 1 or more skips the resampling and is returned
    // below.
    if (result != CDC_BAD_PARAMETER && rows < 1)
        return CDC_SUCCESS;
    if (result == CDC_SUCCESS) {
        // A missing sample image reaches the resampler as a null output, which it reports as
        // CDC_BAD_PARAMETER.
        uint8_t* sample =
            info.pSmpImage != nullptr
                ? info.pSmpImage + static_cast<int64_t>(info.SampleHeight) * info.nSmpWidthStep
                : nullptr;
        // The request block is the only input (prevLines 0), sampled in line-pair mode with no
        // chrominance and no profiles.
        result = cdcResizeFromTwoInputs(
            0, nullptr, request, in.pBadPixelPos, sample, nullptr, 1, nullptr, nullptr, nullptr,
            nullptr, bitsPerPixel, width, 0, requestLines, srcBytesPerLine, info.SampleWidth, rows,
            info.nSmpWidthStep, info.SampleResolution, info.fScaleX, info.fScaleY);
        if (result == CDC_SUCCESS)
            result = MarkEdges(site, bg, side, info, sample,
                               info.pEdgeOrigin +
                                   static_cast<int64_t>(info.SampleHeight) * info.nEdgeWidthStep,
                               rows);
    }
    if (result != CDC_SUCCESS) {
        cdcLogLine(site, kCdcLogError,
                   "Warning!! - Can't get the line pairs background info of bottom image.\n");
        return result;
    }
    // Both counters move by the same rows, so the total of sample lines and spare lines stays
    // constant.
    info.SampleHeight += rows;
    info.SmpHeightExtra -= rows;
    return CDC_SUCCESS;
}
