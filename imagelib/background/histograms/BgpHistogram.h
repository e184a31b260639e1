// BgpHistogram - the histograms of background processing and their
// Gaussian smoothing.
//
//   BgpHistogram            256 bins with kBgpHistogramSpare spare bins on each side
//   Filter, FilterRadius    the smoothing kernels, one row per sigma
//   bgpGaussianBlur         smooths a histogram
//   bgpGetHistogram         counts one plane's samples under a mask value
//   bgpGetImageHistogram    counts and smooths the histograms of two plane sets
//
// A histogram is addressed by its bin 0: h[0] .. h[bins - 1] are the bins,
// and the smoothing reads and clears `margin` spare bins before bin 0 and
// after the last. Bins are int32_t counts.
#pragma once

#include <cstdint>

constexpr int32_t kBgpHistogramBins = 256;
constexpr int32_t kBgpHistogramSpare = 8;

struct BgpHistogram {
    int32_t cells[kBgpHistogramBins + 2 * kBgpHistogramSpare];

    int32_t* bins() { return cells + kBgpHistogramSpare; }
    const int32_t* bins() const { return cells + kBgpHistogramSpare; }
};

// Row r (1..8) of Filter has sigma r / 2 and entry k (0..8)
// round(16384 exp(-k^2 / (2 sigma^2)) / (sigma sqrt(2 pi))); a row uses its
// first FilterRadius[r - 1] entries, so a smoothed bin reaches
// FilterRadius - 1 bins to each side.
constexpr int32_t kBgpFilterRows = 8;
constexpr int32_t kBgpFilterTaps = 9;
constexpr int32_t kBgpFilterShift = 14;  // the entries' scale, 16384
extern const int32_t Filter[kBgpFilterRows][kBgpFilterTaps];
extern const int32_t FilterRadius[kBgpFilterRows];

// Smooths src into dst (they may be one) with Filter row `row`: every bin
// when everyBin is set, else only the bins above minValue (the others are
// copied), each (h[i] F[0] + sum over 0 < j < radius of (h[i - j] + h[i + j])
// F[j] + 8192) >> 14. The smoothing reads the bins through a copy whose
// spare bins are 0, and clears dst's spare bins; src is not written unless
// it is dst. Row 0 or below copies the bins.
//
// 1; -2 for a NULL histogram, bins below 1, a row above 8 or a margin below
// the row's FilterRadius - 1; -3 when the copy cannot be allocated.
int32_t bgpGaussianBlur(const int32_t* pSrc, int32_t* pDst, int32_t bins, int32_t margin,
                        int32_t row, int32_t everyBin, int32_t minValue);

// Adds to the 256-bin histogram one count per sample of the plane whose
// mask sample equals value. 1, or -2 for a NULL pointer, a size below 1 or
// a stride below the width.
int32_t bgpGetHistogram(const uint8_t* pPlane, const uint8_t* pMask, int32_t* pHistogram,
                        int32_t value, int32_t width, int32_t height, int32_t planeStride,
                        int32_t maskStride);

// For each of `channels` channels (1 or 3): with clear set, its histograms
// (spare bins included) are cleared first; then the samples of plane
// ppPlanesA[c] whose mask equals value are counted into ppHistsA[c] and
// smoothed in place with row min(pRowsA[c], 8), everyBin and minValue; the
// same for set B. A set whose planes are NULL is left out.
//
// 1; -2 (nothing counted) for a NULL mask, channels not 1 or 3, a size
// below 1, a stride below the width, or a set given without its
// histograms, rows or a plane; a failure of the smoothing.
int32_t bgpGetImageHistogram(int32_t clear, const uint8_t* const* ppPlanesA,
                             const uint8_t* const* ppPlanesB, const uint8_t* pMask, int32_t value,
                             int32_t* const* ppHistsA, int32_t* const* ppHistsB, int32_t channels,
                             int32_t width, int32_t height, int32_t planeStride, int32_t maskStride,
                             const int32_t* pRowsA, const int32_t* pRowsB, int32_t everyBin,
                             int32_t minValue);
