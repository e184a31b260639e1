// BgpColorSpace - the LCC colour space of background processing: a
// luminance L and two colour differences C1 (red against blue) and C2
// (green against red and blue), each 0..255 in byte form, 128 for no
// colour difference.
//
//   L  = (R + G + B) / 3, rounded down
//   C1 = (R - B) / 2 + 128, the halving rounding toward minus infinity
//   C2 = (2G - R - B) / 4 + 128, the quarter rounding toward minus infinity
//
// and back, with c1 = C1 - 128, c2 = C2 - 128 and divisions truncating
// toward zero:
//
//   R = L + c1 - (2 c2) / 3,   G = L + (4 c2) / 3,   B = L - c1 - (2 c2) / 3
//
// The way back does not clamp: the INT form returns values outside 0..255
// for its callers to clamp, the BYTE form wraps them modulo 256.
//
// A colour difference's distance from grey, in percent of 128:
// e(C) = C x 100 / 128 - 100 from 128 up, 100 - C x 100 / 128 below
// (the quotients rounded down).
#pragma once

#include <cstdint>

// C1 and C2 of a neutral grey.
constexpr int32_t kBgpNeutralChroma = 128;

inline void bgpConvertRGBToLCC_INT(int32_t r, int32_t g, int32_t b, int32_t* pL, int32_t* pC1,
                                   int32_t* pC2)
{
    const int32_t sum = r + g + b;
    *pL = sum >= 0 ? sum / 3 : -((2 - sum) / 3);
    // Arithmetic shifts: the rounding toward minus infinity.
    *pC1 = ((r - b) >> 1) + kBgpNeutralChroma;
    *pC2 = ((2 * g - r - b) >> 2) + kBgpNeutralChroma;
}

inline void bgpConvertRGBToLCC_BYTE(uint8_t r, uint8_t g, uint8_t b, uint8_t* pL, uint8_t* pC1,
                                    uint8_t* pC2)
{
    int32_t l, c1, c2;
    bgpConvertRGBToLCC_INT(r, g, b, &l, &c1, &c2);
    *pL = static_cast<uint8_t>(l);  // every result of bytes lies in 0..255
    *pC1 = static_cast<uint8_t>(c1);
    *pC2 = static_cast<uint8_t>(c2);
}

inline void bgpConvertLCCToRGB_INT(int32_t l, int32_t c1, int32_t c2, int32_t* pR, int32_t* pG,
                                   int32_t* pB)
{
    const int32_t d1 = c1 - kBgpNeutralChroma;
    const int32_t d2 = c2 - kBgpNeutralChroma;
    *pR = l + d1 - (2 * d2) / 3;
    *pG = l + (4 * d2) / 3;
    *pB = l - d1 - (2 * d2) / 3;
}

inline void bgpConvertLCCToRGB_BYTE(uint8_t l, uint8_t c1, uint8_t c2, uint8_t* pR, uint8_t* pG,
                                    uint8_t* pB)
{
    int32_t r, g, b;
    bgpConvertLCCToRGB_INT(l, c1, c2, &r, &g, &b);
    *pR = static_cast<uint8_t>(r);  // modulo 256
    *pG = static_cast<uint8_t>(g);
    *pB = static_cast<uint8_t>(b);
}

inline int32_t bgpChromaDeviation(int32_t c)
{
    return c >= kBgpNeutralChroma ? c * 100 / kBgpNeutralChroma - 100
                                  : 100 - c * 100 / kBgpNeutralChroma;
}
