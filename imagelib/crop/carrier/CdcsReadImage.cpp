/*
 * Engine-level readers of a carrier sheet: one reads a single side and the other the merged pair.
 * Each switches to the carrier-sheet record set through a CdcCarrierSetScope only for the block
 * that reads csImageInfo and the side records, so the result is logged after that block is left.
 * The merge mode recorded by the analysis decides which reader may run; the other answers
 * CDC_WRONG_SEQUENCE.
 */
#include "crop/carrier/CdcsReadImage.h"

#include "crop/CdcPipeline.h"
#include "crop/carrier/CdcsMergeImage.h"
#include "crop/records/CdcCarrierSheet.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcResult.h"

int LFReadCDCSImage(const uint8_t* src, const uint8_t* srcReq, uint8_t* dst, int bitsPerSample,
                    int bytesPerPixel, int width, int height, int heightReq, int bytesPerLine,
                    int dstBytesPerLine)
{
    CDC_LOG(kCdcLogReader, kCdcUnitCsCarrierSheet, "In\n");
    int result = CDC_SUCCESS;
    {
        CdcCarrierSetScope carrierSet;
        if (csImageInfo.nIsMergeMode != 0) {
            CDC_LOG(kCdcLogError, kCdcUnitCsCarrierSheet, "Error!! Wrong calling sequence.\n");
            result = CDC_WRONG_SEQUENCE;
        } else if (csImageInfo.nPassThrough != 0) {
            CDC_LOG(kCdcLogReader, kCdcUnitCsCarrierSheet, "cdcResetCDCPage\n");
            result = cdcResetCDCPage(src, dst, bitsPerSample, bytesPerPixel, width, height,
                                     bytesPerLine, dstBytesPerLine);
        } else {
            CDC_LOG(kCdcLogReader, kCdcUnitCsCarrierSheet, "LFReadCDCImage\n");
            result = LFReadCDCImage(src, srcReq, dst, bitsPerSample, bytesPerPixel, width, height,
                                    heightReq, bytesPerLine, dstBytesPerLine);
        }
    }
    CDC_LOG(kCdcLogReader, kCdcUnitCsCarrierSheet, "MSGOut: %d\n", result);
    return result;
}

int LFReadCDCSMergeImage(uint8_t* dst, int dstBytesPerLine)
{
    CDC_LOG(kCdcLogReader, kCdcUnitCsCarrierSheet, "In\n");
    int result = CDC_SUCCESS;
    {
        CdcCarrierSetScope carrierSet;
        // With IsCSInvert set, side B is merged first and side A second.
        const bool invert = csImageInfo.IsCSInvert != 0;
        CSImage& first = invert ? csImageB : csImageA;
        CSImage& second = invert ? csImageA : csImageB;
        if (csImageInfo.nIsMergeMode == 0) {
            CDC_LOG(kCdcLogError, kCdcUnitCsCarrierSheet, "Error!! Wrong calling sequence.\n");
            result = CDC_WRONG_SEQUENCE;
        } else if (dst == nullptr || dstBytesPerLine <= 0) {
            CDC_LOG(kCdcLogError, kCdcUnitCsCarrierSheet, "Error!! Wrong parameters.\n");
            result = CDC_BAD_PARAMETER;
        } else if (first.nIsReady == 0 || second.nIsReady == 0) {
            CDC_LOG(kCdcLogError, kCdcUnitCsCarrierSheet, "Error!! No output image.\n");
            result = CDC_NO_OUTPUT_IMAGE;
        } else {
            CDC_LOG(kCdcLogReader, kCdcUnitCsCarrierSheet, "cdcsGetCSMergeImage\n");
            result = cdcsGetCSMergeImage(dst, dstBytesPerLine, &csImageInfo, &first, &second,
                                         &csImageOut);
            // Both sides are reset after the merge whatever its result. A second merged read
            // therefore finds them not ready and gets CDC_NO_OUTPUT_IMAGE.
            cdcsResetImage(&first);
            cdcsResetImage(&second);
        }
    }
    CDC_LOG(kCdcLogReader, kCdcUnitCsCarrierSheet, "MSGOut: %d\n", result);
    return result;
}
