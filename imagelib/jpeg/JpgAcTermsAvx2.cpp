// Non-zero coefficient bits in AVX2: bit for bit jpgNonZeroBits.
//
// Method: eight compares against zero and movemasks give the bits in
// natural order, a byte per row; each byte then looks up its bits' zig-zag
// positions in a table of its row (eight tables of 256 words, made once).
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

__attribute__((target("avx2"))) uint64_t jpgNonZeroBitsAvx2(const int32_t* coef)
{
    const ZigZagBitTables& t = Tables();
    const __m256i zero = _mm256_setzero_si256();
    uint64_t bits = 0;
    for (int r = 0; r < 8; ++r) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coef + 8 * r));
        const int zeros = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(v, zero)));
        bits |= t.row[r][~zeros & 0xFF];
    }
    return bits & ~uint64_t{1};
}

JpgNonZeroFunction jpgSelectNonZeroBits()
{
    return jpgVectorPathsOn() ? jpgNonZeroBitsAvx2 : jpgNonZeroBits;
}

#else

JpgNonZeroFunction jpgSelectNonZeroBits()
{
    return jpgNonZeroBits;
}

#endif
