// Inverse DCT of one 8 x 8 block (see JpgIdct.cpp).
#pragma once

#include <cstdint>

// pCoef: 64 quantised coefficients, natural order; pMultiplier: the
// table's IDCT multipliers (jpgBuildQuantTb, shift 12). Writes 8 rows of 8
// samples, stride bytes apart.
using JpgIdctFunction = void (*)(const int32_t* pCoef, const int32_t* pMultiplier, uint8_t* pOut,
                                 int stride);

void jpgIdctBlockScalar(const int32_t* pCoef, const int32_t* pMultiplier, uint8_t* pOut,
                        int stride);
#if defined(__x86_64__)
// Needs a processor with AVX2; identical results to the scalar one.
void jpgIdctBlockAvx2(const int32_t* pCoef, const int32_t* pMultiplier, uint8_t* pOut, int stride);
#endif
// The fastest implementation this processor runs (JpgVectorChoice.h).
JpgIdctFunction jpgSelectIdct();

// The same for a block whose only non-zero coefficient is the DC term:
// every sample is limit(((dc * multiplier) >> 5) + 128).
void jpgIdctFlat(int32_t dc, int32_t multiplier, uint8_t* pOut, int stride);
