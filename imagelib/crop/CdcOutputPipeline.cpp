// The output pipeline and the engine's resets.
//
//   LFReadCDCImage    renders the analysed document, erodes its dark border
//                     and refreshes the side's background level from the
//                     strip; the records are cleared after, so a document
//                     is handed out once
//   LFResetCDC        both sides of the selected set afresh, then the normal
//                     set selected; the in-place output's kept block released
//   cdcResetCDCPage   a page passed through as it is
//
// The request lines given to the output are kept as the top of the side's
// next page. A failed output marks the side to start over.
#include "crop/CdcPipeline.h"

#include "crop/output/CdcErodeDarkBorder.h"
#include "crop/output/CdcOutputImage.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcRecordReset.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcResult.h"
#include "crop/records/CdcScanInfo.h"
#include "crop/strip/CdcBgCompensation.h"
#include "crop/strip/CdcNextLines.h"

#include <algorithm>
#include <cstring>

namespace {

// 8-bit samples, grey or RGB: -4 for another sample depth, -2 for another
// pixel size (0 when both are usable).
int CheckDepth(int bitsPerSample, int bytesPerPixel)
{
    // The sample depth is checked first, so a depth other than 8 gives CDC_NOT_SUPPORTED whatever
    // the pixel size. A result of 0 means both are usable.
    int result = 0;
    if (bitsPerSample != 8)
        result = CDC_NOT_SUPPORTED;
    else if (bytesPerPixel != 1 && bytesPerPixel != 3)
        result = CDC_BAD_PARAMETER;
    if (result != 0)
        CDC_LOG(kCdcLogError, kCdcUnitCommon, "Error!! Wrong parameters.\n");
    return result;
}

int Render(CDCRecordSet& set, const uint8_t* src, uint8_t* dst, int bits, int width, int height,
           int bytesPerLine, int dstBytesPerLine)
{
    // A background switch takes the variant that also reads the document record.
    if (set.info.DoSwitchBackground != 0) {
        CDC_LOG(kCdcLogHelper, kCdcUnitCommon, "cdcGetOutputImageWithBgSwitch\n");
        return cdcGetOutputImageWithBgSwitch(&set.bg, &set.in, &set.info, &set.doc, &set.out, src,
                                             dst, bits, width, height, bytesPerLine,
                                             dstBytesPerLine);
    }
    CDC_LOG(kCdcLogHelper, kCdcUnitCommon, "cdcGetOutputImage\n");
    return cdcGetOutputImage(&set.bg, &set.in, &set.info, &set.out, src, dst, bits, width, height,
                             bytesPerLine, dstBytesPerLine);
}

}  // namespace

int LFReadCDCImage(const uint8_t* src, const uint8_t* srcReq, uint8_t* dst, int bitsPerSample,
                   int bytesPerPixel, int width, int height, int heightReq, int bytesPerLine,
                   int dstBytesPerLine)
{
    CDCRecordSet& set = *cdcGetRecordSet();
    CDC_LOG(kCdcLogPipeline, kCdcUnitCommon, "In\n");
    // A depth error returns before anything is touched. The strip records stay and no reset mark
    // is set, unlike the failures found later.
    int result = CheckDepth(bitsPerSample, bytesPerPixel);
    if (result != 0) {
        CDC_LOG(kCdcLogPipeline, kCdcUnitCommon, "MSGOut: %d\n", result);
        return result;
    }
    // A missing or empty strip is read as no strip, so the output comes from the carried and
    // request lines.
    if (width < 1 || height < 1 || bytesPerLine < 1 || src == nullptr) {
        src = nullptr;
        height = 0;
    }
    // A missing or empty request likewise leaves no lines for the next page.
    if (srcReq == nullptr || heightReq < 1) {
        srcReq = nullptr;
        heightReq = 0;
    }

    const int bits = 8 * bytesPerPixel;
    // Without an output size, no request lines are stored and nothing is rendered.
    if (set.out.OutWidth < 1 || set.out.OutHeight < 1) {
        CDC_LOG(kCdcLogError, kCdcUnitCommon, "Error!! No output image.\n");
        result = CDC_NO_OUTPUT_IMAGE;
    } else {
        CDC_LOG(kCdcLogHelper, kCdcUnitCommon, "cdcSetTopImageNext\n");
        // The request lines are stored before rendering because the reader takes the lines below
        // the strip from the side's next-page lines.
        cdcSetTopImageNext(&set.in, srcReq, heightReq, bytesPerLine);
        result = Render(set, src, dst, bits, width, height, bytesPerLine, dstBytesPerLine);
    }
    // Erosion and background refresh run only after a successful render. Neither changes the
    // returned result, and a failed erosion skips the refresh.
    if (result == CDC_SUCCESS) {
        int eroded = CDC_SUCCESS;
        if (set.info.DoErodeDarkBorder != 0) {
            CDC_LOG(kCdcLogHelper, kCdcUnitCommon, "cdcErodeDarkBorder\n");
            eroded = cdcErodeDarkBorder(&set.bg, &set.in, dst, bits, set.out.OutWidth,
                                        set.out.OutHeight, dstBytesPerLine);
        }
        if (eroded == CDC_SUCCESS) {
            CDC_LOG(kCdcLogHelper, kCdcUnitCommon, "cdcBgCompensation\n");
            // The refresh measures the source strip, not the rendered output.
            cdcBgCompensation(&set.bg, &set.in, &set.info, src, bits, width, height, bytesPerLine);
        }
    }
    const int side = cdcSide(set.in.IsRearSide);
    // The records are cleared on every path past the depth check, so an analysed document can be
    // output only once.
    cdcDeleteStripRecords(set);
    // This mark is set after the reader's own, so it is the one that stays for any result below 1.
    if (result < 1)
        set.info.nNeedReset[side] = 1;
    CDC_LOG(kCdcLogPipeline, kCdcUnitCommon, "MSGOut: %d\n", result);
    return result;
}

