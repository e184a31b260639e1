// CdcLinePairs - a line-pairs background (fine vertical stripes of the
// scanner's background) and its per-column profile.
//
//   cdcIsLinePairsBGImage     is the top of a strip a line-pairs background?
//   cdcGetLinePairsBackground the profile: each column's mean luminance
//   cdcCompensateLinePairsBg  the profile re-measured when the stripes
//                             have shifted since the side's first document
//
// A profile holds one int32 a pixel of a line, 0 to 255. Strips are lines
// of WidthStep bytes of 8-bit grey or 24-bit pixels.
//
// Results: CDC_SUCCESS; CDC_NO_BACKGROUND when there are too few lines to
// measure; CDC_BAD_PARAMETER for missing buffers, sizes or steps the call
// cannot honour; CDC_NO_MEMORY when its work arrays cannot be allocated
// (nothing is left allocated); CDC_NOT_SUPPORTED for other depths.
#pragma once

#include <cstdint>

// Least lines of a measurement, in inches of the strip.
constexpr double kCdcMinBackgroundInch = 0.04;

// *pIsLinePair ends 1 only with CDC_SUCCESS for a strip whose columns stay
// level down the strip and alternate along it. XResolution is not used.
int cdcIsLinePairsBGImage(const uint8_t* pStrip, int bitsPerSample, int samplesPerPixel, int width,
                          int lines, int WidthStep, int XResolution, int YResolution,
                          int32_t* pIsLinePair);

// Replaces each of the width entries of pProfile with the rounded mean
// luminance of its column over lines firstLine to min(lines, firstLine +
// mostLines) - 1; the profile is left as it was unless the call succeeds.
// XResolution is not used.
int cdcGetLinePairsBackground(int32_t* pProfile, int width, const uint8_t* pStrip, int bitsPerPixel,
                              int lines, int WidthStep, int XResolution, int YResolution,
                              int firstLine, int mostLines);

// Starts pBgLineCopy as a copy of pBgLine and, when the strip's top shows
// the stripes shifted from pBgLine before a document begins, re-measures
// it there over at most mostLines lines. threshold is the luminance step
// that counts as a change.
int cdcCompensateLinePairsBg(const int32_t* pBgLine, int32_t* pBgLineCopy, const uint8_t* pStrip,
                             int bytesPerPixel, int bitsPerSample, int width, int lines,
                             int WidthStep, int XResolution, int YResolution, int mostLines,
                             int threshold);
