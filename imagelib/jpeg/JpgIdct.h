// Inverse DCT of one 8 x 8 block (see JpgIdct.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
// every sample is limit(((dc * multiplier) >> 5) + 128), the product taken
// modulo 2^32 as the transforms take theirs. Inline: most blocks of a
// plain page are such blocks, and a call would cost about what they do.
inline void jpgIdctFlat(int32_t dc, int32_t multiplier, uint8_t* pOut, int stride)
{
    const int32_t product =
        static_cast<int32_t>(static_cast<uint32_t>(dc) * static_cast<uint32_t>(multiplier));
    const int32_t level = std::min(std::max((product >> 5) + 128, 0), 255);
    const uint64_t row = 0x0101010101010101ull * static_cast<uint64_t>(level);
    for (int r = 0; r < 8; ++r)
        std::memcpy(pOut + static_cast<std::ptrdiff_t>(r) * stride, &row, sizeof row);
}
