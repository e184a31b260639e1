// A block's AC terms in AVX2: bit for bit jpgAcTerms.
//
// Method: a row of eight coefficients a step. The size of a magnitude
// below 2^24 is its float exponent less 126 (0 stays 0); the value bits
// are v plus its sign, masked to the size. Compares against zero and
// movemasks give the non-zero bits in natural order, a byte per row; each
// byte then looks up its bits' zig-zag positions in a table of its row
// (eight tables of 256 words, made once).
#include "jpeg/JpgEncode.h"
#include "jpeg/JpgVectorChoice.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

struct ZigZagBitTables {
    uint64_t row[8][256];
    ZigZagBitTables()
    {
        int position[64];
        for (int k = 0; k < 64; ++k)
            position[kJpgZigZagToNatural[k]] = k;
        for (int r = 0; r < 8; ++r) {
            for (int v = 0; v < 256; ++v) {
                uint64_t bits = 0;
                for (int i = 0; i < 8; ++i) {
                    if ((v >> i) & 1)
                        bits |= uint64_t{1} << position[8 * r + i];
                }
                row[r][v] = bits;
            }
        }
    }
};

const ZigZagBitTables& Tables()
{
    static const ZigZagBitTables tables;
    return tables;
}

}  // namespace

__attribute__((target("avx2"))) uint64_t jpgAcTermsAvx2(const int32_t* coef, uint32_t* pTerms)
{
    const ZigZagBitTables& t = Tables();
    const __m256i zero = _mm256_setzero_si256();
    const __m256i most = _mm256_set1_epi32(1023);
    const __m256i least = _mm256_set1_epi32(-1023);
    const __m256i exponentBias = _mm256_set1_epi32(126);
    const __m256i one = _mm256_set1_epi32(1);
    uint64_t bits = 0;
    for (int r = 0; r < 8; ++r) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coef + 8 * r));
        const __m256i v = _mm256_max_epi32(_mm256_min_epi32(c, most), least);
        const __m256i exponent =
            _mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(_mm256_abs_epi32(v))), 23);
        const __m256i size = _mm256_max_epi32(_mm256_sub_epi32(exponent, exponentBias), zero);
        const __m256i mask = _mm256_sub_epi32(_mm256_sllv_epi32(one, size), one);
        const __m256i value = _mm256_and_si256(_mm256_add_epi32(v, _mm256_srai_epi32(v, 31)), mask);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pTerms + 8 * r),
                            _mm256_or_si256(value, _mm256_slli_epi32(size, 16)));
        const int zeros = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(c, zero)));
        bits |= t.row[r][~zeros & 0xFF];
    }
    return bits & ~uint64_t{1};
}

JpgAcTermsFunction jpgSelectAcTerms()
{
    return jpgVectorPathsOn() ? jpgAcTermsAvx2 : jpgAcTerms;
}

#else

JpgAcTermsFunction jpgSelectAcTerms()
{
    return jpgAcTerms;
}

#endif
