// ZTconversions - the utility module's gray and bilevel conversions,
// histograms and projections.
//
//   ZTGrayToBW_V2, ZTGrayToBW          gray to 1 bit (opposite senses)
//   ZTBWTo2ValueGray                   1 bit to a 128/0 gray image
//   ZTGrayTo2ValueGray                 gray to two given levels
//   ZTColorToGray                      weighted mean of three channels
//   RGBToHSI                           hue (degrees), saturation, intensity
//   ZTGetGrayLevelDistributionOfGrayImg, ZTGetGrayLevelDistribution,
//   ZTGetGrayLevelHistogramWithAImgFilter, ZTGetGrayLevelHistogram,
//   ZTGetImgLevelHist                  256-counter histograms
//   ZTProjectGrayLevelsOfAGrayImgToXYAxis   row and column profiles
//   ZTGetThresholdViaTwoPieceAvg       iterative two-class mean threshold
//
// Gray images are width x height bytes without padding, colour images 3
// bytes a pixel. 1-bit rows are (width + 7) / 8 bytes, most significant bit
// first. Functions with an output mode take either a pointer to the output
// pointer (ZT_OUTPUT_ALLOCATE: the block it holds is grown, or a new one
// allocated under the tracking key) or the caller's buffer with its
// capacity (ZT_OUTPUT_BUFFER, ZT_OUTPUT_BUFFER_ALT), which is left untouched
// when short. Histogram counters are added to, not cleared, unless a
// function says otherwise. Results are the ZT_ codes of ZTresources.h.
#pragma once

#include "frame/ZTresources.h"

#include <cstddef>
#include <cstdint>

enum {
    ZT_OUTPUT_ALLOCATE = 1,
    ZT_OUTPUT_BUFFER = 2,
    ZT_OUTPUT_BUFFER_ALT = 4,
    ZT_HISTOGRAM_LEVELS = 256,
    ZT_TWO_VALUE_SET = 128  // ZTBWTo2ValueGray's level for a set bit
};

// The image handed to ZTGetImgLevelHist.
struct ZTImageDescription {
    const uint8_t* pPixels;
    int32_t lWidth;
    int32_t lHeight;
    int32_t lUnused;
    uint8_t bBitsPerPixel;  // 8 or 24
};
static_assert(offsetof(ZTImageDescription, bBitsPerPixel) == 20, "");
static_assert(sizeof(ZTImageDescription) == 24, "");

extern "C" {

// Levels low..high become 0 bits; the others and each row's tail stay 1.
int ZTGrayToBW_V2(const uint8_t* pSrc, int nWidth, int nHeight, uint8_t bLow, uint8_t bHigh,
                  void* pOutput, int nCapacity, int nMode, uint16_t* pBytesPerLine,
                  const void* pKey);
// Levels low..high become 1 bits; each row's tail is 0. *ppOut NULL: a new
// zero-filled block under the key; otherwise the block is written as it is.
int ZTGrayToBW(uint8_t** ppOut, int* pBytesPerLine, const uint8_t* pSrc, int nWidth, int nHeight,
               int nLow, int nHigh, const void* pKey);
// A set bit gives 128, a clear one 0. Polarity 0 first inverts the caller's
// source in place (it stays inverted).
int ZTBWTo2ValueGray(uint8_t* pSrc, int nWidth, int nHeight, int nUnused, void* pOutput,
                     int nCapacity, int nMode, int nPolarity, const void* pKey);
// Levels above the threshold give the high value. A threshold read as
// unsigned 16 bits above 254 gives all high when negative, all low else.
LF_API int ZTGrayTo2ValueGray(const uint8_t* pSrc, uint8_t** ppOut, int nWidth, int nHeight,
                              int16_t sThreshold, uint8_t bLow, uint8_t bHigh, const void* pKey);
// A fresh 256-counter histogram (1024 bytes) of the image.
LF_API int ZTGetGrayLevelDistributionOfGrayImg(const uint8_t* pSrc, int nWidth, int nHeight,
                                               void* pOutput, unsigned nCapacity, int nMode,
                                               const void* pKey);
// gray = (w0 c0 + w1 c1 + w2 c2 + sum / 2) / sum, rounded to nearest.
int ZTColorToGray(const uint8_t* pSrc, void* pOutput, int* pSize, int nMode, int nWidth,
                  int nHeight, int nW0, int nW1, int nW2, const void* pKey);
// Counts pixels of levels low..high per column (width counters) and per row
// (height counters). Flags bit 0 allocates an empty row profile, bit 1 an
// empty column profile; a clear bit uses the block the pointer holds.
int ZTProjectGrayLevelsOfAGrayImgToXYAxis(const uint8_t* pSrc, int nWidth, int nHeight,
                                          int** ppColumns, int** ppRows, uint8_t bLow,
                                          uint8_t bHigh, int nFlags, const void* pKey);
LF_API int RGBToHSI(uint8_t bR, uint8_t bG, uint8_t bB, double* pHue, double* pSaturation,
                    double* pIntensity);
LF_API int ZTGetGrayLevelDistribution(const uint8_t* pSrc, int nWidth, int nHeight, int* pHistogram,
                                      uint8_t bLow, uint8_t bHigh);
LF_API int ZTGetGrayLevelHistogramWithAImgFilter(const uint8_t* pSrc, const uint8_t* pMask,
                                                 uint8_t bMaskValue, int nWidth, int nHeight,
                                                 int* pHistogram, int* pCounted);
LF_API int ZTGetGrayLevelHistogram(const uint8_t* pSrc, int nWidth, int nHeight, int* pHistogram,
                                   int* pCounted);
LF_API int ZTGetThresholdViaTwoPieceAvg(const int* pHistogram, int nBins);
LF_API int ZTGetImgLevelHist(const ZTImageDescription* pImage, int* pH0, int nSize0, int* pH1,
                             int nSize1, int* pH2, int nSize2);

}  // extern "C"

// The output of a moded function: *ppOut is the block to write, nNeeded
// bytes, which the caller writes whole (they are not cleared first). Mode 1
// reads pOutput as a pointer to the output pointer (set to NULL on
// failure), modes 2 and 4 as the buffer itself.
// Blocks above INT_MAX bytes fail as ZT_NO_MEMORY.
int ZTObtainOutput(void* pOutput, uint64_t nNeeded, int64_t nCapacity, int nMode, const void* pKey,
                   uint8_t** ppOut);
// A new zero-filled block under the key (untracked for ZT_KEY_UNTRACKED),
// NULL on failure or above INT_MAX bytes; ZTReleaseOutput gives it back.
uint8_t* ZTAllocateOutput(uint64_t nBytes, const void* pKey);
void ZTReleaseOutput(void* pBlock, const void* pKey);
