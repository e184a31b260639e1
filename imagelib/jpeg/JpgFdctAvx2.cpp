// Forward DCT with quantisation in AVX2: bit for bit jpgFdctQuantise.
//
// Method: the eight rows sit in eight registers, one 32-bit lane a column.
// Transposed, one 8-point pass across the registers runs the row pass of
// all eight rows at once; transposed back, the same pass runs the columns.
// Quantisation does the scalar multiply-and-shift in 64-bit lanes (even
// and odd coefficients apart), its sign put back afterwards.
//
// Two blocks side by side run in 16-bit lanes, one block per 128-bit half:
// level-shifted samples keep every intermediate of both passes below 2^15
// in size (at most 21914 by interval bounds over the pass), so each sum is
// the 32-bit one. (v k) >> 8 is the high half of v (k << 8); where k << 8
// does not fit 16 bits, k - 256 (or k << 8 - 2^16) is multiplied and v
// added back, which floors the same.
#include "jpeg/JpgFdct.h"

#include "jpeg/JpgVectorChoice.h"

#if defined(__x86_64__)
#include "jpeg/JpgAvx2Block.h"

namespace {

using namespace jpgavx2;

// (v * k) >> 8 in 16-bit lanes for the pass's four constants.
template <int k>
__attribute__((target("avx2"))) inline v8 Mul16(v8 v)
{
    static_assert(k == 98 || k == 139 || k == 181 || k == 334, "constants of the pass");
    if constexpr (k == 98)
        return _mm256_mulhi_epi16(v, _mm256_set1_epi16(98 << 8));
    if constexpr (k == 334)
        return _mm256_add_epi16(v, _mm256_mulhi_epi16(v, _mm256_set1_epi16((334 - 256) << 8)));
    return _mm256_add_epi16(
        v, _mm256_mulhi_epi16(v, _mm256_set1_epi16(static_cast<int16_t>((k << 8) - 65536))));
}

// The lane operations of the pass: 32-bit lanes, or 16-bit ones.
struct Lanes32 {
    __attribute__((target("avx2"))) static v8 Add(v8 a, v8 b) { return _mm256_add_epi32(a, b); }
    __attribute__((target("avx2"))) static v8 Sub(v8 a, v8 b) { return _mm256_sub_epi32(a, b); }
    template <int k>
    __attribute__((target("avx2"))) static v8 Mul(v8 v)
    {
        return MulV(v, k);
    }
};
struct Lanes16 {
    __attribute__((target("avx2"))) static v8 Add(v8 a, v8 b) { return _mm256_add_epi16(a, b); }
    __attribute__((target("avx2"))) static v8 Sub(v8 a, v8 b) { return _mm256_sub_epi16(a, b); }
    template <int k>
    __attribute__((target("avx2"))) static v8 Mul(v8 v)
    {
        return Mul16<k>(v);
    }
};

// The scalar Pass, lane by lane: d[i] is element i of eight passes.
template <typename L>
__attribute__((target("avx2"))) inline void PassV(v8* d)
{
    const v8 t0 = L::Add(d[0], d[7]);
    const v8 t7 = L::Sub(d[0], d[7]);
    const v8 t1 = L::Add(d[1], d[6]);
    const v8 t6 = L::Sub(d[1], d[6]);
    const v8 t2 = L::Add(d[2], d[5]);
    const v8 t5 = L::Sub(d[2], d[5]);
    const v8 t3 = L::Add(d[3], d[4]);
    const v8 t4 = L::Sub(d[3], d[4]);
    // Even part.
    const v8 t10 = L::Add(t0, t3);
    const v8 t13 = L::Sub(t0, t3);
    const v8 t11 = L::Add(t1, t2);
    const v8 t12 = L::Sub(t1, t2);
    d[0] = L::Add(t10, t11);
    d[4] = L::Sub(t10, t11);
    const v8 z1 = L::template Mul<181>(L::Add(t12, t13));
    d[2] = L::Add(t13, z1);
    d[6] = L::Sub(t13, z1);
    // Odd part.
    const v8 u10 = L::Add(t4, t5);
    const v8 u11 = L::Add(t5, t6);
    const v8 u12 = L::Add(t6, t7);
    const v8 z5 = L::template Mul<98>(L::Sub(u10, u12));
    const v8 z2 = L::Add(z5, L::template Mul<139>(u10));
    const v8 z4 = L::Add(z5, L::template Mul<334>(u12));
    const v8 z3 = L::template Mul<181>(u11);
    const v8 z11 = L::Add(t7, z3);
    const v8 z13 = L::Sub(t7, z3);
    d[5] = L::Add(z13, z2);
    d[3] = L::Sub(z13, z2);
    d[1] = L::Add(z11, z4);
    d[7] = L::Sub(z11, z4);
}

// Eight coefficients of one row: (|v| + half) * multiplier >> shift, signed
// as v.
__attribute__((target("avx2"))) inline v8 QuantiseRow(v8 v, const JpgReciprocals& r, int row)
{
    const int at = 8 * row;
    const v8 magnitude = _mm256_add_epi32(
        _mm256_abs_epi32(v), _mm256_loadu_si256(reinterpret_cast<const v8*>(r.half + at)));
    // Multipliers are below 2^32 (at most 2^25), so each fits a 32-bit
    // lane of the 64-bit product.
    const v8 m0 = _mm256_loadu_si256(reinterpret_cast<const v8*>(r.multiplier + at));
    const v8 m1 = _mm256_loadu_si256(reinterpret_cast<const v8*>(r.multiplier + at + 4));
    // Coefficients 0-3 and 4-7 in 64-bit lanes.
    const v8 x0 = _mm256_cvtepu32_epi64(_mm256_castsi256_si128(magnitude));
    const v8 x1 = _mm256_cvtepu32_epi64(_mm256_extracti128_si256(magnitude, 1));
    const v8 s0 = _mm256_loadu_si256(reinterpret_cast<const v8*>(r.shiftWide + at));
    const v8 s1 = _mm256_loadu_si256(reinterpret_cast<const v8*>(r.shiftWide + at + 4));
    const v8 q0 = _mm256_srlv_epi64(_mm256_mul_epu32(x0, m0), s0);
    const v8 q1 = _mm256_srlv_epi64(_mm256_mul_epu32(x1, m1), s1);
    // The low halves of the 64-bit quotients, back in order.
    const v8 order = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m128i lo = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(q0, order));
    const __m128i hi = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(q1, order));
    return _mm256_sign_epi32(_mm256_set_m128i(hi, lo), v);
}

