// BgpSnapRowsAvx2 - a repeated row of bgpColorSnap with AVX2, 32 pixels a
// step, bit for bit the scalar reference: the marks lose the pixels whose
// mask is 0, and each byte of a marked pixel is taken from the previous
// row by a byte blend. For three channels the 32 marks are spread to 96
// bytes by byte shuffles, each mark repeated for its pixel's three bytes.
#include "background/snap/BgpSnapRows.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

// Blends 16 bytes of previous into out where select is 0xFF.
__attribute__((target("avx2"))) void Blend16(uint8_t* out, const uint8_t* previous, __m128i select)
{
    const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_blendv_epi8(o, p, select));
}

// 16 pixel marks (0 or 0xFF) blended over 48 bytes of three-channel pixels.
__attribute__((target("avx2"))) void BlendRgb16(uint8_t* out, const uint8_t* previous,
                                                __m128i select)
{
    const __m128i spread0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i spread1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i spread2 =
        _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    Blend16(out, previous, _mm_shuffle_epi8(select, spread0));
    Blend16(out + 16, previous + 16, _mm_shuffle_epi8(select, spread1));
    Blend16(out + 32, previous + 32, _mm_shuffle_epi8(select, spread2));
}

}  // namespace

// The pixels done: whole steps of 32, the rest left to the caller.
__attribute__((target("avx2"))) int32_t bgpSnapRepeatRowAvx2(const uint8_t* mask, uint8_t* marks,
                                                             uint8_t* out, const uint8_t* previous,
                                                             int32_t width, int32_t channels)
{
    const __m256i zero = _mm256_setzero_si256();
    int32_t x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + x));
        __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(marks + x));
        k = _mm256_andnot_si256(_mm256_cmpeq_epi8(m, zero), k);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(marks + x), k);
        const __m256i select = _mm256_xor_si256(_mm256_cmpeq_epi8(k, zero), _mm256_set1_epi8(-1));
        if (_mm256_testz_si256(select, select))
            continue;
        if (channels == 1) {
            const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + x));
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(previous + x));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                                _mm256_blendv_epi8(o, p, select));
        } else {
            const int64_t at = int64_t{x} * 3;
            BlendRgb16(out + at, previous + at, _mm256_castsi256_si128(select));
            BlendRgb16(out + at + 48, previous + at + 48, _mm256_extracti128_si256(select, 1));
        }
    }
    return x;
}

#else

int32_t bgpSnapRepeatRowAvx2(const uint8_t*, uint8_t*, uint8_t*, const uint8_t*, int32_t, int32_t)
{
    return 0;
}

#endif
