// Forward DCT with quantisation of one 8 x 8 block (see JpgFdct.cpp).
#pragma once

#include <cstdint>

// Division by a table's FDCT divisors as multiply and shift: exact for
// every dividend the transform produces.
struct JpgReciprocals {
    uint64_t multiplier[64];
    uint32_t half[64];  // divisor / 2, for rounding
    uint8_t shift[64];
    uint64_t shiftWide[64];  // the same shifts, one 64-bit lane each (vector path)
};

// From the FDCT divisors (jpgBuildQuantTb, shift 11), each at least 1.
void jpgBuildReciprocals(const int32_t* pDivisor, JpgReciprocals* pReciprocals);

// pSamples: 8 rows of 8 samples 0..255, stride bytes apart. Writes the 64
// quantised coefficients in natural order: the transform divided by the
// divisors, rounded half away from zero.
void jpgFdctQuantise(const uint8_t* pSamples, int stride, const JpgReciprocals& reciprocals,
                     int32_t* pCoef);

using JpgFdctFunction = void (*)(const uint8_t* pSamples, int stride,
                                 const JpgReciprocals& reciprocals, int32_t* pCoef);
#if defined(__x86_64__)
// Needs a processor with AVX2; identical results to the scalar one.
void jpgFdctQuantiseAvx2(const uint8_t* pSamples, int stride, const JpgReciprocals& reciprocals,
                         int32_t* pCoef);
#endif
// The fastest implementation this processor runs (JpgVectorChoice.h).
JpgFdctFunction jpgSelectFdct();

// Two blocks side by side (samples 0..15 of each row): the left block's
// coefficients in pCoef[0..63], the right one's in pCoef[64..127].
void jpgFdctQuantisePair(const uint8_t* pSamples, int stride, const JpgReciprocals& reciprocals,
                         int32_t* pCoef);
using JpgFdctPairFunction = void (*)(const uint8_t* pSamples, int stride,
                                     const JpgReciprocals& reciprocals, int32_t* pCoef);
#if defined(__x86_64__)
// Needs a processor with AVX2; identical results to the scalar one.
void jpgFdctQuantisePairAvx2(const uint8_t* pSamples, int stride, const JpgReciprocals& reciprocals,
                             int32_t* pCoef);
#endif
// The fastest implementation this processor runs (JpgVectorChoice.h).
JpgFdctPairFunction jpgSelectFdctPair();
