// ImageConvert - bit, grey and colour images turned into the working forms
// of the analysis modules, and the automatic black/white threshold.
//
//   get_abit                 one bit of a byte
//   MBWToBWGray              bit image   -> 0/1 map, end-aligned grid
//   MColorToBWGray           colour      -> 0/1 map, start-aligned grid
//   MGrayToBWGray            grey        -> 0/1 map, start-aligned grid
//   MBWToBWGrayScale         bit image   -> reduced byte image
//   MBWToGrayScale           bit image   -> reduced byte image (stride-limited)
//   MBWToGray                bit image   -> full-size byte image
//   MColorToGrayScale        colour      -> reduced luma image, end-aligned
//   MColorToGray             colour      -> full-size luma image
//   MUCScaleGrayArray        grey        -> reduced grey image, end-aligned
//   MUCScaleColorArray       colour      -> reduced colour image, end-aligned
//   FindThreshold            threshold from a grey image's histogram
//   FindThresholdColor       threshold from the channel means of a colour image
//
// Layouts: a bit image holds width pixels a line, most significant bit
// first, a set bit black, lines of ceil(width / 8) bytes or of the stride
// given; grey is one byte a pixel; colour three bytes R, G, B. Lines follow
// each other without gaps. A 0/1 map is a row buffer of
// MUCCreate2DimensionBuffer, a byte image an array of MUCCreateArray; the
// caller releases them with the matching delete function or FreeMemory.
//
// Sampling grids of h = height / ystep rows and w = width / xstep columns:
// start-aligned output (r, c) reads line r * ystep, pixel c * xstep;
// end-aligned it reads line (height - 1) - (h - 1 - r) * ystep, pixel
// (width - 1) - (w - 1 - c) * xstep, so the last line and pixel are kept.
//
// Every converter returns 1, or 0 with nothing written: when a step is 0,
// a size is negative, an output size does not fit an int, or the
// allocation fails. A threshold
// counts with its low byte; 0 asks for the automatic threshold on the same
// image and steps. The inputs must hold the lines their geometry names.
#pragma once

#include <cstdint>

extern "C" {

int32_t get_abit(int32_t nBit, unsigned char byValue);

// pIgnored is never read.
int32_t MBWToBWGray(const unsigned char* pBW, const void* pIgnored, unsigned char*** pppMap,
                    int32_t nWidth, int32_t nHeight, uint16_t wYStep, uint16_t wXStep);
// 1 where the channel mean, or the grey value, exceeds the threshold.
int32_t MColorToBWGray(const unsigned char* pColor, unsigned char*** pppMap, int32_t nWidth,
                       int32_t nHeight, int32_t nThreshold, uint32_t ulYStep, uint32_t ulXStep);
int32_t MGrayToBWGray(const unsigned char* pGray, unsigned char*** pppMap, int32_t nWidth,
                      int32_t nHeight, int32_t nThreshold, uint32_t ulYStep, uint32_t ulXStep);

// Byte images from bit images: 0 for a set bit, 255 for a clear one.
// MBWToBWGrayScale samples (width rounded down to a multiple of 8) / step
// columns, in signed arithmetic; a negative width is refused.
int32_t MBWToBWGrayScale(const unsigned char* pBW, unsigned char** ppOut, int32_t nWidth,
                         int32_t nHeight, int32_t nStride, int32_t* pnOutWidth,
                         int32_t* pnOutHeight, uint32_t ulStep);
// A pixel beyond the first stride bytes of its line reads as 255.
int32_t MBWToGrayScale(const unsigned char* pBW, int32_t nStride, unsigned char** ppOut,
                       int32_t nWidth, int32_t nHeight, int32_t* pnOutWidth, int32_t* pnOutHeight,
                       uint32_t ulStep);
int32_t MBWToGray(const unsigned char* pBW, int32_t nStride, unsigned char** ppOut, int32_t nWidth,
                  int32_t nHeight);

// Luma (19595 R + 38470 G + 7471 B) >> 16.
int32_t MColorToGrayScale(const unsigned char* pColor, unsigned char** ppOut, int32_t nWidth,
                          int32_t nHeight, int32_t* pnOutWidth, int32_t* pnOutHeight,
                          uint32_t ulStep);
int32_t MColorToGray(const unsigned char* pColor, unsigned char** ppOut, int32_t nWidth,
                     int32_t nHeight);

// Rows before columns; the outputs come straight from AllocateMemory.
int32_t MUCScaleGrayArray(const unsigned char* pGray, int32_t nRows, int32_t nCols,
                          unsigned char** ppOut, int32_t* pnOutRows, int32_t* pnOutCols,
                          uint32_t ulStep);
int32_t MUCScaleColorArray(const unsigned char* pColor, int32_t nRows, int32_t nCols,
                           unsigned char** ppOut, int32_t* pnOutRows, int32_t* pnOutCols,
                           uint32_t ulStep);

// Threshold 0 to 255 from the histogram of the start-aligned samples; 0
// for an image without samples or a step of 0.
int32_t FindThreshold(const unsigned char* pGray, int32_t nWidth, int32_t nHeight, uint16_t wYStep,
                      uint16_t wXStep);
int32_t FindThresholdColor(const unsigned char* pColor, int32_t nWidth, int32_t nHeight,
                           uint16_t wYStep, uint16_t wXStep);

}  // extern "C"

constexpr int64_t kColorBytes = 3;  // R, G, B

// What a threshold is taken from: a grey value or a colour pixel's
// channel mean (R + G + B) / 3.
enum class ThresholdSample { Grey, ChannelMean };

inline int64_t SampleBytes(ThresholdSample sample)
{
    return sample == ThresholdSample::ChannelMean ? kColorBytes : 1;
}

inline unsigned char SampleValue(const unsigned char* pPixel, ThresholdSample sample)
{
    if (sample == ThresholdSample::Grey)
        return pPixel[0];
    return static_cast<unsigned char>((pPixel[0] + pPixel[1] + pPixel[2]) / 3u);
}

// The automatic thresholds with the converters' full-width steps.
int32_t AutoThreshold(const unsigned char* pImage, int32_t nWidth, int32_t nHeight,
                      uint32_t ulYStep, uint32_t ulXStep, ThresholdSample sample);
