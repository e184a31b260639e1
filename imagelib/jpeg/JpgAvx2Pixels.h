// AVX2 reading of packed RGB pixels, shared by the vector paths that take
// RGB lines (the encoder's colour conversion, the crop's luminance).
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

namespace jpgavx2 {

// Pixels p[0..7] as R | G << 8 | B << 16 per 32-bit lane (reads 28 bytes).
__attribute__((target("avx2"))) inline __m256i LoadRgbPixels(const uint8_t* p)
{
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i bytes =
        _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    return _mm256_shuffle_epi8(bytes, spread);
}

}  // namespace jpgavx2

#endif
