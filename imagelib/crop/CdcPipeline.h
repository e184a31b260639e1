// CdcPipeline - the engine's two pipelines and its reset, on the record set
// the carrier-sheet selector picks.
//
//   LFCropDeskewCont          analysis of one strip: background learnt on a
//                             first document (or after nNeedReset), model
//                             adjustments, scan information, scan area, the
//                             kept tail, preprocessing, the core, the output
//                             size and the rear's size taken from the front
//   LFReadCDCImage            output of the analysed document, with dark
//                             border erosion and background refresh
//   LFResetCDC                the selected set afresh; selects the normal set
//   LFGetSkewedAngle          the current side's last angle
//   cdcGetCSOutputImageSize   the output size for the carrier-sheet pipeline
//   cdcResetCDCPage           a page passed through unchanged
//
// Results follow CdcResult.h. An analysis that ends without an output size
// reports the strip's own width and height; a document can be output once,
// after which the records are cleared. Strips are lines of bytesPerLine
// bytes, 8 bits a sample, 1 or 3 samples a pixel.
#pragma once

#include "crop/records/CdcRequest.h"

#include <cstdint>

// angle and requestLines may be null.
int LFCropDeskewCont(CDCParameters* params, CDCSideParameters* side, const uint8_t* src,
                     int bitsPerSample, int bytesPerPixel, int width, int height, int bytesPerLine,
                     int xDpi, int yDpi, float* angle, int* requestLines, int* outWidth,
                     int* outHeight);

// srcReq: heightReq lines of the next strip, which become the start of the
// side's next page. dst: OutHeight lines of dstBytesPerLine bytes.
int LFReadCDCImage(const uint8_t* src, const uint8_t* srcReq, uint8_t* dst, int bitsPerSample,
                   int bytesPerPixel, int width, int height, int heightReq, int bytesPerLine,
                   int dstBytesPerLine);

int LFResetCDC();

double LFGetSkewedAngle();

// keepOrientation non-zero computes the size unturned (orientation 0).
int cdcGetCSOutputImageSize(int keepOrientation, int width, int height, int orientation,
                            int* outWidth, int* outHeight);

// Copies lines lines (min(bytesPerLine, dstBytesPerLine) bytes each) to dst,
// drops the side's kept next-page lines and clears the per-strip records.
int cdcResetCDCPage(const uint8_t* src, uint8_t* dst, int bitsPerSample, int bytesPerPixel,
                    int width, int lines, int bytesPerLine, int dstBytesPerLine);
