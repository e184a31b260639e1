// Zig-zag order and non-zero bits in AVX2: bit for bit jpgZigZag.
//
// Method: eight gathers of eight coefficients each, their zero lanes
// compared out and collected by movemask into eight bits at a time.
#include "jpeg/JpgEncode.h"
#include "jpeg/JpgVectorChoice.h"

#if defined(__x86_64__)
#include <immintrin.h>

__attribute__((target("avx2"))) uint64_t jpgZigZagAvx2(const int32_t* coef, int32_t* zigzag)
{
    const __m256i zero = _mm256_setzero_si256();
    uint64_t nonZero = 0;
    for (int i = 0; i < 8; ++i) {
        const __m256i index = _mm256_cvtepu8_epi32(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kJpgZigZagToNatural + 8 * i)));
        const __m256i v = _mm256_i32gather_epi32(coef, index, 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(zigzag + 8 * i), v);
        const int zeros = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(v, zero)));
        nonZero |= static_cast<uint64_t>(~zeros & 0xFF) << (8 * i);
    }
    return nonZero & ~uint64_t{1};
}

JpgZigZagFunction jpgSelectZigZag()
{
    return jpgVectorPathsOn() ? jpgZigZagAvx2 : jpgZigZag;
}

#else

JpgZigZagFunction jpgSelectZigZag()
{
    return jpgZigZag;
}

#endif