// Rows become columns in each 128-bit half (8 x 8 16-bit lanes).
__attribute__((target("avx2"))) inline void Transpose16(v8* r)
{
    const v8 t0 = _mm256_unpacklo_epi16(r[0], r[1]);
    const v8 t1 = _mm256_unpackhi_epi16(r[0], r[1]);
    const v8 t2 = _mm256_unpacklo_epi16(r[2], r[3]);
    const v8 t3 = _mm256_unpackhi_epi16(r[2], r[3]);
    const v8 t4 = _mm256_unpacklo_epi16(r[4], r[5]);
    const v8 t5 = _mm256_unpackhi_epi16(r[4], r[5]);
    const v8 t6 = _mm256_unpacklo_epi16(r[6], r[7]);
    const v8 t7 = _mm256_unpackhi_epi16(r[6], r[7]);
    const v8 u0 = _mm256_unpacklo_epi32(t0, t2);
    const v8 u1 = _mm256_unpackhi_epi32(t0, t2);
    const v8 u2 = _mm256_unpacklo_epi32(t1, t3);
    const v8 u3 = _mm256_unpackhi_epi32(t1, t3);
    const v8 u4 = _mm256_unpacklo_epi32(t4, t6);
    const v8 u5 = _mm256_unpackhi_epi32(t4, t6);
    const v8 u6 = _mm256_unpacklo_epi32(t5, t7);
    const v8 u7 = _mm256_unpackhi_epi32(t5, t7);
    r[0] = _mm256_unpacklo_epi64(u0, u4);
    r[1] = _mm256_unpackhi_epi64(u0, u4);
    r[2] = _mm256_unpacklo_epi64(u1, u5);
    r[3] = _mm256_unpackhi_epi64(u1, u5);
    r[4] = _mm256_unpacklo_epi64(u2, u6);
    r[5] = _mm256_unpackhi_epi64(u2, u6);
    r[6] = _mm256_unpacklo_epi64(u3, u7);
    r[7] = _mm256_unpackhi_epi64(u3, u7);
}

}  // namespace

__attribute__((target("avx2"))) void jpgFdctQuantiseAvx2(const uint8_t* pSamples, int stride,
                                                         const JpgReciprocals& r, int32_t* pCoef)
{
    const v8 level = _mm256_set1_epi32(128);
    v8 d[8];
    for (int row = 0; row < 8; ++row) {
        const __m128i bytes =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pSamples + row * stride));
        d[row] = _mm256_sub_epi32(_mm256_cvtepu8_epi32(bytes), level);
    }
    Transpose(d);
    PassV<Lanes32>(d);  // rows
    Transpose(d);
    PassV<Lanes32>(d);  // columns
    for (int row = 0; row < 8; ++row)
        _mm256_storeu_si256(reinterpret_cast<v8*>(pCoef + 8 * row), QuantiseRow(d[row], r, row));
}

__attribute__((target("avx2"))) void jpgFdctQuantisePairAvx2(const uint8_t* pSamples, int stride,
                                                             const JpgReciprocals& r,
                                                             int32_t* pCoef)
{
    const v8 level = _mm256_set1_epi16(128);
    v8 d[8];
    for (int row = 0; row < 8; ++row) {
        const __m128i bytes =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSamples + row * stride));
        d[row] = _mm256_sub_epi16(_mm256_cvtepu8_epi16(bytes), level);
    }
    Transpose16(d);
    PassV<Lanes16>(d);  // rows
    Transpose16(d);
    PassV<Lanes16>(d);  // columns
    for (int row = 0; row < 8; ++row) {
        const v8 left = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(d[row]));
        const v8 right = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(d[row], 1));
        _mm256_storeu_si256(reinterpret_cast<v8*>(pCoef + 8 * row), QuantiseRow(left, r, row));
        _mm256_storeu_si256(reinterpret_cast<v8*>(pCoef + 64 + 8 * row),
                            QuantiseRow(right, r, row));
    }
}

JpgFdctFunction jpgSelectFdct()
{
    return jpgVectorPathsOn() ? jpgFdctQuantiseAvx2 : jpgFdctQuantise;
}

JpgFdctPairFunction jpgSelectFdctPair()
{
    return jpgVectorPathsOn() ? jpgFdctQuantisePairAvx2 : jpgFdctQuantisePair;
}

#else

JpgFdctFunction jpgSelectFdct()
{
    return jpgFdctQuantise;
}

JpgFdctPairFunction jpgSelectFdctPair()
{
    return jpgFdctQuantisePair;
}

#endif
