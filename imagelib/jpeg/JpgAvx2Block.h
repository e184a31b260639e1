// AVX2 helpers shared by the block transforms: eight 32-bit lanes, one
// row (or column) of an 8 x 8 block per register.
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

namespace jpgavx2 {

using v8 = __m256i;

// (v * k) >> 8 in each lane, arithmetic shift, as the scalar transforms.
__attribute__((target("avx2"))) inline v8 MulV(v8 v, int32_t k)
{
    return _mm256_srai_epi32(_mm256_mullo_epi32(v, _mm256_set1_epi32(k)), 8);
}

// Rows become columns.
__attribute__((target("avx2"))) inline void Transpose(v8* r)
{
    const v8 t0 = _mm256_unpacklo_epi32(r[0], r[1]);
    const v8 t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const v8 t2 = _mm256_unpacklo_epi32(r[2], r[3]);
    const v8 t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const v8 t4 = _mm256_unpacklo_epi32(r[4], r[5]);
    const v8 t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const v8 t6 = _mm256_unpacklo_epi32(r[6], r[7]);
    const v8 t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const v8 u0 = _mm256_unpacklo_epi64(t0, t2);
    const v8 u1 = _mm256_unpackhi_epi64(t0, t2);
    const v8 u2 = _mm256_unpacklo_epi64(t1, t3);
    const v8 u3 = _mm256_unpackhi_epi64(t1, t3);
    const v8 u4 = _mm256_unpacklo_epi64(t4, t6);
    const v8 u5 = _mm256_unpackhi_epi64(t4, t6);
    const v8 u6 = _mm256_unpacklo_epi64(t5, t7);
    const v8 u7 = _mm256_unpackhi_epi64(t5, t7);
    r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

}  // namespace jpgavx2

#endif
