// FilterYCbCr - fConvertRGBToYCbCr_8u_C3 and fConvertYCbCrToRGB_8u_C3, the
// colour conversions through which colour pages are filtered on luma.
//
// Fixed point with p fraction bits (16 in use): each real coefficient
// times 2^p, truncated toward zero, so at p = 16
//   Y  = (19595 R + 38469 G + 7471 B + 32768) >> 16
//   Cb = (-11058 R - 21709 G + 32768 B + 128 x 65536 + 32768) >> 16
//   Cr = (32768 R - 27439 G - 5328 B + 128 x 65536 + 32768) >> 16
//   R  = (65536 Y + 91881 (Cr - 128) + 32768) >> 16
//   G  = (65536 Y - 22553 (Cb - 128) - 46801 (Cr - 128) + 32768) >> 16
//   B  = (65536 Y + 116129 (Cb - 128) + 32768) >> 16
// each clamped to 0..255, shifts arithmetic. The products come from nine
// 256-entry tables built for each call by repeated addition; the 128 x 2^p
// offsets of Cb and Cr are folded into the tables of their blue terms.
// The round trip is not exact: pure red comes back as (254, 0, 0).
#include "background/filters/FilterCore.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr const char* kUnit = "FInfoSettings";
constexpr int32_t kBits = 8;
constexpr int32_t kMaxPrecision = 16;
constexpr int32_t kCopyChannels = 1;
constexpr int32_t kPixelChannels = 3;  // R, G, B or Y, Cb, Cr
constexpr int32_t kLevels = 256;
constexpr double kChromaCentre = 128.0;

// out[o] = sum over c of coefficient[o][c] x (in[c] - inputCentre[c]),
// plus outputOffset[o].
struct ColourMatrix {
    double coefficient[kPixelChannels][kPixelChannels];
    double inputCentre[kPixelChannels];
    double outputOffset[kPixelChannels];
};

constexpr ColourMatrix kRgbToYCbCr{
    {{0.299, 0.587, 0.114}, {-0.16874, -0.33126, 0.5}, {0.5, -0.41869, -0.08131}},
    {0.0, 0.0, 0.0},
    {0.0, kChromaCentre, kChromaCentre}};
constexpr ColourMatrix kYCbCrToRgb{
    {{1.0, 0.0, 1.402}, {1.0, -0.34414, -0.71414}, {1.0, 1.772, 0.0}},
    {0.0, kChromaCentre, kChromaCentre},
    {0.0, 0.0, 0.0}};

// value x 2^precision, truncated toward zero.
int32_t Scaled(double value, int32_t precision)
{
    return static_cast<int32_t>(std::ldexp(value, precision));
}

struct ColourTables {
    int32_t term[kPixelChannels][kPixelChannels][kLevels];
    int32_t rounding;
    int32_t shift;
};

// The tables of the matrix: entry i of term [o][c] is (i - centre) x the
// scaled coefficient, built by repeated addition; an output's offset rides
// on its last input's term.
void BuildTables(const ColourMatrix& matrix, int32_t precision, ColourTables& tables)
{
    for (int o = 0; o < kPixelChannels; ++o)
        for (int c = 0; c < kPixelChannels; ++c) {
            const int32_t step = Scaled(matrix.coefficient[o][c], precision);
            int32_t value = -static_cast<int32_t>(matrix.inputCentre[c]) * step;
            if (c == kPixelChannels - 1)
                value += Scaled(matrix.outputOffset[o], precision);
            for (int i = 0; i < kLevels; ++i) {
                tables.term[o][c][i] = value;
                value += step;
            }
        }
    tables.rounding = precision >= 1 ? int32_t{1} << (precision - 1) : 0;
    tables.shift = std::max(precision, 0);
}

int32_t Convert(const ColourMatrix& matrix, const uint8_t* pSrc, uint8_t* pDst, int32_t lBits,
                int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcStride,
                int32_t lDstStride, int32_t lPrecision)
{
    if (pDst == nullptr || pSrc == nullptr || lBits != kBits)
        return kFilterBadArgument;
    // A pixel must hold its three bytes: fewer channels than three (other
    // than the copy) would read past the row.
    if (lChannels != kCopyChannels && lChannels < kPixelChannels)
        return kFilterBadArgument;
    const int64_t rowBytes = int64_t{lChannels} * lWidth;
    if (rowBytes > lSrcStride || rowBytes > lDstStride || lPrecision > kMaxPrecision)
        return kFilterBadArgument;
    if (lWidth < 1 || lHeight < 1)
        return kFilterOk;

    if (lChannels == kCopyChannels) {
        if (pSrc != pDst)
            for (int32_t y = 0; y < lHeight; ++y)
                std::memmove(pDst + static_cast<ptrdiff_t>(y) * lDstStride,
                             pSrc + static_cast<ptrdiff_t>(y) * lSrcStride,
                             static_cast<size_t>(lWidth));
        return kFilterOk;
    }

    ColourTables tables;
    BuildTables(matrix, lPrecision, tables);
    for (int32_t y = 0; y < lHeight; ++y) {
        const uint8_t* in = pSrc + static_cast<ptrdiff_t>(y) * lSrcStride;
        uint8_t* out = pDst + static_cast<ptrdiff_t>(y) * lDstStride;
        for (int32_t x = 0; x < lWidth; ++x, in += lChannels, out += lChannels) {
            const uint8_t a = in[0], b = in[1], c = in[2];  // read before written
            for (int o = 0; o < kPixelChannels; ++o) {
                const int32_t sum = tables.term[o][0][a] + tables.term[o][1][b] +
                                    tables.term[o][2][c] + tables.rounding;
                out[o] = static_cast<uint8_t>(std::clamp(sum >> tables.shift, 0, kLevels - 1));
            }
        }
    }
    return kFilterOk;
}

}  // namespace

int32_t fConvertRGBToYCbCr_8u_C3(const uint8_t* pSrc, uint8_t* pDst, int32_t lBits,
                                 int32_t lChannels, int32_t lWidth, int32_t lHeight,
                                 int32_t lSrcStride, int32_t lDstStride, int32_t lPrecision)
{
    fLogIn(kUnit, __LINE__, __func__);
    const int32_t result = Convert(kRgbToYCbCr, pSrc, pDst, lBits, lChannels, lWidth, lHeight,
                                   lSrcStride, lDstStride, lPrecision);
    return fLogOut(kUnit, __LINE__, __func__, result);
}

int32_t fConvertYCbCrToRGB_8u_C3(const uint8_t* pSrc, uint8_t* pDst, int32_t lBits,
                                 int32_t lChannels, int32_t lWidth, int32_t lHeight,
                                 int32_t lSrcStride, int32_t lDstStride, int32_t lPrecision)
{
    fLogIn(kUnit, __LINE__, __func__);
    const int32_t result = Convert(kYCbCrToRgb, pSrc, pDst, lBits, lChannels, lWidth, lHeight,
                                   lSrcStride, lDstStride, lPrecision);
    return fLogOut(kUnit, __LINE__, __func__, result);
}