int LFResetCDC()
{
    CDC_LOG(kCdcLogPipeline, kCdcUnitCommon, "In\n");
    // The set is taken before the mode switch, so the reset falls on the set selected on entry,
    // not on the normal set.
    CDCRecordSet& set = *cdcGetRecordSet();
    cdcSetCarrierSheetMode(0);
    for (int side : {1, 0})
        cdcResetInfo(side, &set.bg, &set.in, &set.info, &set.doc, &set.out);
    // These defaults are restored after the per-side resets: both background switches, the
    // end-of-page gap and page mode.
    set.bg.DoUseBackgroundLum = 1;
    set.bg.DoUseBackgroundChr = 1;
    set.in.SzEOPGap = kCdcDefaultEOPGapInch;
    set.in.IsPageMode = 0;
    cdcReleaseOutputAside();
    CDC_LOG(kCdcLogPipeline, kCdcUnitCommon, "MSGOut: %d\n", CDC_SUCCESS);
    return CDC_SUCCESS;
}

int cdcResetCDCPage(const uint8_t* src, uint8_t* dst, int bitsPerSample, int bytesPerPixel,
                    int width, int lines, int bytesPerLine, int dstBytesPerLine)
{
    CDC_LOG(kCdcLogHelper, kCdcUnitCommon, "In\n");
    CDCRecordSet& set = *cdcGetRecordSet();
    // A missing source copies nothing, but the call still succeeds once the destination and depth
    // checks pass.
    if (width < 1 || bytesPerLine < 1 || lines < 1 || src == nullptr) {
        src = nullptr;
        lines = 0;
    }
    int result = 0;
    // The destination is checked before the depth, so a bad destination gives CDC_BAD_PARAMETER
    // whatever the depth.
    if (dstBytesPerLine < 1 || dst == nullptr) {
        CDC_LOG(kCdcLogError, kCdcUnitCommon, "Error!! Wrong parameters.\n");
        result = CDC_BAD_PARAMETER;
    } else {
        result = CheckDepth(bitsPerSample, bytesPerPixel);
    }
    if (result != 0) {
        CDC_LOG(kCdcLogHelper, kCdcUnitCommon, "MSGOut: %d\n", result);
        return result;
    }
    cdcSetTopImageNext(&set.in, nullptr, 0, bytesPerLine);
    // Each line copies the shorter of the two line lengths. memmove lets the source and
    // destination overlap or be the same block.
    const size_t lineBytes = static_cast<size_t>(std::min(bytesPerLine, dstBytesPerLine));
    for (int y = 0; y < lines; ++y)
        std::memmove(dst + static_cast<size_t>(y) * static_cast<size_t>(dstBytesPerLine),
                     src + static_cast<size_t>(y) * static_cast<size_t>(bytesPerLine), lineBytes);
    cdcDeleteStripRecords(set);
    CDC_LOG(kCdcLogHelper, kCdcUnitCommon, "MSGOut: %d\n", CDC_SUCCESS);
    return CDC_SUCCESS;
}
