// CdcResize - the 100-dpi working images of the crop engine.
//
//   cdcGetResizeInfo         sample sizes for a source and its scales
//   cdcResize                luminance sample of one block
//   cdcResizeChrominance     chrominance-magnitude sample of one block
//   cdcResizeFromTwoInputs   luminance (and chrominance) sample of carried
//                            lines and a new strip read in place, with the
//                            line-pairs profiles sampled at its columns
//
// Scales are source pixels per sample pixel. Integer scales step in whole
// pixels, others in 1/4096 pixel; sample j of a line reads source column
// (j x stepX) >> shift and its right neighbour, both the last column when
// the neighbour would lie beyond it (lines likewise). Source columns are
// read through a column map (uint16 indices, see cdcGetBadPixels_8u); a
// call given none uses the identity. 8-bit sources are read as grey, 24-bit
// ones as R, G, B; other depths write nothing and succeed.
//
// Results: CDC_SUCCESS; CDC_BAD_PARAMETER for sizes, steps or scales the
// call cannot honour and for missing buffers; CDC_NO_MEMORY when a work
// table cannot be allocated. A failed call writes no output.
#pragma once

#include <cstdint>

// Scales below this are refused.
constexpr float kCdcMinimumScale = 0.01f;

struct CdcResizeStepping {
    int32_t shift;  // 0 for whole pixels, 12 for 1/4096
    int64_t stepX;
    int64_t stepY;
};

CdcResizeStepping cdcResizeStepping(float fScaleX, float fScaleY);

// Writes the sample width and height (the last sample keeps a neighbour
// right and below) and, when outExtra is given, the sample lines that
// cover extraLines. CDC_NO_OUTPUT_SIZE when a size is below 1 (the sizes
// are written all the same).
int cdcGetResizeInfo(int srcWidth, int srcLines, int extraLines, int* outWidth, int* outLines,
                     int* outExtra, float fScaleX, float fScaleY);

// Each sample is the mean of four neighbours (luminances for 24 bits).
int cdcResize(const uint8_t* pSrc, const uint16_t* pColumnMap, uint8_t* pDst, int bitsPerPixel,
              int srcWidth, int srcLines, int srcBytesPerLine, int outWidth, int outLines,
              int outBytesPerLine, int targetResolution, float fScaleX, float fScaleY);

// 24 bits only: each sample is the chrominance magnitude of one pixel.
int cdcResizeChrominance(const uint8_t* pSrc, const uint16_t* pColumnMap, uint8_t* pDst,
                         int bitsPerPixel, int srcWidth, int srcLines, int srcBytesPerLine,
                         int outWidth, int outLines, int outBytesPerLine, int targetResolution,
                         float fScaleX, float fScaleY);

// The source is prevLines lines of pPrev followed by curLines lines of
// pCur, both srcBytesPerLine apart. With IsLinePair each sample averages
// two lines of one column only, and the two profiles (one int32 a source
// column in, one a sample column out) are sampled when all four are given.
int cdcResizeFromTwoInputs(int doChrominance, const uint8_t* pPrev, const uint8_t* pCur,
                           const uint16_t* pColumnMap, uint8_t* pLum, uint8_t* pChr, int IsLinePair,
                           const int32_t* pProfileAIn, int32_t* pProfileAOut,
                           const int32_t* pProfileBIn, int32_t* pProfileBOut, int bitsPerPixel,
                           int srcWidth, int prevLines, int curLines, int srcBytesPerLine,
                           int outWidth, int outLines, int outBytesPerLine, int targetResolution,
                           float fScaleX, float fScaleY);
